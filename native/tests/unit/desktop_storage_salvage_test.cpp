// The local-storage file before the web view opens it: a sound one untouched; a truncated, a
// garbled and a headless one kept as a copy and rebuilt from what still reads, with the report; one
// another process holds or the disk will not give left alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include <nlohmann/json.hpp>
#include <sqlite3.h>
#include <unistd.h>

#include "lib/desktop/file_io.hpp"
#include "lib/desktop/storage_salvage.hpp"

namespace swk::desktop {
namespace {
namespace fs = std::filesystem;

constexpr int kPage = 4096;

std::string utf16(std::string_view ascii) {
  std::string out;
  for (char c : ascii) out += std::string{c, '\0'};
  return out;
}

std::string ascii(const std::string& utf16le) {
  std::string out;
  for (std::size_t i = 0; i < utf16le.size(); i += 2) out += utf16le[i];
  return out;
}

// key -> value (ASCII of the UTF-16 blob), reading row by row; a damaged file answers what it can.
std::map<std::string, std::string> entries(const fs::path& file) {
  std::map<std::string, std::string> out;
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT key, value FROM ItemTable", -1, &s, nullptr) == SQLITE_OK)
    while (sqlite3_step(s) == SQLITE_ROW)
      out[reinterpret_cast<const char*>(sqlite3_column_text(s, 0))] =
          ascii(std::string(static_cast<const char*>(sqlite3_column_blob(s, 1)), sqlite3_column_bytes(s, 1)));
  sqlite3_finalize(s);
  sqlite3_close(db);
  return out;
}

class StorageSalvageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("swk-salvage-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    file = dir / "swk_app_0.localstorage";
    // As the web view lays it out: the table, its key index, the small entries on the table's
    // leaf and the notes, written last, on a chain of overflow pages at the end of the file.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_exec(db,
                 "CREATE TABLE ItemTable (key TEXT UNIQUE ON CONFLICT REPLACE, value BLOB NOT NULL ON CONFLICT FAIL)",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO ItemTable VALUES (?, ?)", -1, &s, nullptr);
    for (const auto& [key, value] : stored) {
      const auto blob = utf16(value);
      sqlite3_bind_text(s, 1, key.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_blob(s, 2, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
      ASSERT_EQ(sqlite3_step(s), SQLITE_DONE);
      sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    original = *try_read_file(file);
  }
  void TearDown() override { fs::remove_all(dir); }

  void rewrite(const std::function<void(std::string&)>& damage) {
    std::string bytes = original;
    damage(bytes);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  }

  const std::vector<std::pair<std::string, std::string>> stored = {
      {"app-id", "\"01HZX3Q7B8C9D0E1F2G3H4J5K6\""},
      {"preferences", "{\"theme\":\"dark\"}"},
      {"notes", "[\"" + std::string(20000, 'n') + "\"]"},
  };
  fs::path dir, file;
  std::string original;
};

TEST_F(StorageSalvageTest, ASoundOrMissingFileIsLeftAlone) {
  EXPECT_FALSE(salvage_local_storage(file, "1").damaged);
  EXPECT_EQ(*try_read_file(file), original);
  EXPECT_FALSE(salvage_local_storage(dir / "none.localstorage", "1").damaged);
  EXPECT_FALSE(fs::exists(dir / "none.localstorage"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(StorageSalvageTest, ADamagedFileIsKeptAndRebuiltFromWhatStillReads) {
  ASSERT_GT(original.size(), 6u * kPage) << "the notes should fill overflow pages";
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
    std::vector<std::string> lost;
    bool whole;
  };
  const std::vector<Case> cases = {
      {"cut short", [](std::string& b) { b.resize(b.size() - 2 * kPage); }, {"notes"}, false},
      {"a page in the middle garbled", [](std::string& b) { std::fill_n(b.begin() + 4 * kPage, kPage, '\xA5'); },
       {"notes"}, false},
      {"the header garbled", [](std::string& b) { std::fill_n(b.begin(), 100, '\x5A'); }, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    rewrite(c.damage);
    const std::string damaged = *try_read_file(file);

    const auto salvage = salvage_local_storage(file, "20260101T000000");
    EXPECT_TRUE(salvage.damaged);
    EXPECT_EQ(salvage.lost, c.lost);
    EXPECT_EQ(salvage.whole, c.whole);
    EXPECT_EQ(salvage.copy, fs::path(file.string() + ".damaged-20260101T000000"));
    EXPECT_EQ(*try_read_file(salvage.copy), damaged) << "the copy is the file as it was found";

    auto now = entries(file);
    ASSERT_TRUE(now.count("storage-damage"));
    EXPECT_EQ(nlohmann::json::parse(now["storage-damage"]),
              nlohmann::json({{"copy", salvage.copy.string()}, {"lost", c.lost}, {"unnamed", c.whole}, {"whole", c.whole}}));
    now.erase("storage-damage");
    std::map<std::string, std::string> kept;
    if (!c.whole) kept = {{"app-id", stored[0].second}, {"preferences", stored[1].second}};
    EXPECT_EQ(now, kept);
    EXPECT_FALSE(salvage_local_storage(file, "2").damaged) << "the rebuilt file is sound";
    fs::remove(salvage.copy);
  }
}

TEST_F(StorageSalvageTest, AFileAnotherProcessHoldsIsLeftAlone) {
  // An exclusive lock as a writer holds it while it commits: the check cannot read, which is no damage.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  const auto salvage = salvage_local_storage(file, "1");
  sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_FALSE(salvage.damaged);
  EXPECT_EQ(*try_read_file(file), original);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(StorageSalvageTest, AFileTheDiskWillNotGiveIsLeftAlone) {
  // A program stopped hard leaves its last writes in the write-ahead log, which must be read with
  // the file; here the disk refuses the log (a full disk cannot hold its index, a failing one
  // errs). That is no damage: taken for it, the file would be rebuilt from nothing.
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; INSERT INTO ItemTable VALUES ('late', x'6c00')", nullptr, nullptr, nullptr);
    for (const char* suffix : {"", "-wal"})
      fs::copy_file(file.string() + suffix, dir / (std::string("stopped.localstorage") + suffix));
    sqlite3_close(db);
  }
  const fs::path stopped = dir / "stopped.localstorage";
  const std::string before = *try_read_file(stopped), log = *try_read_file(stopped.string() + "-wal");

  static sqlite3_vfs* disk = sqlite3_vfs_find(nullptr);
  static sqlite3_vfs refusing = *disk;
  refusing.zName = "swk-refusing-log";
  refusing.xOpen = [](sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out) {
    if (name && std::string_view(name).ends_with("-wal")) return SQLITE_IOERR;
    return disk->xOpen(disk, name, f, flags, out);
  };
  sqlite3_vfs_register(&refusing, 1);
  const auto salvage = salvage_local_storage(stopped, "1");
  const auto out_of_reach = local_storage_out_of_reach(dir);
  sqlite3_vfs_unregister(&refusing);
  sqlite3_vfs_register(disk, 1);


  EXPECT_FALSE(salvage.damaged);
  EXPECT_TRUE(*try_read_file(stopped) == before) << "the file is as it was";
  EXPECT_TRUE(*try_read_file(stopped.string() + "-wal") == log) << "the log is as it was";
  EXPECT_FALSE(fs::exists(stopped.string() + ".damaged-1"));
  // Start-up asks the same before the web view opens the folder, and stops when it cannot.
  EXPECT_EQ(out_of_reach, std::optional<std::string>("disk I/O error"));
  EXPECT_EQ(local_storage_out_of_reach(dir), std::nullopt) << "every file opens once the disk gives them";
  EXPECT_EQ(entries(stopped).count("late"), 1u) << "the log's writes are there once the disk gives it";
}

TEST_F(StorageSalvageTest, TheFolderIsSearchedForLocalStorageFilesOnly) {
  rewrite([](std::string& b) { b.resize(b.size() - 2 * kPage); });
  fs::copy_file(file, dir / "other.sqlite");
  const auto damaged = salvage_local_storage_folder(dir, "7");
  ASSERT_EQ(damaged.size(), 1u);
  EXPECT_EQ(damaged[0].lost, std::vector<std::string>{"notes"});
  EXPECT_TRUE(fs::exists(dir / "swk_app_0.localstorage.damaged-7"));
  EXPECT_FALSE(fs::exists(dir / "other.sqlite.damaged-7"));
  EXPECT_TRUE(salvage_local_storage_folder(dir / "missing", "7").empty());
}

}  // namespace
}  // namespace swk::desktop
