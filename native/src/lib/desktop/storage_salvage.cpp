#include "lib/desktop/storage_salvage.hpp"

#include <cstdio>
#include <map>
#include <set>
#include <system_error>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

namespace swk::desktop {

namespace fs = std::filesystem;

namespace {

// The table as the web view makes it; a rebuilt file must look the same to it.
constexpr const char* kSchema =
    "CREATE TABLE ItemTable (key TEXT UNIQUE ON CONFLICT REPLACE, value BLOB NOT NULL ON CONFLICT FAIL)";

struct Database {
  sqlite3* handle = nullptr;
  Database() = default;
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  ~Database() { close(); }
  void close() {
    if (handle) sqlite3_close_v2(handle);
    handle = nullptr;
  }
};

struct Statement {
  sqlite3_stmt* handle = nullptr;
  Statement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &handle, nullptr) != SQLITE_OK) handle = nullptr;
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() { sqlite3_finalize(handle); }
  explicit operator bool() const { return handle != nullptr; }
};

std::string text_column(sqlite3_stmt* s, int column) {
  const auto* text = sqlite3_column_text(s, column);
  return text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_column_bytes(s, column)))
              : std::string();
}

std::string blob_column(sqlite3_stmt* s, int column) {
  const void* blob = sqlite3_column_blob(s, column);
  return blob ? std::string(static_cast<const char*>(blob), static_cast<std::size_t>(sqlite3_column_bytes(s, column)))
              : std::string();
}

enum class Check { sound, damaged, in_use, unreachable };

// What a failure says of the file: another process holds it, or the disk under it failed (full,
// an I/O error, not ours to open); anything else is the file's own damage.
Check failure(int rc) {
  switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return Check::in_use;
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_NOMEM:
      return Check::unreachable;
    default:
      return Check::damaged;
  }
}

// Whether the file reads and its structure checks out (an empty or table-less one included). A
// file another process still holds (the web view of a program that is ending) is in use, and one
// on a disk that fails (full, as when a log left by a hard stop needs its index written) cannot be
// reached: neither is damaged, and either is left alone.
Check check_file(sqlite3* db) {
  Statement check(db, "PRAGMA integrity_check");
  if (!check) return failure(sqlite3_errcode(db));
  int rc = sqlite3_step(check.handle);
  if (rc != SQLITE_ROW) return failure(rc);
  if (text_column(check.handle, 0) != "ok") return Check::damaged;
  rc = sqlite3_step(check.handle);
  return rc == SQLITE_DONE ? Check::sound : failure(rc);
}

// Rows of `sql` (key, value) until the end or the first unreadable page; answers whether it ended.
bool collect_rows(sqlite3* db, const char* sql, std::map<std::string, std::string>& rows) {
  Statement scan(db, sql);
  if (!scan) return false;
  int rc;
  while ((rc = sqlite3_step(scan.handle)) == SQLITE_ROW) rows.emplace(text_column(scan.handle, 0), blob_column(scan.handle, 1));
  return rc == SQLITE_DONE;
}

// The value's text as the web view stores it: UTF-16, little-endian. The report is ASCII.
std::string utf16le(std::string_view ascii) {
  std::string out;
  out.reserve(ascii.size() * 2);
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

bool copy_aside(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  if (!fs::exists(from, ec)) return true;
  return fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec) && !ec;
}

fs::path with_suffix(const fs::path& file, std::string_view suffix) {
  return fs::path(file.string() + std::string(suffix));
}

