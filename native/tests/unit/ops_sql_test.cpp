/*
 * Runs the SQL commands against real SQLite files in a temporary folder. A database has to be
 * loaded by its address before it can be queried, and the registry keeps one connection per
 * address until a close or a hold ends it. The tests follow that life cycle, the conversion of
 * values to and from JSON, the time limit on statements, and the refusal of files and statements
 * outside the permitted reads. Failures are compared through the error text of a command, where an
 * empty text means that it succeeded.
 */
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

// The order of the fields matters, because members are built in the order of their declaration:
// the registry needs the folders, the commands need both, and the address needs the bibles path.
class SqlTest : public ::testing::Test {
 protected:
  TempDir temp;
  swk::AppFolders folders = folders_below(temp.path());
  swk::ops::SqlRegistry registry{folders};
  std::vector<swk::ops::OpCommand> commands = swk::ops::sql_commands(folders, registry);
  fs::path bibles = folders.data / "bibles";
  std::string address = "sqlite:" + (bibles / "eng.sqlite").string();

  void SetUp() override {
    // The database is made through SQLite directly, since the load command opens existing files
    // only.
    fs::create_directories(bibles);
    sqlite3* db = nullptr;
    sqlite3_open((bibles / "eng.sqlite").c_str(), &db);
    // The second row holds the awkward values: 9007199254740993 is 2^53 + 1, which a double can't
    // hold, the text contains the invalid byte ff, and the blob is empty.
    exec(db,
         "CREATE TABLE t (i INTEGER, r REAL, s TEXT, b BLOB, n);"
         "INSERT INTO t VALUES (7, 1.5, 'text', x'00ff10', NULL);"
         "INSERT INTO t VALUES (9007199254740993, -0.25, 'bad ' || x'ff' || ' utf8', x'', 3);");
    sqlite3_close(db);
  }
};

TEST_F(SqlTest, RowsAreKeyedByColumnWithPlainValues) {
  // Load answers with the address itself, which later calls pass as their db argument.
  EXPECT_EQ(run(commands, "load", {{"db", address}}), address);
  const json rows = run(commands, "select", {{"db", address}, {"query", "SELECT * FROM t ORDER BY rowid"}, {"values", json::array()}});
  ASSERT_EQ(rows.size(), 2u);
  // A blob becomes an array of byte values, so x'00ff10' reads as 0, 255, 16.
  EXPECT_EQ(rows[0], (json{{"i", 7}, {"r", 1.5}, {"s", "text"}, {"b", {0, 255, 16}}, {"n", nullptr}}));
  // Had the value passed through a double, it would have come back as 9007199254740992.
  EXPECT_EQ(rows[1]["i"].get<std::int64_t>(), 9007199254740993LL);
  EXPECT_EQ(rows[1]["s"], "bad \xEF\xBF\xBD utf8") << "invalid UTF-8 arrives replaced, never breaks the answer";
  EXPECT_EQ(rows[1]["b"], json::array());
  // The JSON library's dump throws on invalid UTF-8 by default, so this would fail if the raw ff
  // byte had been kept.
  EXPECT_NO_THROW(rows.dump());

  const json bound = run(commands, "select", {{"db", address}, {"query", "SELECT ? AS a, ? AS b, ? AS c, ? AS d, ? AS e"},
                                              {"values", {1, "x", nullptr, true, 2.5}}});
  // SQLite has no boolean type, so the bound true comes back as the integer 1.
  EXPECT_EQ(bound[0], (json{{"a", 1}, {"b", "x"}, {"c", nullptr}, {"d", 1}, {"e", 2.5}}));
  // Two values for one placeholder are an error; the surplus value isn't dropped silently.
  EXPECT_NE(error_of(commands, "select", {{"db", address}, {"query", "SELECT ?"}, {"values", {1, 2}}}), "");
  EXPECT_NE(error_of(commands, "select", {{"db", address}, {"query", "SELECT * FROM missing"}}), "");
  // Text that holds nothing but a comment yields an empty array, not an error.
  EXPECT_EQ(run(commands, "select", {{"db", address}, {"query", "  -- nothing to run\n"}}), json::array());
}

TEST_F(SqlTest, OnlyExistingDatabasesUnderTheBiblesFolderOpen) {
  // SQLite accepts an empty file as an empty database, so the refusals of this file come from
  // where it lies and not from what it contains.
  write_file(temp.path() / "outside.sqlite", "");
  fs::create_symlink(temp.path() / "outside.sqlite", bibles / "link.sqlite");
  // Through this link a path can begin with the bibles folder and still end outside it, so
  // comparing the text of the path would not be enough.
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
  // A plain SQLite open would have created the missing file, so its absence matters as much as the
  // error.
  EXPECT_FALSE(fs::exists(bibles / "fra.sqlite"));
  EXPECT_EQ(read_file(temp.path() / "outside.sqlite"), "");
}

