/*
 * Keeps a registry of read-only SQLite connections, keyed by address, and runs single SELECT
 * statements on them. load checks the address, opens the file and sets its restrictions before
 * publishing the connection; select and execute look it up, lock it, then prepare, bind and step.
 * The registry's mutex_ guards the map and the held paths, while each connection's own mutex
 * covers its statements. Closing first takes connections out of the map and then waits for them
 * outside mutex_. A Hold keeps a file closed, with loads of it waiting, until it is destroyed.
 */
#include "lib/ops/sql.hpp"

#include <sqlite3.h>

#include "lib/command_error.hpp"
#include "lib/long_wait.hpp"
#include "lib/ops/path_scope.hpp"
#include "lib/ops/utf8.hpp"

namespace swk::ops {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kScheme = "sqlite:";

std::string not_loaded(const std::string& address) {
  return "database " + address + " is not loaded";
}

// A prepared statement that finalises itself.
struct Statement {
  // Finalising a null handle does nothing, so a failed or empty prepare needs no special case.
  sqlite3_stmt* handle = nullptr;
  ~Statement() { sqlite3_finalize(handle); }
};

// Functions that reach beyond the database (files, process memory) even when the library was
// built to offer them.
bool refused_function(const char* name) {
  if (!name) return true;
  const std::string_view n(name);
  return n == "load_extension" || n == "fts3_tokenizer" || n == "readfile" || n == "writefile" ||
         n == "edit";
}

// What the authoriser saw while one statement was prepared.
struct StatementCheck {
  bool selects = false;
  bool refused = false;
};

// The databases are read-only Bible texts that pages query with single SELECT statements; every
// other action (ATTACH, DETACH, PRAGMA, writes, schema changes, transactions, recursive queries,
// reads of another schema) is refused while the statement is prepared.
int authorize(void* data, int action, const char* arg1, const char* arg2, const char* schema, const char*) {
  // Points to the `check` of the connection being used, as registered in load. Denying makes the
  // prepare fail; `refused` lets prepare_select tell that apart from an ordinary SQL error.
  auto* check = static_cast<StatementCheck*>(data);
  switch (action) {
    case SQLITE_SELECT:
      check->selects = true;
      return SQLITE_OK;
    case SQLITE_READ:  // no schema named: a count(*) of a table
      if (!schema || std::string_view(schema) == "main") return SQLITE_OK;
      break;
    case SQLITE_FUNCTION:
      if (!refused_function(arg2)) return SQLITE_OK;
      break;
    default:
      break;
  }
  (void)arg1;
  check->refused = true;
  return SQLITE_DENY;
}

constexpr const char* kOnlySelect = "statement not allowed: only a single SELECT on the database is accepted";

// Prepares `query` as the one statement it must be: a plain SELECT (VACUUM, which the authoriser
// never hears of, and EXPLAIN fail here), with nothing but blanks and comments after it.
void prepare_select(sqlite3* db, StatementCheck& check, const std::string& query, Statement& statement) {
  // The notes belong to the connection and outlast a statement; without this reset, one refusal
  // would spoil later queries.
  check = {};
  const char* tail = nullptr;
  const int rc = sqlite3_prepare_v2(db, query.c_str(), static_cast<int>(query.size()), &statement.handle, &tail);
  if (rc != SQLITE_OK) throw CommandError(check.refused ? kOnlySelect : sqlite3_errmsg(db));
  if (!statement.handle) return;  // only blanks and comments
  if (!check.selects || check.refused || !sqlite3_stmt_readonly(statement.handle) ||
      sqlite3_stmt_isexplain(statement.handle))
    throw CommandError(kOnlySelect);
  // SQLite compiles only the first statement and leaves `tail` at the rest, which is compiled too,
  // to see whether it holds anything. "SELECT 1; -- done" yields no second handle and passes;
  // "SELECT 1; SELECT 2" yields one and is refused, as is a rest that does not compile.
  const char* end = query.c_str() + query.size();
  if (tail && tail < end) {
    Statement next;
    if (sqlite3_prepare_v2(db, tail, static_cast<int>(end - tail), &next.handle, nullptr) != SQLITE_OK ||
        next.handle)
      throw CommandError("statement not allowed: one statement per call");
  }
}

void bind_values(sqlite3* db, sqlite3_stmt* statement, const json& values) {
  if (values.is_null()) return;
  if (!values.is_array()) throw CommandError("values must be an array");
  // This is the highest parameter number, so a query using only ?3 has 3 slots. Too many values
  // fail; slots without a value stay NULL.
  const int slots = sqlite3_bind_parameter_count(statement);
  if (static_cast<int>(values.size()) > slots)
    throw CommandError("the statement takes " + std::to_string(slots) + " values, got " +
                       std::to_string(values.size()));
  int index = 1;
  for (const auto& value : values) {
    int rc;
    if (value.is_null()) {
      rc = sqlite3_bind_null(statement, index);
    } else if (value.is_boolean()) {
      rc = sqlite3_bind_int64(statement, index, value.get<bool>() ? 1 : 0);
    } else if (value.is_number_integer()) {
      // SQLite integers are signed 64-bit, so a larger unsigned value is bound as a double:
      // 18446744073709551615 becomes about 1.8e19. This branch must precede is_number, which is
      // also true for integers.
      rc = value.is_number_unsigned() && value.get<std::uint64_t>() > INT64_MAX
               ? sqlite3_bind_double(statement, index, value.get<double>())
               : sqlite3_bind_int64(statement, index, value.get<std::int64_t>());
    } else if (value.is_number()) {
      rc = sqlite3_bind_double(statement, index, value.get<double>());
    } else if (value.is_string()) {
      const auto& text = value.get_ref<const std::string&>();
      rc = sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()),
                             SQLITE_TRANSIENT);
    } else {  // arrays and objects travel as their JSON text
      // `text` ends with this block, before the statement is stepped, so SQLITE_TRANSIENT is
      // needed to make SQLite take its own copy.
      const std::string text = value.dump();
      rc = sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()),
                             SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK) throw CommandError(sqlite3_errmsg(db));
    ++index;
  }
}

