// The file operations the offline Bible installer performs, behind one small interface so a test
// can make a single step fail (the tests run as root, where permissions stop nothing).
// Every operation reports failure as an error code whose message() is the reason in the answer.
#pragma once

#include <cstddef>
#include <filesystem>
#include <system_error>

namespace swk::download {

class FileOps {
 public:
  virtual ~FileOps() = default;

  // Removes a folder with everything in it; links inside are removed, never followed.
  virtual std::error_code remove_all(const std::filesystem::path& path);
  // Creates a folder with every missing parent; an existing folder is no error.
  virtual std::error_code create_directories(const std::filesystem::path& path);
  // Opens an existing file for reading; `fd` receives the descriptor.
  virtual std::error_code open_read(const std::filesystem::path& path, int& fd);
  // Reads exactly `size` bytes; a file that ends first is an error.
  virtual std::error_code read_exact(int fd, char* buffer, std::size_t size);
  virtual void close(int fd);
  // Whether anything exists at `path`, following links.
  virtual bool exists(const std::filesystem::path& path, std::error_code& error);
  // Whether `path` itself (not what a link names) is a regular file.
  virtual bool is_regular_file_no_follow(const std::filesystem::path& path);
  // Makes `to` a second name of the file `from` (a hard link); `to` must not exist.
  virtual std::error_code link(const std::filesystem::path& from, const std::filesystem::path& to);
  // Forces a file's data, or a folder's entries, to the disk.
  virtual std::error_code sync(const std::filesystem::path& path);
  // Renames a file, replacing a file already at `to`.
  virtual std::error_code rename(const std::filesystem::path& from, const std::filesystem::path& to);
  // Deletes one file (never a folder).
  virtual std::error_code remove_file(const std::filesystem::path& path);
};

// The operations as the system performs them.
FileOps& system_file_ops();

}  // namespace swk::download