TEST_F(SqlTest, OneConnectionPerAddressSharedAndClosedForEveryone) {
  // A select never loads a database by itself.
  EXPECT_EQ(error_of(commands, "select", {{"db", address}, {"query", "SELECT 1"}}),
            "database " + address + " is not loaded");
  // Two windows loading at once share one connection: one close ends it for both.
  std::thread a([&] { run(commands, "load", {{"db", address}}); });
  std::thread b([&] { run(commands, "load", {{"db", address}}); });
  a.join();
  b.join();
  // Loading again is harmless and adds no count: after three loads, the single close below ends
  // the connection.
  run(commands, "load", {{"db", address}});
  EXPECT_EQ(run(commands, "select", {{"db", address}, {"query", "SELECT count(*) AS c FROM t"}})[0]["c"], 2);

  EXPECT_EQ(run(commands, "close", {{"db", address}}), true);
  // The result tells whether there was a connection to close, so a second close answers false
  // without failing.
  EXPECT_EQ(run(commands, "close", {{"db", address}}), false);
  EXPECT_EQ(error_of(commands, "select", {{"db", address}, {"query", "SELECT 1"}}),
            "database " + address + " is not loaded");
  run(commands, "load", {{"db", address}});
  // Without an address, close applies to whatever is loaded.
  EXPECT_EQ(run(commands, "close", json::object()), true);
  EXPECT_EQ(error_of(commands, "select", {{"db", address}, {"query", "SELECT 1"}}),
            "database " + address + " is not loaded");
}

// A hold (taken by an install) closes the file's connections and makes loads wait until the
// file has been replaced.
TEST_F(SqlTest, HoldClosesAndDelaysLoads) {
  run(commands, "load", {{"db", address}});
  std::atomic<bool> loaded{false};
  // Declared outside the block so that the join can come after the hold is released. Joining
  // inside it would wait forever, because the load waits for the hold.
  std::thread loader;
  {
    const auto hold = registry.hold_closed(bibles / "eng.sqlite");
    EXPECT_EQ(error_of(commands, "select", {{"db", address}, {"query", "SELECT 1"}}),
              "database " + address + " is not loaded");
    loader = std::thread([&] {
      run(commands, "load", {{"db", address}});
      loaded = true;
    });
    // Gives the thread time to reach the load. If it starts late, loaded is still false, so a slow
    // machine can't make the check below fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(loaded.load());
  }
  loader.join();
  EXPECT_TRUE(loaded.load());
  EXPECT_EQ(run(commands, "select", {{"db", address}, {"query", "SELECT 1 AS one"}})[0]["one"], 1);
}

// A statement that would run for ages is stopped at the time limit with a clear error, and the
// query waiting behind it on the same Bible then answers.
TEST_F(SqlTest, ARunawayStatementIsStoppedAndTheNextQueryAnswers) {
  swk::ops::SqlRegistry limited{folders, std::chrono::milliseconds(200)};
  const auto quick = swk::ops::sql_commands(folders, limited);
  run(quick, "load", {{"db", address}});
  std::string joins = "SELECT count(*) AS n FROM t t0";
  // The table has two rows and is joined 40 times, counting t0 from the start of the statement.
  for (int i = 1; i < 40; ++i) joins += ", t t" + std::to_string(i);  // 2^40 rows to count
  // Written by the runaway thread and read only after its join, so it needs no lock.
  std::string stopped;
  std::thread runaway([&] { stopped = error_of(quick, "select", {{"db", address}, {"query", joins}}); });
  // Lets the long statement start first, so that the next select has to wait behind it on the
  // shared connection.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(run(quick, "select", {{"db", address}, {"query", "SELECT count(*) AS c FROM t"}})[0]["c"], 2);
  runaway.join();
  EXPECT_EQ(stopped, "statement stopped: it ran longer than 200 ms");
  // The limit holds for execute as well, with the same message.
  EXPECT_EQ(error_of(quick, "execute", {{"db", address}, {"query", joins}}), stopped);
}

