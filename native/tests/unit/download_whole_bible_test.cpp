// One install of a whole translation through the command, then the reader's five statements
// through the host's SQL operations.
#include <gtest/gtest.h>

#include "../fixtures/bible_fixture.hpp"
#include "../fixtures/ops_fixture.hpp"
#include "api/download/process_offline_bible.hpp"
#include "lib/ops/path.hpp"
#include "lib/ops/sql.hpp"

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace swk::testing;

TEST(WholeBible, InstallThenReadThroughSqlOperations) {
  TempDir temp;
  const auto folders = folders_below(temp.path());
  // The install and the SQL operations share this one registry, so both work on the same record of
  // open databases.
  swk::ops::SqlRegistry registry(folders);
  const auto sql = swk::ops::sql_commands(folders, registry);
  const auto path = swk::ops::path_commands(folders);

  // SQLite creates a missing file but not a missing folder, so the parent has to exist before the
  // database is built.
  const fs::path built = temp.path() / "built" / "eng.sqlite";
  fs::create_directories(built.parent_path());
  const auto stats = make_bible_database(built);
  EXPECT_EQ(stats.books, 66);
  EXPECT_GT(stats.verses, 30000);
  EXPECT_GT(fs::file_size(built), 4u << 20);
  fs::create_directories(folders.data / "downloads");
  // The README is there to be ignored: the last check finds eng.sqlite alone in the bibles folder.
  write_tar(folders.data / "downloads" / "eng.tar",
            {file_member("eng.sqlite", read_file(built)), file_member("README", "offline bible")});

  EXPECT_EQ(swk::download::process_offline_bible({{"path", "downloads/eng.tar"}, {"language", "eng"}}, folders, registry),
            "Installed " + (folders.data / "bibles" / "eng.sqlite").string());

  // The interface's way to the address: the data folder, joined with the host's path operations.
  const std::string data = run(path, "resolve_directory", {{"directory", "AppData"}});
  // This has to arrive at the same file the install reported. The handle that load returns is then
  // passed to each select.
  const std::string file = run(path, "join", {{"paths", {data, "bibles", "eng.sqlite"}}});
  const std::string db = run(sql, "load", {{"db", "sqlite:" + file}});
  const auto select = [&](const std::string& query, const json& values) {
    return run(sql, "select", {{"db", db}, {"query", query}, {"values", values}});
  };

  // The LEFT JOIN would keep a book without verses and count 0 chapters for it. No ORDER BY is
  // given, yet the loop below needs the rows in id order.
  const json books = select(
      "SELECT b.*, COUNT(DISTINCT v.chapter) AS chapters FROM books b LEFT JOIN verses v ON v.book_id = b.id GROUP BY b.id",
      json::array());
  // A wrong count stops the test here, before the loop indexes chapters_per_book() with it.
  ASSERT_EQ(books.size(), 66u);
  int chapters = 0;
  for (std::size_t i = 0; i < books.size(); ++i) {
    EXPECT_EQ(books[i]["id"], i + 1);
    EXPECT_EQ(books[i]["chapters"], chapters_per_book()[i]);
    chapters += books[i]["chapters"].get<int>();
  }
  // The loop compares with the fixture's own table; this total also catches a mistake in that
  // table.
  EXPECT_EQ(chapters, 1189);
  EXPECT_TRUE(books[4]["abbreviations"].is_null());
  // A column holding JSON text comes back as a plain string, not as a parsed array.
  EXPECT_EQ(books[0]["abbreviations"], "[\"B1\"]");

  const json chapter = select("SELECT * FROM verses WHERE book_id = ? AND chapter = ?", {43, 3});
  ASSERT_GE(chapter.size(), 14u);
  for (std::size_t i = 0; i < chapter.size(); ++i) {
    EXPECT_EQ(chapter[i]["id"], i + 1) << "verses come in verse order";
    char vx[16];
    // Book 43, chapter 3 and i = 15 give "43003016".
    std::snprintf(vx, sizeof vx, "43003%03d", static_cast<int>(i + 1));
    EXPECT_EQ(chapter[i]["vx"], vx) << "vx stays text";
    EXPECT_TRUE(chapter[i]["content"].is_string());
  }
  EXPECT_EQ(chapter[0]["heading"], "A *heading*");
  EXPECT_TRUE(chapter[1]["heading"].is_null());

  EXPECT_EQ(select("SELECT * FROM verses WHERE book_id = ? AND chapter = ? AND id = ?", {43, 3, 16})[0]["vx"], "43003016");
  EXPECT_EQ(select("SELECT * FROM verses WHERE book_id = ? AND chapter = ? AND id = ?", {43, 3, 99}), json::array());

  const std::string day =
      "SELECT * FROM schedule_items WHERE schedule_id IN (SELECT id FROM schedules WHERE type = ? AND lower(title) = ?) ORDER BY id LIMIT 1 OFFSET ?";
  // The offset counts from zero, so 1 is the second item. The title is bound in lower case because
  // only the column side is lowered.
  EXPECT_EQ(select(day, {"reading", "bible in a year", 1})[0]["title"], "Day two");
  EXPECT_EQ(select(day, {"reading", "bible in a year", 3}), json::array());
  EXPECT_EQ(select(day, {"devotional", "bible in a year", 0}), json::array());

  const std::string item = "SELECT * FROM schedule_items WHERE id = ? LIMIT 1";
  EXPECT_EQ(select(item, {20})[0], (json{{"id", 20}, {"schedule_id", 2}, {"title", "Morning"}}));
  EXPECT_EQ(select(item, {99}), json::array());

  EXPECT_FALSE(fs::exists(folders.data / "downloads" / "eng.tar"));
  // Checked after the reads, so a side file left by the open database would fail it too.
  EXPECT_EQ(tree(folders.data / "bibles"), std::vector<std::string>{"eng.sqlite"});
}