json column_value(sqlite3_stmt* statement, int column) {
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
      return static_cast<std::int64_t>(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT:
      return sqlite3_column_double(statement, column);
    case SQLITE_TEXT: {
      // The text is fetched before its length, so that the byte count is that of the UTF-8 form.
      // SQLite's pointer is good only until the next step, hence the copy made here.
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
      return valid_utf8({text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column))});
    }
    case SQLITE_BLOB: {
      const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(statement, column));
      const int size = sqlite3_column_bytes(statement, column);
      json list = json::array();
      // Bytes become numbers: 01 ff gives [1, 255], and an empty blob gives [].
      for (int i = 0; i < size; ++i) list.push_back(bytes[i]);
      return list;
    }
    default:
      return nullptr;
  }
}

std::string text_arg(const json& args, const char* key) {
  if (!args.is_object() || !args.contains(key) || !args[key].is_string())
    throw CommandError(std::string("missing or invalid argument `") + key + "`");
  return args[key].get<std::string>();
}

json values_arg(const json& args) {
  // A null `values` is passed on and bind_values treats it as no values.
  if (!args.is_object() || !args.contains("values")) return json::array();
  return args["values"];
}

}  // namespace

// Shared between the map and the calls using it, so a connection taken out of the map lives on
// until the last such call lets go.
struct SqlRegistry::Connection {
  std::mutex mutex;       // one statement at a time per connection
  sqlite3* db = nullptr;  // null once closed
  // The resolved path. hold_closed matches on it because several addresses can name one file, such
  // as one with "/./" in it.
  fs::path path;
  StatementCheck check;   // the authoriser's notes on the statement being prepared
  // Must be set before a statement is stepped: once it has passed, the progress handler
  // interrupts.
  std::chrono::steady_clock::time_point deadline;  // of the statement running

  // Steps the statement once; a statement that outlives its deadline is interrupted and fails.
  int step(sqlite3_stmt* statement, std::chrono::milliseconds limit) {
    const int rc = sqlite3_step(statement);
    // An interrupt before the deadline goes back to the caller as an ordinary error code. The
    // deadline covers the whole statement, so all its rows share one limit.
    if (rc == SQLITE_INTERRUPT && std::chrono::steady_clock::now() >= deadline)
      throw CommandError("statement stopped: it ran longer than " + std::to_string(limit.count()) + " ms");
    return rc;
  }

  void close() {
    // Waits for the statement in progress. The null left behind tells calls already queued on this
    // mutex that the connection is gone, and makes a second close harmless.
    const auto lock = lock_announced(mutex);
    if (db) sqlite3_close_v2(db);
    db = nullptr;
  }
  ~Connection() { close(); }
};

// The folder is resolved once, like the paths later compared with it, since is_within compares
// part by part. If it cannot be resolved, the plain path is used.
SqlRegistry::SqlRegistry(const AppFolders& folders, std::chrono::milliseconds statement_limit)
    : bibles_(resolved_path(folders.data / "bibles").value_or(folders.data / "bibles")),
      statement_limit_(statement_limit) {}

