#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "../fixtures/bible_fixture.hpp"
#include "../fixtures/temp_dir.hpp"
#include "api/download/install_offline_bible.hpp"
#include "api/download/tar_reader.hpp"

namespace fs = std::filesystem;
using namespace swk::testing;
using swk::download::install_offline_bible;

namespace {

const std::string kHeader("SQLite format 3\0", 16);
std::string database(const std::string& tag) { return kHeader + tag; }

class InstallerTest : public ::testing::Test {
 protected:
  TempDir temp;
  fs::path data = temp.path() / "data";
  fs::path bibles = data / "bibles";
  fs::path archive = data / "downloads" / "eng.tar";
  fs::path outside = temp.path() / "outside";

  void SetUp() override {
    fs::create_directories(archive.parent_path());
    fs::create_directories(outside);
  }
  swk::download::InstallResult install(swk::download::FileOps& ops = swk::download::system_file_ops()) {
    return install_offline_bible(archive, bibles, "eng", ops);
  }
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
  const std::string long_dots = [] {
    std::string p;
    for (int i = 0; i < 60; ++i) p += "./";
    return p + "eng.sqlite";
  }();
  const std::string long_folder(140, 'f');
  const std::string invalid = "Archive does not contain a valid eng.sqlite";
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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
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
    EXPECT_EQ(tree(bibles), c.installed.empty() ? std::vector<std::string>{}
                                                : std::vector<std::string>{"eng.sqlite"});
    if (!c.installed.empty()) {
      EXPECT_EQ(installed(), c.installed);
    }
    EXPECT_EQ(tree(outside), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(data / "escape.txt"));
    EXPECT_FALSE(fs::exists(temp.path() / "escape.txt"));
    EXPECT_TRUE(fs::exists(archive)) << "the installer never deletes the archive";
  }
}

// Links in the archive are never recreated, so none can lead a later member out of staging, and
// a link standing in for the database is no database.
TEST_F(InstallerTest, LinkMembersWriteNothingOutsideStaging) {
  write_file(outside / "real.sqlite", database("outside"));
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
    EXPECT_EQ(read_file(outside / "real.sqlite"), database("outside"));
    EXPECT_FALSE(fs::exists(temp.path() / "evil.txt"));
    EXPECT_FALSE(fs::exists(data / "evil.txt"));
    EXPECT_FALSE(fs::exists(bibles / ".staging-eng"));
  }
}

// A link already inside the destination (planted by someone else) is never followed.
TEST_F(InstallerTest, ExtractionRefusesLinksInTheDestination) {
  const fs::path destination = temp.path() / "dest";
  fs::create_directories(destination);
  fs::create_directory_symlink(outside, destination / "link");
  write_tar(archive, {file_member("link/evil.txt", "evil")});
  const int fd = ::open(archive.c_str(), O_RDONLY);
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
  auto result = install();
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.text.rfind(unpack, 0), 0u) << result.text;
  // garbage
  write_file(archive, std::string(3000, 'x'));
  result = install();
  EXPECT_EQ(result.text.rfind(unpack, 0), 0u) << result.text;
  // truncated in the middle of the database's data
  write_tar(archive, {file_member("eng.sqlite", database(std::string(5000, 'd')))});
  fs::resize_file(archive, 512 + 2048);
  result = install();
  EXPECT_EQ(result.text.rfind(unpack, 0), 0u) << result.text;
  EXPECT_EQ(tree(bibles), std::vector<std::string>{});
}

TEST_F(InstallerTest, EmptyArchiveAndReadingStopsAtTheFirstZeroBlock) {
  write_file(archive, "");
  EXPECT_EQ(install().text, "Archive does not contain a valid eng.sqlite");

  // A complete archive followed by another one: the database after the end marker is not read.
  const fs::path second = temp.path() / "second.tar";
  write_tar(archive, {file_member("readme.txt", "r")});
  write_tar(second, {file_member("eng.sqlite", database("after"))});
  std::ofstream(archive, std::ios::binary | std::ios::app) << read_file(second);
  EXPECT_EQ(install().text, "Archive does not contain a valid eng.sqlite");
  EXPECT_FALSE(fs::exists(bibles / "eng.sqlite"));
}

TEST_F(InstallerTest, SuccessLeavesExactlyTheNewDatabase) {
  write_file(bibles / "eng.sqlite", database("old"));
  write_file(bibles / "eng.sqlite-wal", "wal");
  write_file(bibles / "eng.sqlite-shm", "shm");
  write_file(bibles / "eng.sqlite.bak", "stale backup");
  write_file(bibles / ".staging-eng" / "stale" / "junk", "junk");
  write_tar(archive, {file_member("eng.sqlite", database("new")), file_member("x/y", "y")});
  const auto result = install();
  EXPECT_TRUE(result.ok) << result.text;
  EXPECT_EQ(tree(bibles), std::vector<std::string>{"eng.sqlite"});
  EXPECT_EQ(installed(), database("new"));
}