// Writes the rows and the report into a new file; answers false (and leaves no file) on failure.
bool write_rebuilt(const fs::path& target, const std::map<std::string, std::string>& rows, const std::string& report) {
  std::error_code ec;
  fs::remove(target, ec);
  bool ok = false;
  {
    Database db;
    if (sqlite3_open_v2(target.c_str(), &db.handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK &&
        sqlite3_exec(db.handle, kSchema, nullptr, nullptr, nullptr) == SQLITE_OK &&
        sqlite3_exec(db.handle, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK) {
      Statement insert(db.handle, "INSERT INTO ItemTable (key, value) VALUES (?, ?)");
      ok = static_cast<bool>(insert);
      auto put = [&](const std::string& key, const std::string& value) {
        sqlite3_reset(insert.handle);
        sqlite3_bind_text(insert.handle, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_blob(insert.handle, 2, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
        if (sqlite3_step(insert.handle) != SQLITE_DONE) ok = false;
      };
      for (const auto& [key, value] : rows)
        if (ok) put(key, value);
      if (ok) put(std::string(kStorageDamageKey), utf16le(report));
      ok = ok && sqlite3_exec(db.handle, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
  }
  if (!ok) fs::remove(target, ec);
  return ok;
}

}  // namespace

std::string storage_damage_report(const StorageSalvage& salvage) {
  nlohmann::json report = {
      {"copy", salvage.copy.string()}, {"lost", salvage.lost}, {"unnamed", salvage.unnamed}, {"whole", salvage.whole}};
  // ASCII only, so its UTF-16 form is one zero byte after each character.
  return report.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

StorageSalvage salvage_local_storage(const fs::path& file, std::string_view stamp) {
  StorageSalvage result;
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return result;

  Database db;
  // Read-write, as the web view opens it, so that a write-ahead log left by a hard stop is read
  // the same way; nothing is written before the copy is taken.
  const int opened = sqlite3_open_v2(file.c_str(), &db.handle, SQLITE_OPEN_READWRITE, nullptr);
  // A program that is ending (a restart) may still be closing the file.
  if (opened == SQLITE_OK) sqlite3_busy_timeout(db.handle, 3000);
  const Check state = opened == SQLITE_OK ? check_file(db.handle) : failure(opened);
  if (state == Check::sound) return result;
  if (state == Check::in_use) {
    std::fprintf(stderr, "local storage %s is in use by another process; not checked\n", file.c_str());
    return result;
  }
  if (state == Check::unreachable) {
    std::fprintf(stderr, "local storage %s could not be checked: %s; left as it is\n", file.c_str(),
                 sqlite3_errmsg(db.handle));
    return result;
  }
  result.damaged = true;

  const fs::path copy = with_suffix(file, std::string(".damaged-") + std::string(stamp));
  if (!copy_aside(file, copy) || !copy_aside(with_suffix(file, "-wal"), with_suffix(copy, "-wal"))) {
    std::fprintf(stderr, "local storage %s is damaged and could not be copied; left as it is\n", file.c_str());
    return result;
  }
  result.copy = copy;

  // Every key the index still names, then the rows from both ends of the table and, for keys
  // neither scan reached, by the index: a damaged page in the middle costs only its own entries.
  std::set<std::string> names;
  bool all_named = false;
  std::map<std::string, std::string> rows;
  bool scanned = false;
  // A file cut short claims more pages than it holds, which SQLite refuses unless the schema may
  // be written: with that allowance it reads the pages that are there. Nothing is written.
  if (opened == SQLITE_OK) sqlite3_exec(db.handle, "PRAGMA writable_schema = ON", nullptr, nullptr, nullptr);
  if (opened == SQLITE_OK) {
    Statement keys(db.handle, "SELECT key FROM ItemTable ORDER BY key");
    if (keys) {
      int rc;
      while ((rc = sqlite3_step(keys.handle)) == SQLITE_ROW) names.insert(text_column(keys.handle, 0));
      all_named = rc == SQLITE_DONE;
    }
    const bool forward = collect_rows(db.handle, "SELECT key, value FROM ItemTable ORDER BY rowid", rows);
    const bool backward = collect_rows(db.handle, "SELECT key, value FROM ItemTable ORDER BY rowid DESC", rows);
    scanned = forward && backward;
    Statement lookup(db.handle, "SELECT value FROM ItemTable WHERE key = ?");
    for (const auto& name : names) {
      if (rows.count(name) || !lookup) continue;
      sqlite3_reset(lookup.handle);
      sqlite3_bind_text(lookup.handle, 1, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
      if (sqlite3_step(lookup.handle) == SQLITE_ROW) rows.emplace(name, blob_column(lookup.handle, 0));
    }
  }
  db.close();
  for (const auto& name : names)
    if (!rows.count(name)) result.lost.push_back(name);
  result.unnamed = !all_named && !scanned;
  result.whole = rows.empty();
  result.kept = rows.size();

  const fs::path rebuilt = with_suffix(file, ".rebuilt");
  if (!write_rebuilt(rebuilt, rows, storage_damage_report(result))) {
    std::fprintf(stderr, "local storage %s is damaged and could not be rebuilt; a copy is kept at %s\n", file.c_str(),
                 copy.c_str());
    return result;
  }
  // A log or shared-memory file of the damaged database must not be replayed onto the new one.
  fs::remove(with_suffix(file, "-wal"), ec);
  fs::remove(with_suffix(file, "-shm"), ec);
  fs::rename(rebuilt, file, ec);
  if (ec) {
    std::fprintf(stderr, "local storage %s could not be replaced: %s\n", file.c_str(), ec.message().c_str());
    fs::remove(rebuilt, ec);
    return result;
  }
  std::fprintf(stderr, "local storage %s was damaged: kept %zu entries, lost %zu%s; the damaged file is kept at %s\n",
               file.c_str(), result.kept, result.lost.size(), result.unnamed ? " and more without a name" : "",
               copy.c_str());
  return result;
}

std::optional<std::string> local_storage_out_of_reach(const fs::path& folder) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() != ".localstorage") continue;
    Database db;
    int rc = sqlite3_open_v2(it->path().c_str(), &db.handle, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) {
      // Reading the schema opens the write-ahead log and its index, as the web view's first read does.
      Statement read(db.handle, "SELECT count(*) FROM sqlite_master");
      rc = read ? sqlite3_step(read.handle) : sqlite3_errcode(db.handle);
      if (rc == SQLITE_ROW) continue;
    }
    if (failure(rc) == Check::unreachable) return std::string(sqlite3_errstr(rc));
  }
  return std::nullopt;
}

std::vector<StorageSalvage> salvage_local_storage_folder(const fs::path& folder, std::string_view stamp) {
  std::vector<StorageSalvage> damaged;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() != ".localstorage") continue;
    auto salvage = salvage_local_storage(it->path(), stamp);
    if (salvage.damaged) damaged.push_back(std::move(salvage));
  }
  return damaged;
}

}  // namespace swk::desktop