SqlRegistry::~SqlRegistry() { close(std::nullopt); }

fs::path SqlRegistry::database_path(const std::string& address) const {
  if (address.rfind(kScheme, 0) != 0)
    throw CommandError("invalid database address " + address + ": expected sqlite:<path>");
  const std::string raw = address.substr(kScheme.size());
  // The path later goes to SQLite as a C string, which would end at the NUL, while the folder
  // check would have looked at the whole text.
  if (raw.find('\0') != std::string::npos) throw CommandError("invalid database address");
  const auto path = resolved_path(raw);
  if (!path) throw CommandError("invalid database address " + address + ": the path must be absolute");
  // `false` excludes the folder itself, which is no database. The path is already folded, so one
  // that climbs out with ".." is refused here.
  if (!is_within(*path, bibles_, false))
    throw CommandError("database " + address + " lies outside the offline Bible folder");
  return *path;
}

std::string SqlRegistry::load(const std::string& address) {
  const fs::path path = database_path(address);
  // Held while the file is opened, so two loads of one address cannot both open it.
  std::unique_lock lock(mutex_);
  if (held_.count(path)) {
    // An install replaces the file: this worker only waits, so the pool may lend another.
    lock.unlock();
    // Made while mutex_ is free. The wait tests its condition before sleeping, so a release that
    // falls between the two locks is not missed.
    LongWait wait;
    lock.lock();
    released_.wait(lock, [&] { return held_.count(path) == 0; });
  }
  // Looked up only after the wait, as another load may have opened the address meanwhile.
  if (connections_.count(address)) return address;

  // Opened with NOMUTEX, so SQLite does no locking of its own and each use must hold
  // Connection::mutex.
  auto connection = std::make_shared<Connection>();
  connection->path = path;
  // Read-only, and never created here: a missing file is an error, not a new empty database.
  const int rc = sqlite3_open_v2(path.c_str(), &connection->db,
                                 SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite usually returns a handle even when opening fails, and it carries the better message.
    // Connection's destructor closes it as the exception leaves.
    const std::string reason = connection->db ? sqlite3_errmsg(connection->db) : sqlite3_errstr(rc);
    throw CommandError("unable to open database " + address + ": " + reason);
  }
  sqlite3* db = connection->db;
  // These settings come before the connection enters the map, so no query can run without them.
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
  sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
  // SQLite keeps raw pointers into the Connection here and in the progress handler. They stay good
  // because the object does not move when its shared_ptr does, and its destructor closes the
  // database first.
  sqlite3_set_authorizer(db, authorize, &connection->check);
  sqlite3_busy_timeout(db, 5000);
  // Asked every few thousand instructions of the virtual machine.
  sqlite3_progress_handler(
      db, 4000,
      [](void* c) -> int { return std::chrono::steady_clock::now() >= static_cast<Connection*>(c)->deadline ? 1 : 0; },
      connection.get());
  connections_[address] = std::move(connection);
  return address;
}

// Holds mutex_ only for the lookup, so a slow statement does not block other databases. The
// connection may be closed before the caller locks it, so the caller must test `db` again.
std::shared_ptr<SqlRegistry::Connection> SqlRegistry::connection(const std::string& address) {
  std::lock_guard lock(mutex_);
  const auto found = connections_.find(address);
  if (found == connections_.end()) throw CommandError(not_loaded(address));
  return found->second;
}

json SqlRegistry::select(const std::string& address, const std::string& query, const json& values) {
  // Declared before the lock, and the statement after it: destruction runs in reverse, so the
  // statement is finalised under the mutex and the mutex outlives its lock.
  const auto connection = this->connection(address);
  const auto lock = lock_announced(connection->mutex);
  sqlite3* db = connection->db;
  if (!db) throw CommandError(not_loaded(address));  // closed while this call waited
  // Set after the lock is taken, so time spent queuing does not count against the statement.
  connection->deadline = std::chrono::steady_clock::now() + statement_limit_;

  Statement statement;
  prepare_select(db, connection->check, query, statement);
  if (!statement.handle) return json::array();  // an empty statement
  bind_values(db, statement.handle, values);

  const int columns = sqlite3_column_count(statement.handle);
  std::vector<std::string> names;
  for (int i = 0; i < columns; ++i) names.push_back(valid_utf8(sqlite3_column_name(statement.handle, i)));

  json rows = json::array();
  for (;;) {
    const int rc = connection->step(statement.handle, statement_limit_);
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) throw CommandError(sqlite3_errmsg(db));
    json row = json::object();
    // Columns sharing a name share a key and the last one wins: SELECT 1 AS a, 2 AS a gives {"a":
    // 2}.
    for (int i = 0; i < columns; ++i) row[names[i]] = column_value(statement.handle, i);
    rows.push_back(std::move(row));
  }
  return rows;
}

