/*
 * Tests the command that installs an offline Bible, from its JSON arguments to the database on
 * disk, with real files in a temporary folder. A call refused for its arguments must leave the
 * archive alone, while one that reaches the installer deletes it whether the install works or not.
 * Installs of one language take turns and close that database's open connection, so command and
 * queries share one SqlRegistry. Two FileOps subclasses slow down or hold the installer when it
 * opens the tar file, which makes overlaps visible.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "../fixtures/bible_fixture.hpp"
#include "../fixtures/temp_dir.hpp"
#include "api/download/process_offline_bible.hpp"
#include "lib/command_error.hpp"
#include "lib/host/worker_pool.hpp"

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace swk::testing;
using swk::download::process_offline_bible;

namespace {

class CommandTest : public ::testing::Test {
 protected:
  TempDir temp;
  // Members are initialised in declaration order: folders needs temp, and sql, archive and bibles
  // need folders. Moving one above what it reads would use an unbuilt member.
  swk::AppFolders folders = [this] {
    swk::AppFolders f;
    f.config = temp.path() / "config";
    f.data = temp.path() / "data";
    f.local_data = f.data;
    f.cache = temp.path() / "cache";
    f.log = f.cache / "logs";
    return f;
  }();
  swk::ops::SqlRegistry sql{folders};
  fs::path archive = folders.data / "downloads" / "eng.tar";
  fs::path bibles = folders.data / "bibles";

  // The bibles folder is left out on purpose of the set-up, so a test can check that a refused
  // call does not create it.
  void SetUp() override { fs::create_directories(archive.parent_path()); }

  // The command's error text, or "" when it succeeded.
  std::string error_of(const json& args) {
    try {
      process_offline_bible(args, folders, sql);
    } catch (const swk::CommandError& error) {
      return error.what();
    }
    return "";
  }

  void write_valid_archive(const std::string& tag) {
    // The explicit length of 16 keeps the zero byte that ends the header; a string built from the
    // bare literal would stop before it.
    write_tar(archive, {file_member("eng.sqlite", std::string("SQLite format 3\0", 16) + tag)});
  }
};

TEST_F(CommandTest, ArgumentsAreReadPathFirst) {
  write_valid_archive("x");
  // Both arguments are missing here and the error names the path, which shows the order of
  // reading.
  EXPECT_NE(error_of(json::object()).find("`path`"), std::string::npos);
  EXPECT_NE(error_of(json::array()).find("`path`"), std::string::npos);
  EXPECT_NE(error_of({{"path", 5}, {"language", "eng"}}).find("`path`"), std::string::npos);
  EXPECT_NE(error_of({{"path", "downloads/eng.tar"}}).find("`language`"), std::string::npos);
  EXPECT_NE(error_of({{"path", "downloads/eng.tar"}, {"language", nullptr}}).find("`language`"),
            std::string::npos);
  EXPECT_TRUE(fs::exists(archive));
}

TEST_F(CommandTest, LanguageTable) {
  // Three ASCII letters or digits pass in either case, and the code is used as given: ENG is read
  // from ENG.tar and installed as ENG.sqlite.
  for (const std::string language : {"eng", "ENG", "e1G", "123"}) {
    SCOPED_TRACE(language);
    archive = folders.data / "downloads" / (language + ".tar");
    write_tar(archive, {file_member(language + ".sqlite", std::string("SQLite format 3\0", 16))});
    EXPECT_EQ(error_of({{"path", "downloads/" + language + ".tar"}, {"language", language}}), "");
    EXPECT_TRUE(fs::exists(bibles / (language + ".sqlite")));
    EXPECT_FALSE(fs::exists(archive));
  }
  write_valid_archive("x");
  // The path does not fit these codes either, yet the answer names the language, so that check
  // comes first. The accented letter is two bytes in UTF-8 and makes three with the digit, so
  // counting bytes is not enough. Its literal is split because the 1 would otherwise be read as
  // part of the hex escape.
  for (const std::string& language : std::vector<std::string>
       {"en", "engl", "", "en-", "e g", " en", "\xC3\xA9" "1", "../"}) {
    SCOPED_TRACE(language);
    EXPECT_EQ(error_of({{"path", "downloads/eng.tar"}, {"language", language}}),
              "Invalid language " + language);
    EXPECT_TRUE(fs::exists(archive));
  }
}

TEST_F(CommandTest, PathTable) {
  write_valid_archive("x");
  // Only the exact text downloads/eng.tar is accepted. Spellings that lead to the same file, such
  // as downloads//eng.tar, are refused as well, because nothing is normalised. The last two are 18
  // bytes long, 17 visible characters and one zero byte; a comparison that stopped at the zero
  // would accept the first of them.
  const std::vector<std::string> refused = {
      "",
      archive.string(),
      "/downloads/eng.tar",
      "C:\\data\\downloads\\eng.tar",
      "C:downloads/eng.tar",
      "\\\\server\\share\\downloads\\eng.tar",
      "//server/share/downloads/eng.tar",
      "downloads\\eng.tar",
      "downloads/../downloads/eng.tar",
      "../data/downloads/eng.tar",
      "./downloads/eng.tar",
      "downloads//eng.tar",
      "downloads/fra.tar",
      "downloads/ENG.tar",
      "bibles/eng.sqlite",
      std::string("downloads/eng.tar\0", 18),
      std::string("downloads/\0eng.tar", 18),
  };
  for (const auto& path : refused) {
    SCOPED_TRACE(path);
    EXPECT_EQ(error_of({{"path", path}, {"language", "eng"}}),
              "Invalid archive path: expected downloads/eng.tar");
    EXPECT_TRUE(fs::exists(archive));
    EXPECT_FALSE(fs::exists(bibles));
  }
}

TEST_F(CommandTest, SuccessAnswersTheInstalledPathAndDeletesTheArchive) {
  write_valid_archive("x");
  EXPECT_EQ(process_offline_bible({{"path", "downloads/eng.tar"}, {"language", "eng"}}, folders, sql),
            "Installed " + (bibles / "eng.sqlite").string());
  EXPECT_FALSE(fs::exists(archive));
}

TEST_F(CommandTest, FailedInstallStillDeletesTheArchive) {
  write_file(archive, "not a tar archive at all, just some text that is long enough");
  const auto error = error_of({{"path", "downloads/eng.tar"}, {"language", "eng"}});
  // Compares the start only, since the text after it describes the particular fault in the
  // archive.
  EXPECT_EQ(error.rfind("Failed to unpack archive: ", 0), 0u) << error;
  EXPECT_FALSE(fs::exists(archive));
}

TEST_F(CommandTest, MissingArchiveAnswersTheInstallerFailureOnly) {
  // There is no archive to delete afterwards either, and that second failure must not change the
  // message.
  EXPECT_EQ(error_of({{"path", "downloads/eng.tar"}, {"language", "eng"}}),
            "Failed to open file " + archive.string() + ": No such file or directory");
}

TEST_F(CommandTest, UnresolvableDataFolderTouchesNothing) {
  write_valid_archive("x");
  // Only the folder setting is emptied; archive was computed earlier and still names the real
  // file, so the last check can look for it.
  folders.data.clear();
  const auto error = error_of({{"path", "downloads/eng.tar"}, {"language", "eng"}});
  EXPECT_EQ(error.rfind("Failed to resolve AppData directory: ", 0), 0u) << error;
  EXPECT_TRUE(fs::exists(archive));
}

// Counts installs of one language that run at the same time.
class OverlapProbe : public swk::download::FileOps {
 public:
  // active counts installs between opening the archive and deleting it; most keeps the highest
  // count seen.
  std::atomic<int> active{0}, most{0};
  std::error_code open_read(const fs::path& path, int& fd) override {
    if (path.extension() == ".tar") {  // the installer's first read
      const int now = ++active;
      most = std::max(most.load(), now);
      // Keeps the install in its counted stretch long enough for another one, if it were not held
      // back, to be counted beside it.
      std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
    return FileOps::open_read(path, fd);
  }
  std::error_code remove_file(const fs::path& path) override {
    // Counted down before the delete is tried, so an install that found no archive also gives its
    // place back and does not raise the count for the next.
    if (path.extension() == ".tar") --active;  // the command's last step
    return FileOps::remove_file(path);
  }
};

TEST_F(CommandTest, InstallsOfOneLanguageNeverOverlap) {
  write_valid_archive("x");
  OverlapProbe probe;
  const json args = {{"path", "downloads/eng.tar"}, {"language", "eng"}};
  std::vector<std::thread> threads;
  for (int i = 0; i < 3; ++i)
    threads.emplace_back([&] {
      try {
        process_offline_bible(args, folders, sql, probe);
      } catch (const swk::CommandError&) {
        // the later ones find the archive already deleted
      }
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(probe.most.load(), 1);
}

// An open connection to the language's database is closed for the swap; later selects fail
// cleanly until the database is loaded again, which then reads the new file.
TEST_F(CommandTest, InstallClosesTheOpenConnectionOfThatDatabase) {
  fs::create_directories(bibles);
  // The prefixes are four characters long, and substr(0, 4) reads them back to tell which file
  // answered a query.
  make_bible_database(bibles / "eng.sqlite", 1, "OLD ");
  make_bible_database(bibles / "fra.sqlite", 1, "FRA ");
  const std::string eng = "sqlite:" + (bibles / "eng.sqlite").string();
  const std::string fra = "sqlite:" + (bibles / "fra.sqlite").string();
  const std::string verse = "SELECT content FROM verses WHERE book_id = 1 AND chapter = 1 AND id = 1";
  sql.load(eng);
  // Opened as a control: the install of eng must leave this connection usable.
  sql.load(fra);
  EXPECT_EQ(sql.select(eng, verse, json::array())[0]["content"].get<std::string>().substr(0, 4), "OLD ");

  // A real database is needed here, built apart and packed byte for byte, because a bare header
  // could not be queried after the install.
  const fs::path built = temp.path() / "new.sqlite";
  make_bible_database(built, 1, "NEW ");
  write_tar(archive, {file_member("eng.sqlite", read_file(built))});
  process_offline_bible({{"path", "downloads/eng.tar"}, {"language", "eng"}}, folders, sql);

  try {
    sql.select(eng, verse, json::array());
    ADD_FAILURE() << "select after the swap should fail";
  } catch (const swk::CommandError& error) {
    EXPECT_EQ(std::string(error.what()), "database " + eng + " is not loaded");
  }
  EXPECT_EQ(sql.select(fra, verse, json::array()).size(), 1u) << "other languages stay open";
  sql.load(eng);
  EXPECT_EQ(sql.select(eng, verse, json::array())[0]["content"].get<std::string>().substr(0, 4), "NEW ");
}

// Holds an install at its first look at the archive until released.
class GatedOps : public swk::download::FileOps {
 public:
  std::promise<void> reached;
  std::shared_future<void> release;
  explicit GatedOps(std::shared_future<void> open) : release(std::move(open)) {}
  std::error_code open_read(const fs::path& path, int& fd) override {
    // exchange lets one caller in. The second install uses the same object and must pass straight
    // through: a second set_value on the promise would throw.
    if (path.extension() == ".tar" && !gated.exchange(true)) {
      reached.set_value();
      release.wait();
    }
    return FileOps::open_read(path, fd);
  }

 private:
  std::atomic<bool> gated{false};
};

// While one language installs, its loads and a second install of it wait without holding the
// workers that another language's queries need.
TEST_F(CommandTest, QueriesOfAnotherLanguageAreAnsweredDuringAnInstall) {
  fs::create_directories(bibles);
  make_bible_database(bibles / "eng.sqlite", 1, "OLD ");
  make_bible_database(bibles / "fra.sqlite", 1, "FRA ");
  const fs::path built = temp.path() / "new.sqlite";
  make_bible_database(built, 1, "NEW ");
  write_tar(archive, {file_member("eng.sqlite", read_file(built))});
  const std::string eng = "sqlite:" + (bibles / "eng.sqlite").string();
  const std::string fra = "sqlite:" + (bibles / "fra.sqlite").string();
  const std::string verse = "SELECT content FROM verses WHERE book_id = 1 AND chapter = 1 AND id = 1";
  const json args = {{"path", "downloads/eng.tar"}, {"language", "eng"}};

  std::promise<void> open_gate;
  GatedOps ops(open_gate.get_future().share());
  std::atomic<int> loads{0};
  std::promise<std::string> fra_answer;
  {
    // The pool lives in an inner block so that it is gone before the objects its jobs refer to,
    // and so that the count of 6 is read after the queued loads have run.
    swk::host::WorkerPool workers(4);
    workers.post([&] { process_offline_bible(args, folders, sql, ops); });
    // Nothing more is posted until the first install stands at the gate, so the jobs below really
    // meet an install in progress.
    ops.reached.get_future().wait();
    workers.post([&] {
      try {
        process_offline_bible(args, folders, sql, ops);  // finds the archive gone
      } catch (const swk::CommandError&) {
      }
    });
    // With the waiting install these make seven jobs for the three workers left beside the gated
    // one. If each blocked its thread, the fra job posted last would never start.
    for (int i = 0; i < 6; ++i)
      workers.post([&] {
        sql.load(eng);
        ++loads;
      });
    workers.post([&] {
      sql.load(fra);
      fra_answer.set_value(sql.select(fra, verse, json::array())[0]["content"].get<std::string>());
    });
    auto answered = fra_answer.get_future();
    // Kept as a bool and not asserted: a fatal assertion would leave the block with the gate
    // closed while the pool still holds the install waiting on it.
    const bool in_time = answered.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    EXPECT_TRUE(in_time) << "the other language's query waited for the install";
    EXPECT_EQ(loads.load(), 0) << "loads of the installing language wait for the new file";
    open_gate.set_value();
    if (in_time) {
      EXPECT_EQ(answered.get().substr(0, 4), "FRA ");
    }
  }
  EXPECT_EQ(loads.load(), 6);
  sql.load(eng);  // the second install closed it again
  EXPECT_EQ(sql.select(eng, verse, json::array())[0]["content"].get<std::string>().substr(0, 4), "NEW ");
}

}  // namespace
