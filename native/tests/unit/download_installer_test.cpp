/*
 * Tests the offline Bible installer, its tar reader and the repair run at the next start, on real
 * files in a temporary folder. An install unpacks into a staging folder, checks the database
 * there, keeps the old one under a .bak name and renames the new one into place. Tests compare the
 * result text and list the whole folder afterwards, so leftovers show up too. StepOps numbers the
 * file operations and fails or aborts them one by one, and forked children are killed partway;
 * after the repair one complete database must remain.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "../fixtures/bible_fixture.hpp"
#include "../fixtures/temp_dir.hpp"
#include "api/download/install_offline_bible.hpp"
#include "api/download/recover_offline_bibles.hpp"
#include "api/download/tar_reader.hpp"

namespace fs = std::filesystem;
using namespace swk::testing;
using swk::download::install_offline_bible;

namespace {

// The length of 16 keeps the closing zero byte. Header plus a short tag is enough for the
// installer to accept the file, so most tests need no real database and tell contents apart by the
// tag.
const std::string kHeader("SQLite format 3\0", 16);
std::string database(const std::string& tag) { return kHeader + tag; }

// data is what the archive really holds and size what the member claims to be. The size is 64 bits
// wide because 4 << 30, 4 GiB, does not fit in an int.
TarMember sparse_member(std::string path, std::string data, std::int64_t size) {
  TarMember member = file_member(std::move(path), std::move(data));
  member.sparse_size = size;
  return member;
}

class InstallerTest : public ::testing::Test {
 protected:
  TempDir temp;
  fs::path data = temp.path() / "data";
  fs::path bibles = data / "bibles";
  fs::path archive = data / "downloads" / "eng.tar";
  // A sibling of the data folder that no install may write to; tests list it to catch a member
  // that got out.
  fs::path outside = temp.path() / "outside";

  void SetUp() override {
    fs::create_directories(archive.parent_path());
    fs::create_directories(outside);
  }
  swk::download::InstallResult install(swk::download::FileOps& ops = swk::download::system_file_ops()) {
    return install_offline_bible(archive, bibles, "eng", ops);
  }
  // The kill test below takes empty text to mean that no database stands under this name.
  std::string installed() { return read_file(bibles / "eng.sqlite"); }
};

struct ArchiveCase {
  const char* name;
  std::vector<TarMember> members;
  TarFormat format;
  std::string expected;  // "Installed", or the failure text
  std::string installed;  // content of eng.sqlite afterwards ("" for none)
};

TEST_F(InstallerTest, ArchiveTable) {
  // Sixty times "./" is 120 characters, and eng.sqlite makes it 130. That exceeds the 100-byte
  // name field of a tar header, so each format has to store the name its own way.
  const std::string long_dots = [] {
    std::string p;
    for (int i = 0; i < 60; ++i) p += "./";
    return p + "eng.sqlite";
  }();
  // At 142 characters with its "/x" this name is too long for the field as well. It stands right
  // before the database, so the long name of one member must not carry over to the next.
  const std::string long_folder(140, 'f');
  const std::string invalid = "Archive does not contain a valid eng.sqlite";
  // Members are unpacked in order and the database is checked after the last one, so a later
  // eng.sqlite replaces an earlier one even when it is garbage. Parent parts, empty paths and
  // fifos make the reader skip that member; a sparse member fails the whole install, even beside a
  // good database.
  const std::vector<ArchiveCase> cases = {
      {"beside other members",
       {{"docs", "", TarMember::folder, ""}, file_member("docs/readme.txt", "hi"),
        file_member("eng.sqlite", database("A")), file_member("notes.txt", "n")},
       TarFormat::pax, "Installed", database("A")},
      {"dot prefix", {file_member("./eng.sqlite", database("B"))}, TarFormat::ustar, "Installed",
       database("B")},
      {"root prefix", {file_member("/eng.sqlite", database("C"))}, TarFormat::gnu, "Installed",
       database("C")},
      {"drive prefix", {file_member("C:/eng.sqlite", database("D"))}, TarFormat::pax, "Installed",
       database("D")},
      {"long name, ustar", {file_member(long_dots, database("E"))}, TarFormat::ustar, "Installed",
       database("E")},
      {"long name, gnu", {file_member(long_folder + "/x", "x"), file_member(long_dots, database("F"))},
       TarFormat::gnu, "Installed", database("F")},
      {"long name, pax", {file_member(long_folder + "/x", "x"), file_member(long_dots, database("G"))},
       TarFormat::pax, "Installed", database("G")},
      {"later duplicate wins",
       {file_member("eng.sqlite", database("first")), file_member("./eng.sqlite", database("second"))},
       TarFormat::pax, "Installed", database("second")},
      {"later invalid duplicate is tested",
       {file_member("eng.sqlite", database("first")), file_member("eng.sqlite", "garbage")},
       TarFormat::pax, invalid, ""},
      {"only in a subfolder", {file_member("sub/eng.sqlite", database("H"))}, TarFormat::pax, invalid, ""},
      {"empty database", {file_member("eng.sqlite", "")}, TarFormat::pax, invalid, ""},
      {"short database", {file_member("eng.sqlite", "SQLite format")}, TarFormat::pax, invalid, ""},
      {"wrong header", {file_member("eng.sqlite", "SQLite format 4" + std::string(1, '\0') + "x")},
       TarFormat::pax, invalid, ""},
      {"database as a folder", {{"eng.sqlite", "", TarMember::folder, ""}}, TarFormat::pax, invalid, ""},
      {"parent parts skipped",
       {file_member("../escape.txt", "x"), file_member("a/../../escape.txt", "x"),
        file_member("..", "x"), file_member("eng.sqlite", database("I"))},
       TarFormat::pax, "Installed", database("I")},
      {"empty path skipped", {file_member("./", "x"), file_member("eng.sqlite", database("J"))},
       TarFormat::gnu, "Installed", database("J")},
      {"fifo skipped", {{"pipe", "", TarMember::fifo, ""}, file_member("eng.sqlite", database("K"))},
       TarFormat::pax, "Installed", database("K")},
      // A few kilobytes of archive declaring gigabytes of zeros.
      {"sparse database", {sparse_member("eng.sqlite", database("S"), std::int64_t{4} << 30)}, TarFormat::pax,
       "Failed to unpack archive: eng.sqlite is a sparse file; sparse members are not accepted", ""},
      {"sparse beside the database",
       {file_member("eng.sqlite", database("T")), sparse_member("zeros", "z", std::int64_t{1} << 30)},
       TarFormat::pax, "Failed to unpack archive: zeros is a sparse file; sparse members are not accepted", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case, since a database left by the previous row could hide an install that
    // did nothing.
    fs::remove_all(bibles);
    write_tar(archive, c.members, c.format);
    const auto result = install();
    if (c.expected == "Installed") {
      EXPECT_TRUE(result.ok) << result.text;
      EXPECT_EQ(result.text, "Installed " + (bibles / "eng.sqlite").string());
    } else {
      EXPECT_FALSE(result.ok);
      EXPECT_EQ(result.text, c.expected);
    }
    // Lists everything below bibles, so staging, backups and the archive's other members must be
    // gone too.
    EXPECT_EQ(tree(bibles), c.installed.empty() ? std::vector<std::string>{}
                                                : std::vector<std::string>{"eng.sqlite"});
    if (!c.installed.empty()) {
      EXPECT_EQ(installed(), c.installed);
    }
    EXPECT_EQ(tree(outside), std::vector<std::string>{});
    // One parent part leads from staging to bibles, which the listing above covers; these two
    // checks look one and two folders further up.
    EXPECT_FALSE(fs::exists(data / "escape.txt"));
    EXPECT_FALSE(fs::exists(temp.path() / "escape.txt"));
    EXPECT_TRUE(fs::exists(archive)) << "the installer never deletes the archive";
  }
}

// Links in the archive are never recreated, so none can lead a later member out of staging, and
// a link standing in for the database is no database.
TEST_F(InstallerTest, LinkMembersWriteNothingOutsideStaging) {
  write_file(outside / "real.sqlite", database("outside"));
  // The fourth archive links to a file of its own, which lies inside staging, and is refused all
  // the same: a hard link is dropped wherever it points.
  const std::vector<std::vector<TarMember>> archives = {
      {{"link", "", TarMember::symlink, outside.string()}, file_member("link/evil.txt", "evil"),
       file_member("eng.sqlite", database("L"))},
      {{"eng.sqlite", "", TarMember::symlink, (outside / "real.sqlite").string()}},
      {{"eng.sqlite", "", TarMember::hardlink, (outside / "real.sqlite").string()}},
      {file_member("a.txt", "a"), {"eng.sqlite", "", TarMember::hardlink, "a.txt"}},
      {{"up", "", TarMember::symlink, "../../.."}, file_member("up/evil.txt", "evil")},
  };
  for (std::size_t i = 0; i < archives.size(); ++i) {
    SCOPED_TRACE(i);
    fs::remove_all(bibles);
    write_tar(archive, archives[i]);
    const auto result = install();
    if (i == 0) {
      EXPECT_TRUE(result.ok) << result.text;
    } else {
      EXPECT_FALSE(result.ok);
    }
    EXPECT_EQ(tree(outside), std::vector<std::string>{"real.sqlite"});
    // Compares the content as well, since writing through a link would change the target without
    // adding a file.
    EXPECT_EQ(read_file(outside / "real.sqlite"), database("outside"));
    EXPECT_FALSE(fs::exists(temp.path() / "evil.txt"));
    EXPECT_FALSE(fs::exists(data / "evil.txt"));
    EXPECT_FALSE(fs::exists(bibles / ".staging-eng"));
  }
}

// A link already inside the destination (planted by someone else) is never followed.
TEST_F(InstallerTest, ExtractionRefusesLinksInTheDestination) {
  // Calls extract_tar directly with a prepared destination, because the installer picks its own
  // staging folder and leaves no chance to put a link there first.
  const fs::path destination = temp.path() / "dest";
  fs::create_directories(destination);
  fs::create_directory_symlink(outside, destination / "link");
  write_tar(archive, {file_member("link/evil.txt", "evil")});
  const int fd = ::open(archive.c_str(), O_RDONLY);
  // The descriptor stays with the caller, who closes it. An empty result means success; otherwise
  // it holds the failure text.
  const auto failure = swk::download::extract_tar(fd, destination);
  ::close(fd);
  ASSERT_TRUE(failure.has_value());
  EXPECT_NE(failure->find("link"), std::string::npos) << *failure;
  EXPECT_EQ(tree(outside), std::vector<std::string>{});
}

TEST_F(InstallerTest, UnreadableArchivesFailToUnpack) {
  const std::string unpack = "Failed to unpack archive: ";
  // gzip-compressed tar
  write_tar(archive, {file_member("eng.sqlite", database("Z"))}, TarFormat::pax, true);
  // Compression is not undone: the archive is refused although the tar inside it is sound.
  auto result = install();
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.text.rfind(unpack, 0), 0u) << result.text;
  // garbage
  write_file(archive, std::string(3000, 'x'));
  // 3000 bytes hold five full 512-byte blocks, so the failure comes from a header that makes no
  // sense and not from a file too short to have one.
  result = install();
  EXPECT_EQ(result.text.rfind(unpack, 0), 0u) << result.text;
  // truncated in the middle of the database's data
  write_tar(archive, {file_member("eng.sqlite", database(std::string(5000, 'd')))});
  // Keeps the 512-byte header and 2048 of the 5016 bytes of data.
  fs::resize_file(archive, 512 + 2048);
  result = install();
  EXPECT_EQ(result.text.rfind(unpack, 0), 0u) << result.text;
  // a member declaring more data than the whole archive holds is refused before it is written
  write_tar(archive, {file_member("readme", "r"), file_member("eng.sqlite", database(std::string(1 << 20, 'd')))});
  // Three blocks remain: the header and data of readme, and the header of eng.sqlite, which still
  // declares 1048592 bytes. Comparing that with the archive's size refuses the member early.
  fs::resize_file(archive, 3 * 512);
  result = install();
  EXPECT_EQ(result.text, unpack + "eng.sqlite is larger than the archive can hold");
  EXPECT_EQ(tree(bibles), std::vector<std::string>{});
}

TEST_F(InstallerTest, EmptyArchiveAndReadingStopsAtTheFirstZeroBlock) {
  write_file(archive, "");
  // An empty file counts as an archive without members, so the database is reported missing and
  // not the unpacking as failed.
  EXPECT_EQ(install().text, "Archive does not contain a valid eng.sqlite");

  // A complete archive followed by another one: the database after the end marker is not read.
  const fs::path second = temp.path() / "second.tar";
  write_tar(archive, {file_member("readme.txt", "r")});
  write_tar(second, {file_member("eng.sqlite", database("after"))});
  // A tar archive ends in zero blocks, and the second one is appended behind them. Reading on
  // would find a valid database and turn the expected failure into an install.
  std::ofstream(archive, std::ios::binary | std::ios::app) << read_file(second);
  EXPECT_EQ(install().text, "Archive does not contain a valid eng.sqlite");
  EXPECT_FALSE(fs::exists(bibles / "eng.sqlite"));
}

TEST_F(InstallerTest, SuccessLeavesExactlyTheNewDatabase) {
  write_file(bibles / "eng.sqlite", database("old"));
  // SQLite looks for -wal and -shm files by the database's name. Left in place, the old ones would
  // be taken for companions of the new database.
  write_file(bibles / "eng.sqlite-wal", "wal");
  write_file(bibles / "eng.sqlite-shm", "shm");
  write_file(bibles / "eng.sqlite.bak", "stale backup");
  // Left by an earlier attempt; old staging content must neither block a new install nor end up in
  // it.
  write_file(bibles / ".staging-eng" / "stale" / "junk", "junk");
  write_tar(archive, {file_member("eng.sqlite", database("new")), file_member("x/y", "y")});
  const auto result = install();
  EXPECT_TRUE(result.ok) << result.text;
  EXPECT_EQ(tree(bibles), std::vector<std::string>{"eng.sqlite"});
  EXPECT_EQ(installed(), database("new"));
}

TEST_F(InstallerTest, NoPreviousDatabaseStillClearsCompanionsAndOldBackup) {
  // Stray companions count even without a database: once eng.sqlite appears under that name,
  // SQLite would pair them with it.
  write_file(bibles / "eng.sqlite-wal", "wal");
  write_file(bibles / "eng.sqlite-shm", "shm");
  write_file(bibles / "eng.sqlite.bak", "stale backup");
  write_tar(archive, {file_member("eng.sqlite", database("new"))});
  EXPECT_TRUE(install().ok);
  EXPECT_EQ(tree(bibles), std::vector<std::string>{"eng.sqlite"});
}

TEST_F(InstallerTest, InvalidArchiveKeepsTheOldDatabaseAndCompanions) {
  write_file(bibles / "eng.sqlite", database("old"));
  write_file(bibles / "eng.sqlite-wal", "wal");
  write_tar(archive, {file_member("sub/eng.sqlite", database("new"))});
  EXPECT_EQ(install().text, "Archive does not contain a valid eng.sqlite");
  // The archive is judged before anything old is touched. The -wal must stay too, since it can
  // hold committed changes not yet written to the database file.
  EXPECT_EQ(tree(bibles), (std::vector<std::string>{"eng.sqlite", "eng.sqlite-wal"}));
  EXPECT_EQ(installed(), database("old"));
}

TEST_F(InstallerTest, MissingArchive) {
  fs::remove(archive);
  const auto result = install();
  EXPECT_EQ(result.text, "Failed to open file " + archive.string() + ": No such file or directory");
  // The folder exists because staging is created inside it before the archive is opened; staging
  // itself is removed again.
  EXPECT_TRUE(fs::is_directory(bibles));
  EXPECT_EQ(tree(bibles), std::vector<std::string>{});
}

TEST_F(InstallerTest, StagingFolderCannotBeCreated) {
  fs::remove_all(data / "bibles");
  // A file where the parent folder belongs makes creation fail for any user, while missing
  // permissions would not stop root.
  write_file(bibles, "a file where the folder should be");
  const auto result = install();
  EXPECT_EQ(result.text.rfind("Failed to create " + (bibles / ".staging-eng").string() + ": ", 0), 0u)
      << result.text;
}

// Thrown by StepOps to stop an install dead, as a kill would: nothing after the step runs.
struct Killed {};

// The installer's file operations, counted. A step can be failed with an I/O error or turned into
// a kill, by its number or by what it does.
class StepOps : public swk::download::FileOps {
 public:
  int steps = 0;
  // Steps are numbered from 0, so -1 matches none and leaves the install undisturbed.
  int fail_at = -1;
  int kill_at = -1;
  // (operation, path, second path): true fails the step
  std::function<bool(std::string_view, const fs::path&, const fs::path&)> fail_when;
  // Returned for a failed step in place of running it; tests change it when the kind of error
  // matters.
  std::error_code failure = std::make_error_code(std::errc::io_error);
  // Affects link alone, on top of any step being failed, so a whole run can take the path that
  // moves the old database instead of linking it.
  bool no_hard_links = false;  // links fail as on a file system without them

  std::error_code remove_all(const fs::path& p) override {
    return step("remove_all", p, {}, [&] { return FileOps::remove_all(p); });
  }
  std::error_code create_directories(const fs::path& p) override {
    return step("create_directories", p, {}, [&] { return FileOps::create_directories(p); });
  }
  std::error_code open_read(const fs::path& p, int& fd) override {
    return step("open_read", p, {}, [&] { return FileOps::open_read(p, fd); });
  }
  std::error_code link(const fs::path& a, const fs::path& b) override {
    return step("link", a, b, [&] {
      return no_hard_links ? std::make_error_code(std::errc::operation_not_permitted) : FileOps::link(a, b);
    });
  }
  std::error_code sync(const fs::path& p) override {
    return step("sync", p, {}, [&] { return FileOps::sync(p); });
  }
  std::error_code rename(const fs::path& a, const fs::path& b) override {
    return step("rename", a, b, [&] { return FileOps::rename(a, b); });
  }
  std::error_code remove_file(const fs::path& p) override {
    return step("remove_file", p, {}, [&] { return FileOps::remove_file(p); });
  }

 private:
  // All overrides pass through here, so a step's number is its place in the install. A killed or
  // failed step does not run its operation, which leaves the disk as the step before left it.
  template <typename Op>
  std::error_code step(std::string_view name, const fs::path& a, const fs::path& b, Op op) {
    const int n = steps++;
    // Killed is not derived from std::exception, so handlers for that type do not catch it on the
    // way out.
    if (n == kill_at) throw Killed{};
    if (n == fail_at || (fail_when && fail_when(name, a, b))) return failure;
    return op();
  }
};

// Taken from the library, so the expected texts do not depend on the platform's wording.
const std::string kIoError = std::make_error_code(std::errc::io_error).message();

TEST_F(InstallerTest, FailingFinalRenameKeepsTheOldDatabase) {
  write_file(bibles / "eng.sqlite", database("old"));
  write_file(bibles / "eng.sqlite-wal", "wal");
  write_file(bibles / "eng.sqlite-shm", "shm");
  write_tar(archive, {file_member("eng.sqlite", database("new"))});
  // The second round starts from what the first one left: the old database, without its
  // companions.
  for (const bool hard_links : {true, false}) {
    SCOPED_TRACE(hard_links ? "backup linked" : "backup moved (no hard links)");
    StepOps ops;
    ops.fail_when = [&](std::string_view op, const fs::path& from, const fs::path& to) {
      // Renames from a .bak file are let through, because putting the backup back is itself a
      // rename to eng.sqlite and has to work for the old database to return.
      return (op == "rename" && to == bibles / "eng.sqlite" && from.extension() != ".bak") ||
             (op == "link" && !hard_links);
    };
    // The refused link makes the installer move the old database aside instead. The final rename
    // then fails with the same error, which is the one the message reports.
    if (!hard_links) ops.failure = std::make_error_code(std::errc::operation_not_permitted);
    const auto result = install(ops);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.text, "Failed to install eng.sqlite: " + ops.failure.message());
    // The companions are already removed when the final rename fails, so only the database itself
    // remains, with no backup or staging beside it.
    EXPECT_EQ(tree(bibles), std::vector<std::string>{"eng.sqlite"});
    EXPECT_EQ(installed(), database("old"));
  }
}

TEST_F(InstallerTest, FailingFinalRenameWithoutOldDatabaseLeavesNone) {
  write_tar(archive, {file_member("eng.sqlite", database("new"))});
  StepOps ops;
  // No exception for .bak is needed here: without an old database there is no backup to put back.
  ops.fail_when = [&](std::string_view op, const fs::path&, const fs::path& to) {
    return op == "rename" && to == bibles / "eng.sqlite";
  };
  EXPECT_FALSE(install(ops).ok);
  EXPECT_EQ(tree(bibles), std::vector<std::string>{});
}

TEST_F(InstallerTest, FailingBackupKeepsTheOldDatabaseWithItsCompanions) {
  write_file(bibles / "eng.sqlite", database("old"));
  write_file(bibles / "eng.sqlite-wal", "wal");
  write_tar(archive, {file_member("eng.sqlite", database("new"))});
  StepOps ops;
  // Blocks both ways to a backup, the link and the move that replaces it when linking is not
  // possible.
  ops.fail_when = [&](std::string_view op, const fs::path&, const fs::path& to) {
    return (op == "link" || op == "rename") && to == bibles / "eng.sqlite.bak";
  };
  const auto result = install(ops);
  EXPECT_EQ(result.text, "Failed to back up eng.sqlite: " + kIoError);
  // The -wal is still there, so companions are removed only once a backup exists. Deleting them
  // earlier could lose changes of a database that stays in use.
  EXPECT_EQ(tree(bibles), (std::vector<std::string>{"eng.sqlite", "eng.sqlite-wal"}));
  EXPECT_EQ(installed(), database("old"));
}

// The new file and its folder reach the disk before the swap; a failure to do so stops the
// install before anything of the old database changed.
TEST_F(InstallerTest, NewDatabaseIsSyncedBeforeTheSwap) {
  write_file(bibles / "eng.sqlite", database("old"));
  write_tar(archive, {file_member("eng.sqlite", database("new"))});
  std::vector<std::string> order;
  StepOps ops;
  // Used as a recorder here: it returns false each time, so no step fails. Only file names are
  // noted, which is why the last rename, from staging to bibles, shows the same name twice.
  ops.fail_when = [&](std::string_view op, const fs::path& a, const fs::path& b) {
    if (op == "sync" || op == "rename" || op == "link")
      order.push_back(std::string(op) + " " + a.filename().string() +
                      (b.empty() ? "" : " " + b.filename().string()));
    return false;
  };
  EXPECT_TRUE(install(ops).ok);
  // Syncing a file saves its content and syncing a folder saves its names. The new database and
  // staging come first, and bibles is synced after the backup and again after the swap, so a power
  // cut cannot leave the later change on disk without the earlier one.
  EXPECT_EQ(order, (std::vector<std::string>{"sync eng.sqlite", "sync .staging-eng",
                                             "link eng.sqlite eng.sqlite.bak", "sync bibles",
                                             "rename eng.sqlite eng.sqlite", "sync bibles"}));

  write_tar(archive, {file_member("eng.sqlite", database("newer"))});
  StepOps failing;
  // Fails the first sync, which comes before the backup, so the database installed by the run
  // above has to be untouched.
  failing.fail_when = [](std::string_view op, const fs::path&, const fs::path&) { return op == "sync"; };
  EXPECT_EQ(install(failing).text, "Failed to install eng.sqlite: " + kIoError);
  EXPECT_EQ(tree(bibles), std::vector<std::string>{"eng.sqlite"});
  EXPECT_EQ(installed(), database("new"));
}

// Every file step of an install, failed in turn and killed in turn (then the next start's repair):
// the database's name always holds the complete old or the complete new database.
TEST_F(InstallerTest, FailureOrKillAtEveryStepLeavesTheOldOrTheNewDatabase) {
  // Rebuilds the same starting state for each run, because step n means the same operation only if
  // the files before it are the same.
  const auto prepare = [&] {
    fs::remove_all(bibles);
    write_file(bibles / "eng.sqlite", database("old"));
    write_file(bibles / "eng.sqlite-wal", "");
    write_tar(archive, {file_member("eng.sqlite", database("new")), file_member("extra/file", "x")});
  };
  for (const bool hard_links : {true, false}) {
    prepare();
    // An undisturbed run yields the number of steps, which bounds the loop below, so a file
    // operation added to the installer is covered without changing the test.
    StepOps count;
    count.no_hard_links = !hard_links;
    ASSERT_TRUE(install(count).ok);
    // Guards the loop: an installer that bypassed StepOps would report few steps, and the rounds
    // below would prove next to nothing.
    ASSERT_GT(count.steps, 10);

    for (int n = 0; n < count.steps; ++n) {
      for (const bool kill : {false, true}) {
        SCOPED_TRACE((kill ? "kill at step " : "failure at step ") + std::to_string(n) +
                     (hard_links ? "" : ", no hard links"));
        prepare();
        StepOps ops;
        ops.no_hard_links = !hard_links;
        (kill ? ops.kill_at : ops.fail_at) = n;
        bool finished = false;
        swk::download::InstallResult result{};
        try {
          result = install(ops);
          finished = true;
        } catch (const Killed&) {
        }
        // A kill must come out as the exception, while a failed step must come back as a result
        // and not as a throw.
        EXPECT_NE(finished, kill);
        const auto complete = [&](const std::string& content) {
          return content == database("old") || content == database("new");
        };
        // With hard links the database's name is never empty, not even before the repair.
        const std::string before_repair = installed();
        // Without hard links the old database is moved aside before the new one arrives, so a kill
        // between the two renames leaves the name empty. That is the one case excused here.
        if (hard_links || finished) {
          EXPECT_TRUE(complete(before_repair)) << before_repair;
        }
        if (finished) {
          // The answer has to match the disk: success means the new database is in place, failure
          // means the old one is.
          EXPECT_EQ(before_repair, database(result.ok ? "new" : "old")) << result.text;
        }

        // Run after ordinary failures too, where it must not undo what the installer already put
        // right.
        swk::download::recover_offline_bibles(bibles);
        const auto left = tree(bibles);
        // The -wal remains when the install stopped before removing companions. A staging folder
        // or a .bak may not remain in either case.
        EXPECT_TRUE(left == std::vector<std::string>{"eng.sqlite"} ||
                    left == (std::vector<std::string>{"eng.sqlite", "eng.sqlite-wal"}))
            << testing::PrintToString(left);
        EXPECT_TRUE(complete(installed())) << installed();
        // The repair may fill an empty name from the backup, but a database already standing there
        // must not be replaced.
        if (!before_repair.empty()) {
          EXPECT_EQ(installed(), before_repair);
        }
      }
    }
  }
}

// Real kills at spread-out moments of an install of a few megabytes, each followed by the repair
// a start runs: the database is complete, old or new, every time.
TEST_F(InstallerTest, SigkillDuringInstallLeavesACompleteDatabase) {
  // Each database is 3 MiB and filled with one letter, so a partial or mixed file equals neither
  // of the two.
  const std::string old_db = database(std::string(3 << 20, 'o'));
  const std::string new_db = database(std::string(3 << 20, 'n'));
  const auto prepare = [&] {
    fs::remove_all(bibles);
    write_file(bibles / "eng.sqlite", old_db);
  };
  // Written once for all rounds, since the installer leaves the archive in place.
  write_tar(archive, {file_member("eng.sqlite", new_db)});
  const auto start_install = [&] {
    // The child ends with _exit right after the install, so it neither runs on into the remaining
    // tests nor runs the parent's exit handlers. A failed fork returns -1, which the callers
    // assert against.
    const pid_t child = ::fork();
    if (child == 0) {
      install_offline_bible(archive, bibles, "eng");
      ::_exit(0);
    }
    return child;
  };
  // Timed as the rounds run it, in a child of its own: a forked child installs slower than this
  // process would (its first writes copy the parent's pages).
  prepare();
  const auto started = std::chrono::steady_clock::now();
  const pid_t timed = start_install();
  ASSERT_GE(timed, 0);
  int timed_status = 0;
  ::waitpid(timed, &timed_status, 0);
  const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
  // Confirms that the timed install really finished, because all waits below are scaled from its
  // duration.
  ASSERT_EQ(installed(), new_db);

  int saw_old = 0, saw_new = 0;
  // The wait is took * round * 3 / 46: nothing in round 0, about the full duration in round 15 (45
  // / 46) and one and a half times it in round 23.
  constexpr int kRounds = 24;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    prepare();
    const pid_t child = start_install();
    ASSERT_GE(child, 0);
    // From the start to half again the install's time, so that the last rounds find it done.
    std::this_thread::sleep_for(took * round * 3 / (2 * (kRounds - 1)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // The child has been waited for, so no other process writes to the folder while the repair
    // runs.
    swk::download::recover_offline_bibles(bibles);
    const std::string now = installed();
    ASSERT_TRUE(now == old_db || now == new_db) << "size " << now.size();
    (now == old_db ? saw_old : saw_new)++;
    EXPECT_EQ(tree(bibles), std::vector<std::string>{"eng.sqlite"});
  }
  // Both outcomes must have occurred; otherwise the kills all fell on one side of the swap and the
  // test showed little.
  EXPECT_GT(saw_old, 0);
  EXPECT_GT(saw_new, 0);
}

TEST_F(InstallerTest, StartRepairsWhatAnInterruptedInstallLeft) {
  // Staging is dropped even when it holds a file with a valid header, because it was not yet
  // installed.
  write_file(bibles / ".staging-eng" / "eng.sqlite", database("half"));
  write_file(bibles / ".staging-fra" / "deep" / "part", "p");
  write_file(bibles / "fra.sqlite.bak", database("fra old"));  // moved aside, never replaced
  write_file(bibles / "spa.sqlite", database("spa new"));
  write_file(bibles / "spa.sqlite.bak", database("spa old"));  // replaced; the copy stayed
  write_file(bibles / "deu.sqlite", database("deu"));
  write_file(bibles / "notes.bak", "not ours");
  swk::download::recover_offline_bibles(bibles);
  // What stands under the plain name decides: fra has no database, so its backup moves back, while
  // spa has one, so its backup is deleted. notes.bak does not end in .sqlite.bak and stays.
  EXPECT_EQ(tree(bibles), (std::vector<std::string>{"deu.sqlite", "fra.sqlite", "notes.bak", "spa.sqlite"}));
  EXPECT_EQ(read_file(bibles / "fra.sqlite"), database("fra old"));
  EXPECT_EQ(read_file(bibles / "spa.sqlite"), database("spa new"));
  swk::download::recover_offline_bibles(temp.path() / "missing");  // no folder yet: nothing to do
}

TEST_F(InstallerTest, OtherLanguagesAreUntouched) {
  // Leftovers of fra stay as they are: an install clears up for its own language only, unlike the
  // repair at start. ENG.sqlite differs just in case and must not be taken for eng.
  const std::vector<std::pair<std::string, std::string>> other = {
      {"fra.sqlite", database("fra")}, {"fra.sqlite-wal", "w"}, {"fra.sqlite.bak", "b"},
      {".staging-fra/part", "p"}, {"ENG.sqlite", database("upper")}};
  for (const auto& [name, content] : other) write_file(bibles / name, content);
  // The archive also carries a fra.sqlite, which must stay in staging and not replace the
  // installed one.
  write_tar(archive, {file_member("eng.sqlite", database("new")), file_member("fra.sqlite", "x")});
  EXPECT_TRUE(install().ok);
  for (const auto& [name, content] : other) EXPECT_EQ(read_file(bibles / name), content) << name;
  EXPECT_EQ(installed(), database("new"));
}

TEST(TarMemberParts, DropsPrefixesAndSkipsParentParts) {
  using Parts = std::vector<std::string>;
  EXPECT_EQ(swk::download::member_parts("eng.sqlite"), Parts{"eng.sqlite"});
  EXPECT_EQ(swk::download::member_parts("./a/./b"), (Parts{"a", "b"}));
  EXPECT_EQ(swk::download::member_parts("//a//b/"), (Parts{"a", "b"}));
  // A backslash separates parts like a slash does, and a drive at the start is dropped.
  EXPECT_EQ(swk::download::member_parts("c:\\a\\b"), (Parts{"a", "b"}));
  // Further on, c: is an ordinary part and is kept.
  EXPECT_EQ(swk::download::member_parts("a/c:"), (Parts{"a", "c:"}));
  // Refused although a/../b would stay inside the folder: parent parts are not resolved, they rule
  // the member out.
  EXPECT_FALSE(swk::download::member_parts("a/../b"));
  EXPECT_FALSE(swk::download::member_parts("a\\..\\b"));
  // Nothing is left to name a file here or in the next two, so there is no result rather than an
  // empty list.
  EXPECT_FALSE(swk::download::member_parts(""));
  EXPECT_FALSE(swk::download::member_parts("./"));
  EXPECT_FALSE(swk::download::member_parts("C:"));
}

}  // namespace
