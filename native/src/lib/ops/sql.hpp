// The host's SQL operations: SQLite connections named by the address "sqlite:<absolute path>",
// one per address for the whole process, so every window that loads an address shares it.
//
// Only database files below <data>/bibles/ can be opened (after normalising the path and
// resolving links), read-only, and a missing file is not created. A statement must be a single
// SELECT that reads the opened database: ATTACH, DETACH, VACUUM, PRAGMA, writes, schema and
// transaction statements, extension loading and a second statement after the first are refused
// before anything runs. While an install swaps a database file,
// every connection to it is closed and no new one opens; afterwards the address stays closed:
// a select on it fails with "database <address> is not loaded" until a load opens it again.
// A statement runs for a limited time: the five statements of the interface answer in
// milliseconds, and a runaway one would hold its connection, and every window's next query on
// that Bible, for as long as it ran.
#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "lib/folders.hpp"
#include "lib/ops/op.hpp"

namespace swk::ops {

inline constexpr std::chrono::milliseconds kStatementTimeLimit{5000};

class SqlRegistry {
 public:
  explicit SqlRegistry(const AppFolders& folders, std::chrono::milliseconds statement_limit = kStatementTimeLimit);
  ~SqlRegistry();
  SqlRegistry(const SqlRegistry&) = delete;
  SqlRegistry& operator=(const SqlRegistry&) = delete;

  // Opens the database of `address` unless it is open already; answers the address.
  std::string load(const std::string& address);
  // Runs one statement with its "?" values; answers the rows as objects keyed by column name
  // (text, number, null; a blob as an array of byte values).
  json select(const std::string& address, const std::string& query, const json& values);
  // Runs one statement under the same rule as select; answers {rowsAffected, lastInsertId}.
  json execute(const std::string& address, const std::string& query, const json& values);
  // Closes one address, or every connection without one; answers whether anything was open.
  bool close(const std::optional<std::string>& address);

  // While the returned hold lives, every connection to `database` is closed (after its running
  // statement ends) and loads of it wait. Used around replacing the file on disk.
  class Hold {
   public:
    Hold(Hold&& other) noexcept;
    Hold& operator=(Hold&&) = delete;
    ~Hold();

   private:
    friend class SqlRegistry;
    Hold(SqlRegistry* registry, std::filesystem::path database)
        : registry_(registry), database_(std::move(database)) {}
    SqlRegistry* registry_;
    std::filesystem::path database_;
  };
  Hold hold_closed(const std::filesystem::path& database);

 private:
  struct Connection;
  std::filesystem::path database_path(const std::string& address) const;
  std::shared_ptr<Connection> connection(const std::string& address);
  void release(const std::filesystem::path& database);

  std::filesystem::path bibles_;
  std::chrono::milliseconds statement_limit_;
  std::mutex mutex_;
  std::condition_variable released_;
  std::map<std::string, std::shared_ptr<Connection>> connections_;
  std::multiset<std::filesystem::path> held_;
};

// Commands of the module "sql": load {db}, select {db, query, values}, execute {db, query,
// values}, close {db?}.
std::vector<OpCommand> sql_commands(const AppFolders& folders, SqlRegistry& registry);

}  // namespace swk::ops