// A page may send any text as a statement. Whatever it sends, the database answers reads of
// itself only: nothing outside the bibles folder is read, written or created, and the Bible
// itself stays as it was.
TEST(SqlScope, HostileStatementsAreRefusedAndTheFormatsStatementsWork) {
  TempDir temp;
  const swk::AppFolders folders = folders_below(temp.path());
  swk::ops::SqlRegistry registry{folders};
  const auto commands = swk::ops::sql_commands(folders, registry);
  const fs::path bibles = folders.data / "bibles";
  fs::create_directories(bibles);
  make_bible_database(bibles / "eng.sqlite", 3);
  {
    // A database may serve rows through views built with SQL functions (the stand-in's plan items).
    sqlite3* raw = nullptr;
    // The view is added over a separate connection, closed before the load, because the commands
    // themselves refuse CREATE.
    sqlite3_open((bibles / "eng.sqlite").c_str(), &raw);
    exec(raw, "CREATE VIEW book_json AS SELECT id, json_object('name', canonical) AS j FROM books");
    sqlite3_close(raw);
  }
  const fs::path other = temp.path() / "other.sqlite";
  make_bible_database(other, 1);
  const std::string before = read_file(other);
  // Taken after the view was added and before the load, so any later difference would come from
  // the statements below.
  const std::string bible_before = read_file(bibles / "eng.sqlite");
  const std::string db = "sqlite:" + (bibles / "eng.sqlite").string();
  run(commands, "load", {{"db", db}});

  // The first path is an existing database that must not be reached, the second a file that must
  // not come into being.
  const std::string o = other.string(), made = (temp.path() / "made.sqlite").string();
  // Some entries start with a harmless SELECT and put the real statement second, so checking the
  // first statement alone would let them through. The recursive query has no end and must still
  // finish with an error.
  const std::vector<std::string> hostile = {
      "ATTACH DATABASE '" + o + "' AS o",
      "ATTACH '" + made + "' AS o",
      "DETACH DATABASE main",
      "VACUUM INTO '" + made + "'",
      "VACUUM",
      "PRAGMA journal_mode = WAL",
      "PRAGMA user_version = 7",
      "PRAGMA writable_schema = ON",
      "PRAGMA table_info(verses)",
      "SELECT load_extension('/nonexistent/ext.so')",
      "SELECT 1; ATTACH '" + made + "' AS o",
      "SELECT * FROM verses; DELETE FROM verses",
      "SELECT 1; SELECT 2",
      "DELETE FROM verses",
      "INSERT INTO books (id, canonical) VALUES (99, 'x')",
      "UPDATE books SET title = 'x'",
      "CREATE TABLE x (a)",
      "CREATE TEMP TABLE x (a)",
      "CREATE TEMP VIEW x AS SELECT 1",
      "DROP TABLE verses",
      "ALTER TABLE books ADD COLUMN x",
      "BEGIN",
      "SAVEPOINT s",
      "REINDEX",
      "ANALYZE",
      "EXPLAIN SELECT * FROM books",
      "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x FROM c",
      "SELECT * FROM temp.sqlite_master",
  };
  for (const auto& query : hostile) {
    SCOPED_TRACE(query);
    // Both commands get each statement, so neither can serve as a way round the other.
    for (const char* command : {"select", "execute"}) {
      EXPECT_NE(error_of(commands, command, {{"db", db}, {"query", query}, {"values", json::array()}}), "")
          << command;
    }
  }
  EXPECT_EQ(read_file(other), before);
  EXPECT_FALSE(fs::exists(temp.path() / "made.sqlite"));
  EXPECT_EQ(read_file(bibles / "eng.sqlite"), bible_before);

  // The statements the offline format is read with, through both commands.
  const std::vector<std::pair<std::string, json>> format = {
      {"SELECT b.*, COUNT(DISTINCT v.chapter) AS chapters FROM books b LEFT JOIN verses v ON v.book_id = b.id "
       "GROUP BY b.id",
       json::array()},
      {"SELECT * FROM verses WHERE book_id = ? AND chapter = ?", {1, 1}},
      {"SELECT * FROM verses WHERE book_id = ? AND chapter = ? AND id = ?", {1, 1, 1}},
      {"SELECT * FROM schedule_items WHERE schedule_id IN (SELECT id FROM schedules WHERE type = ? AND "
       "lower(title) = ?) ORDER BY id LIMIT 1 OFFSET ?",
       {"reading", "bible in a year", 1}},
      {"SELECT * FROM schedule_items WHERE id = ? LIMIT 1", {20}},
  };
  for (const auto& [query, values] : format) {
    SCOPED_TRACE(query);
    // Asking for rows, not just for no error, shows that the bound values really reached the
    // query: with LIMIT 1 OFFSET 1, for example, the second reading item is fetched.
    EXPECT_FALSE(run(commands, "select", {{"db", db}, {"query", query}, {"values", values}}).empty());
    // These statements only read, so execute accepts them and reports no affected rows.
    EXPECT_EQ(run(commands, "execute", {{"db", db}, {"query", query}, {"values", values}})["rowsAffected"], 0);
  }
  // A comment after the semicolon doesn't count as a second statement, unlike the refused SELECT
  // 1; SELECT 2.
  EXPECT_EQ(run(commands, "select", {{"db", db}, {"query", "SELECT 1 AS one; -- done"}})[0]["one"], 1);
  // SQL functions inside a stored view still work, and the JSON they build arrives as plain text.
  EXPECT_EQ(run(commands, "select", {{"db", db}, {"query", "SELECT j FROM book_json WHERE id = 2"}})[0]["j"],
            "{\"name\":\"Book 2\"}");
}

}  // namespace
