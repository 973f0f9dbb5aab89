/*
 * Carries out the installer's file steps with std::filesystem and POSIX calls, handing failures
 * back as error codes instead of throwing them. An empty code means success.
 */
#include "api/download/file_ops.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace swk::download {

namespace fs = std::filesystem;

namespace {
// Call it straight after the failed call, before another one can overwrite errno.
std::error_code last_error() { return {errno, std::system_category()}; }
}  // namespace

std::error_code FileOps::remove_all(const fs::path& path) {
  std::error_code error;
  fs::remove_all(path, error);
  return error;
}

std::error_code FileOps::create_directories(const fs::path& path) {
  std::error_code error;
  fs::create_directories(path, error);
  return error;
}

std::error_code FileOps::open_read(const fs::path& path, int& fd) {
  fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  return fd < 0 ? last_error() : std::error_code{};
}

std::error_code FileOps::read_exact(int fd, char* buffer, std::size_t size) {
  std::size_t done = 0;
  // One read may return less than asked: 16 bytes can come as 10 and then 6.
  while (done < size) {
    const ssize_t got = ::read(fd, buffer + done, size - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    // The end of the file sets no errno, so the code is made here.
    if (got == 0) return std::make_error_code(std::errc::io_error);
    done += static_cast<std::size_t>(got);
  }
  return {};
}

void FileOps::close(int fd) { ::close(fd); }

bool FileOps::exists(const fs::path& path, std::error_code& error) {
  error.clear();
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) return true;
  // A missing path or parent is a plain no; with any other failure, false means unknown, so
  // callers check the error too.
  if (errno != ENOENT && errno != ENOTDIR) error = last_error();
  return false;
}

bool FileOps::is_regular_file_no_follow(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::error_code FileOps::link(const fs::path& from, const fs::path& to) {
  return ::link(from.c_str(), to.c_str()) == 0 ? std::error_code{} : last_error();
}

std::error_code FileOps::sync(const fs::path& path) {
  // Read-only access is enough for fsync and also opens folders; a link at the path fails.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return last_error();
  std::error_code error;
  if (::fsync(fd) != 0) error = last_error();
  ::close(fd);
  return error;
}

std::error_code FileOps::rename(const fs::path& from, const fs::path& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? std::error_code{} : last_error();
}

std::error_code FileOps::remove_file(const fs::path& path) {
  struct stat info {};
  // Looks at the entry itself, so a link to a folder is unlinked like a file.
  if (::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
    return std::make_error_code(std::errc::is_a_directory);
  return ::unlink(path.c_str()) == 0 ? std::error_code{} : last_error();
}

FileOps& system_file_ops() {
  static FileOps ops;
  return ops;
}

}  // namespace swk::download