// Goes through the same prepare_select as select, so here too only a SELECT runs.
json SqlRegistry::execute(const std::string& address, const std::string& query, const json& values) {
  const auto connection = this->connection(address);
  const auto lock = lock_announced(connection->mutex);
  sqlite3* db = connection->db;
  if (!db) throw CommandError(not_loaded(address));
  connection->deadline = std::chrono::steady_clock::now() + statement_limit_;

  Statement statement;
  prepare_select(db, connection->check, query, statement);
  if (!statement.handle) return {{"rowsAffected", 0}, {"lastInsertId", 0}};
  bind_values(db, statement.handle, values);
  int rc;
  // Rows are dropped, but stepping goes on to the end so that an error in a later row still fails
  // the call.
  while ((rc = connection->step(statement.handle, statement_limit_)) == SQLITE_ROW) {
  }
  if (rc != SQLITE_DONE) throw CommandError(sqlite3_errmsg(db));
  return {{"rowsAffected", static_cast<std::int64_t>(sqlite3_changes64(db))},
          {"lastInsertId", static_cast<std::int64_t>(sqlite3_last_insert_rowid(db))}};
}

// With no address, closes everything. The answer is false when nothing was open under the address,
// or at all.
bool SqlRegistry::close(const std::optional<std::string>& address) {
  std::vector<std::shared_ptr<Connection>> closing;
  {
    std::lock_guard lock(mutex_);
    if (address) {
      const auto found = connections_.find(*address);
      if (found == connections_.end()) return false;
      closing.push_back(found->second);
      connections_.erase(found);
    } else {
      for (auto& [name, connection] : connections_) closing.push_back(connection);
      connections_.clear();
    }
  }
  // Done without mutex_, since waiting here with it held would stall each load and lookup.
  for (auto& connection : closing) connection->close();  // waits for a running statement
  return !closing.empty();
}

SqlRegistry::Hold SqlRegistry::hold_closed(const fs::path& database) {
  const fs::path path = resolved_path(database).value_or(database);
  std::vector<std::shared_ptr<Connection>> closing;
  {
    std::lock_guard lock(mutex_);
    // Marked as held under the same lock that removes the connections, so no load can reopen the
    // file in between. Once this method returns, the registry has no connection open on the path.
    held_.insert(path);
    for (auto it = connections_.begin(); it != connections_.end();) {
      if (it->second->path == path) {
        closing.push_back(it->second);
        // erase returns the next entry, which is why only the other branch advances.
        it = connections_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& connection : closing) connection->close();
  return Hold(this, path);
}

void SqlRegistry::release(const fs::path& database) {
  {
    std::lock_guard lock(mutex_);
    const auto found = held_.find(database);
    if (found != held_.end()) held_.erase(found);
  }
  // Loads waiting for different files share this condition variable, so all are woken and each
  // tests its own path.
  released_.notify_all();
}

SqlRegistry::Hold::Hold(Hold&& other) noexcept
    : registry_(other.registry_), database_(std::move(other.database_)) {
  // Leaves the source with nothing to release, so the path is released once, by the new owner. The
  // registry is a plain pointer and must outlive its holds.
  other.registry_ = nullptr;
}

SqlRegistry::Hold::~Hold() {
  if (registry_) registry_->release(database_);
}

std::vector<OpCommand> sql_commands(const AppFolders& folders, SqlRegistry& registry) {
  (void)folders;  // the registry already knows the one folder it may open
  // The handlers keep a reference, so the registry must outlive this table. All are marked
  // blocking, as they can wait for a lock or the disk.
  return {
      {"load", true, [&registry](const json& args) -> json {
         return registry.load(text_arg(args, "db"));
       }},
      {"select", true, [&registry](const json& args) -> json {
         return registry.select(text_arg(args, "db"), text_arg(args, "query"), values_arg(args));
       }},
      {"execute", true, [&registry](const json& args) -> json {
         return registry.execute(text_arg(args, "db"), text_arg(args, "query"), values_arg(args));
       }},
      {"close", true, [&registry](const json& args) -> json {
         std::optional<std::string> address;
         // A missing or null `db` means every database; any other value that is not text fails in
         // text_arg.
         if (args.is_object() && args.contains("db") && !args["db"].is_null())
           address = text_arg(args, "db");
         return registry.close(address);
       }},
  };
}

}  // namespace swk::ops
