#include <gtest/gtest.h>

#include <sqlite3.h>

#include <thread>

#include "../fixtures/bible_fixture.hpp"
#include "../fixtures/ops_fixture.hpp"
#include "lib/ops/sql.hpp"

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace swk::testing;

namespace {

class SqlTest : public ::testing::Test {
 protected:
  TempDir temp;
  swk::AppFolders folders = folders_below(temp.path());
  swk::ops::SqlRegistry registry{folders};
  std::vector<swk::ops::OpCommand> commands = swk::ops::sql_commands(folders, registry);
  fs::path bibles = folders.data / "bibles";
  std::string address = "sqlite:" + (bibles / "eng.sqlite").string();

  void SetUp() override {
    fs::create_directories(bibles);
    sqlite3* db = nullptr;
    sqlite3_open((bibles / "eng.sqlite").c_str(), &db);
    exec(db,
         "CREATE TABLE t (i INTEGER, r REAL, s TEXT, b BLOB, n);"
         "INSERT INTO t VALUES (7, 1.5, 'text', x'00ff10', NULL);"
         "INSERT INTO t VALUES (9007199254740993, -0.25, 'bad ' || x'ff' || ' utf8', x'', 3);");
    sqlite3_close(db);
  }
};

TEST_F(SqlTest, RowsAreKeyedByColumnWithPlainValues) {
  EXPECT_EQ(run(commands, "load", {{"db", address}}), address);
  const json rows = run(commands, "select", {{"db", address}, {"query", "SELECT * FROM t ORDER BY rowid"}, {"values", json::array()}});
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (json{{"i", 7}, {"r", 1.5}, {"s", "text"}, {"b", {0, 255, 16}}, {"n", nullptr}}));
  EXPECT_EQ(rows[1]["i"].get<std::int64_t>(), 9007199254740993LL);
  EXPECT_EQ(rows[1]["s"], "bad \xEF\xBF\xBD utf8") << "invalid UTF-8 arrives replaced, never breaks the answer";
  EXPECT_EQ(rows[1]["b"], json::array());
  EXPECT_NO_THROW(rows.dump());

  const json bound = run(commands, "select", {{"db", address}, {"query", "SELECT ? AS a, ? AS b, ? AS c, ? AS d, ? AS e"},
                                              {"values", {1, "x", nullptr, true, 2.5}}});
  EXPECT_EQ(bound[0], (json{{"a", 1}, {"b", "x"}, {"c", nullptr}, {"d", 1}, {"e", 2.5}}));
  EXPECT_NE(error_of(commands, "select", {{"db", address}, {"query", "SELECT ?"}, {"values", {1, 2}}}), "");
  EXPECT_NE(error_of(commands, "select", {{"db", address}, {"query", "SELECT * FROM missing"}}), "");

  const json done = run(commands, "execute", {{"db", address}, {"query", "INSERT INTO t (i) VALUES (?)"}, {"values", {42}}});
  EXPECT_EQ(done, (json{{"rowsAffected", 1}, {"lastInsertId", 3}}));
}

TEST_F(SqlTest, OnlyExistingDatabasesUnderTheBiblesFolderOpen) {
  write_file(temp.path() / "outside.sqlite", "");
  fs::create_symlink(temp.path() / "outside.sqlite", bibles / "link.sqlite");
  fs::create_directory_symlink(temp.path(), bibles / "up");
  const std::vector<std::string> refused = {
      "sqlite:" + (temp.path() / "outside.sqlite").string(),
      "sqlite:" + (bibles / ".." / ".." / "outside.sqlite").string(),
      "sqlite:" + (bibles / "link.sqlite").string(),
      "sqlite:" + (bibles / "up" / "outside.sqlite").string(),
      "sqlite:" + bibles.string(),
      "sqlite:bibles/eng.sqlite",
      "sqlite::memory:",
      "sqlite:" + (bibles / "fra.sqlite").string(),  // missing: never created
      (bibles / "eng.sqlite").string(),
  };
  for (const auto& db : refused) {
    SCOPED_TRACE(db);
    EXPECT_NE(error_of(commands, "load", {{"db", db}}), "");
  }
  EXPECT_FALSE(fs::exists(bibles / "fra.sqlite"));
  EXPECT_EQ(read_file(temp.path() / "outside.sqlite"), "");
}

TEST_F(SqlTest, OneConnectionPerAddressSharedAndClosedForEveryone) {
  EXPECT_EQ(error_of(commands, "select", {{"db", address}, {"query", "SELECT 1"}}),
            "database " + address + " is not loaded");
  // Two windows loading at once share one connection; a temp table shows it is the same one.
  std::thread a([&] { run(commands, "load", {{"db", address}}); });
  std::thread b([&] { run(commands, "load", {{"db", address}}); });
  a.join();
  b.join();
  run(commands, "execute", {{"db", address}, {"query", "CREATE TEMP TABLE mark (x)"}});
  run(commands, "load", {{"db", address}});
  EXPECT_EQ(run(commands, "select", {{"db", address}, {"query", "SELECT count(*) AS c FROM mark"}})[0]["c"], 0);

  EXPECT_EQ(run(commands, "close", {{"db", address}}), true);
  EXPECT_EQ(run(commands, "close", {{"db", address}}), false);
  EXPECT_EQ(error_of(commands, "select", {{"db", address}, {"query", "SELECT 1"}}),
            "database " + address + " is not loaded");
  run(commands, "load", {{"db", address}});
  EXPECT_EQ(run(commands, "close", json::object()), true);
  EXPECT_EQ(error_of(commands, "select", {{"db", address}, {"query", "SELECT 1"}}),
            "database " + address + " is not loaded");
}

// A hold (taken by an install) closes the file's connections and makes loads wait until the
// file has been replaced.
TEST_F(SqlTest, HoldClosesAndDelaysLoads) {
  run(commands, "load", {{"db", address}});
  std::atomic<bool> loaded{false};
  std::thread loader;
  {
    const auto hold = registry.hold_closed(bibles / "eng.sqlite");
    EXPECT_EQ(error_of(commands, "select", {{"db", address}, {"query", "SELECT 1"}}),
              "database " + address + " is not loaded");
    loader = std::thread([&] {
      run(commands, "load", {{"db", address}});
      loaded = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(loaded.load());
  }
  loader.join();
  EXPECT_TRUE(loaded.load());
  EXPECT_EQ(run(commands, "select", {{"db", address}, {"query", "SELECT 1 AS one"}})[0]["one"], 1);
}

}  // namespace
