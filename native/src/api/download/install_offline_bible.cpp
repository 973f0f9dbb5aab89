#include "api/download/install_offline_bible.hpp"

#include <array>
#include <cstring>

#include "api/download/tar_reader.hpp"

namespace swk::download {

namespace fs = std::filesystem;

namespace {

constexpr char kSqliteHeader[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                    'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};

// Whether the staged file is a real SQLite database file: a regular file (a link or a folder is
// not) whose first 16 bytes are the SQLite header.
bool has_sqlite_header(const fs::path& staged, FileOps& ops) {
  if (!ops.is_regular_file_no_follow(staged)) return false;
  int fd = -1;
  if (ops.open_read(staged, fd)) return false;
  std::array<char, 16> head{};
  const std::error_code read_error = ops.read_exact(fd, head.data(), head.size());
  ops.close(fd);
  return !read_error && std::memcmp(head.data(), kSqliteHeader, head.size()) == 0;
}

// File systems without hard links (FAT and the like) answer these.
bool links_unsupported(const std::error_code& error) {
  return error == std::errc::operation_not_permitted || error == std::errc::operation_not_supported ||
         error == std::errc::cross_device_link || error == std::errc::too_many_links ||
         error == std::errc::function_not_supported;
}

}  // namespace

InstallResult install_offline_bible(const fs::path& archive, const fs::path& bibles,
                                    const std::string& language, FileOps& ops) {
  const std::string database_name = language + ".sqlite";
  const fs::path staging = bibles / (".staging-" + language);
  const fs::path staged = staging / database_name;
  const fs::path installed = bibles / database_name;
  const fs::path backup = bibles / (database_name + ".bak");

  // A staging folder left by an interrupted install goes first.
  ops.remove_all(staging);
  if (const auto error = ops.create_directories(staging))
    return {false, "Failed to create " + staging.string() + ": " + error.message()};

  // From here on every exit removes the staging folder before it answers.
  const auto finish = [&](InstallResult result) {
    ops.remove_all(staging);
    return result;
  };

  int fd = -1;
  if (const auto error = ops.open_read(archive, fd))
    return finish({false, "Failed to open file " + archive.string() + ": " + error.message()});
  const auto unpack_failure = extract_tar(fd, staging);
  ops.close(fd);
  if (unpack_failure) return finish({false, "Failed to unpack archive: " + *unpack_failure});

  if (!has_sqlite_header(staged, ops))
    return finish({false, "Archive does not contain a valid " + database_name});

  // The new file and its name reach the disk before it can replace anything, so a crash after the
  // swap never finds a database whose data was still only in memory.
  if (auto error = ops.sync(staged); error || (error = ops.sync(staging)))
    return finish({false, "Failed to install " + database_name + ": " + error.message()});

  // The old database keeps its name until the new one takes it: the backup is a second name of the
  // same file, so a kill at any moment leaves a complete database in place. Where the file system
  // has no hard links the old file is moved aside instead, and a start after a kill moves it back.
  std::error_code exists_error;
  enum class Backup { none, linked, moved } backup_kind = Backup::none;
  if (ops.exists(installed, exists_error)) {
    ops.remove_file(backup);
    std::error_code error = ops.link(installed, backup);
    if (!error) {
      backup_kind = Backup::linked;
    } else if (links_unsupported(error)) {
      error = ops.rename(installed, backup);
      if (!error) backup_kind = Backup::moved;
    }
    if (error) return finish({false, "Failed to back up " + database_name + ": " + error.message()});
    ops.sync(bibles);
  }

  // The companions belong to the old database; a new database must never meet them.
  ops.remove_file(bibles / (database_name + "-wal"));
  ops.remove_file(bibles / (database_name + "-shm"));

  if (const auto error = ops.rename(staged, installed)) {
    if (backup_kind == Backup::moved) ops.rename(backup, installed);
    else if (backup_kind == Backup::linked) ops.remove_file(backup);
    return finish({false, "Failed to install " + database_name + ": " + error.message()});
  }
  ops.sync(bibles);
  ops.remove_file(backup);
  return finish({true, "Installed " + installed.string()});
}

}  // namespace swk::download