TEST_F(InstallerTest, NoPreviousDatabaseStillClearsCompanionsAndOldBackup) {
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
  EXPECT_EQ(tree(bibles), (std::vector<std::string>{"eng.sqlite", "eng.sqlite-wal"}));
  EXPECT_EQ(installed(), database("old"));
}

TEST_F(InstallerTest, MissingArchive) {
  fs::remove(archive);
  const auto result = install();
  EXPECT_EQ(result.text, "Failed to open file " + archive.string() + ": No such file or directory");
  EXPECT_TRUE(fs::is_directory(bibles));
  EXPECT_EQ(tree(bibles), std::vector<std::string>{});
}

TEST_F(InstallerTest, StagingFolderCannotBeCreated) {
  fs::remove_all(data / "bibles");
  write_file(bibles, "a file where the folder should be");
  const auto result = install();
  EXPECT_EQ(result.text.rfind("Failed to create " + (bibles / ".staging-eng").string() + ": ", 0), 0u)
      << result.text;
}

// Fails the rename whose destination is `target`, as the system would (root ignores permissions).
class FailingRename : public swk::download::FileOps {
 public:
  explicit FailingRename(fs::path target) : target_(std::move(target)) {}
  std::error_code rename(const fs::path& from, const fs::path& to) override {
    if (to == target_ && !from.string().ends_with(".bak")) return std::make_error_code(std::errc::io_error);
    return FileOps::rename(from, to);
  }

 private:
  fs::path target_;
};

TEST_F(InstallerTest, FailingFinalRenameRestoresTheOldDatabase) {
  write_file(bibles / "eng.sqlite", database("old"));
  write_file(bibles / "eng.sqlite-wal", "wal");
  write_file(bibles / "eng.sqlite-shm", "shm");
  write_tar(archive, {file_member("eng.sqlite", database("new"))});
  FailingRename ops(bibles / "eng.sqlite");
  const auto result = install(ops);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.text, "Failed to install eng.sqlite: " + std::make_error_code(std::errc::io_error).message());
  EXPECT_EQ(tree(bibles), std::vector<std::string>{"eng.sqlite"});
  EXPECT_EQ(installed(), database("old"));
}

TEST_F(InstallerTest, FailingFinalRenameWithoutOldDatabaseLeavesNone) {
  write_tar(archive, {file_member("eng.sqlite", database("new"))});
  FailingRename ops(bibles / "eng.sqlite");
  EXPECT_FALSE(install(ops).ok);
  EXPECT_EQ(tree(bibles), std::vector<std::string>{});
}

TEST_F(InstallerTest, FailingBackupKeepsTheOldDatabaseWithItsCompanions) {
  write_file(bibles / "eng.sqlite", database("old"));
  write_file(bibles / "eng.sqlite-wal", "wal");
  write_tar(archive, {file_member("eng.sqlite", database("new"))});
  FailingRename ops(bibles / "eng.sqlite.bak");
  const auto result = install(ops);
  EXPECT_EQ(result.text, "Failed to back up eng.sqlite: " + std::make_error_code(std::errc::io_error).message());
  EXPECT_EQ(tree(bibles), (std::vector<std::string>{"eng.sqlite", "eng.sqlite-wal"}));
  EXPECT_EQ(installed(), database("old"));
}

TEST_F(InstallerTest, OtherLanguagesAreUntouched) {
  const std::vector<std::pair<std::string, std::string>> other = {
      {"fra.sqlite", database("fra")}, {"fra.sqlite-wal", "w"}, {"fra.sqlite.bak", "b"},
      {".staging-fra/part", "p"}, {"ENG.sqlite", database("upper")}};
  for (const auto& [name, content] : other) write_file(bibles / name, content);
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
  EXPECT_EQ(swk::download::member_parts("c:\\a\\b"), (Parts{"a", "b"}));
  EXPECT_EQ(swk::download::member_parts("a/c:"), (Parts{"a", "c:"}));
  EXPECT_FALSE(swk::download::member_parts("a/../b"));
  EXPECT_FALSE(swk::download::member_parts("a\\..\\b"));
  EXPECT_FALSE(swk::download::member_parts(""));
  EXPECT_FALSE(swk::download::member_parts("./"));
  EXPECT_FALSE(swk::download::member_parts("C:"));
}

}  // namespace
