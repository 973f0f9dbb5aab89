/*
 * Reads whole files and replaces them through a temporary file and a rename. Both readers share
 * one path, and the lenient one merely turns the strict one's exceptions into none. The writer
 * runs in fixed order: resolve a link, make the folder, choose the mode, fill and flush the
 * temporary file, rename it.
 */
#include "lib/desktop/file_io.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "lib/command_error.hpp"

namespace swk::desktop {
namespace fs = std::filesystem;
namespace {

// Takes the error number as an argument because cleanup such as unlink may overwrite errno before
// the message is built.
[[noreturn]] void fail(const fs::path& path, int error) {
  throw CommandError("Failed to write " + path.string() + ": " + std::strerror(error));
}

// One write may accept only part of the data, so the loop goes on with the rest; on failure errno
// is left for the caller.
bool write_all(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    content.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

std::optional<std::string> try_read_file(const fs::path& path) {
  try {
    return read_existing_file(path);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<std::string> read_existing_file(const fs::path& path) {
  std::error_code ec;
  if (!fs::exists(path, ec)) {
    if (ec && ec != std::errc::no_such_file_or_directory)
      throw CommandError("Failed to read " + path.string() + ": " + ec.message());
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) throw CommandError("Failed to read " + path.string() + ": " + std::strerror(errno));
  std::ostringstream out;
  out << in.rdbuf();
  if (in.bad()) throw CommandError("Failed to read " + path.string() + ": read error");
  return std::move(out).str();
}

void write_file_atomically(const fs::path& requested, std::string_view content, mode_t new_file_mode) {
  fs::path path = requested;
  std::error_code ec;
  // A rename over the link would replace the link itself, so the target's path is used from here
  // on.
  if (fs::is_symlink(requested, ec)) {
    const fs::path target = fs::weakly_canonical(requested, ec);
    if (!ec) path = target;
  }
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  fs::create_directories(folder, ec);
  if (ec) throw CommandError("Failed to create folder " + folder.string() + ": " + ec.message());

  mode_t mode = new_file_mode;
  struct stat existing {};
  if (::stat(path.c_str(), &existing) == 0) mode = existing.st_mode & 07777;

  // The temporary file sits in the target's folder because rename cannot cross filesystems.
  std::string temp = (folder / ("." + path.filename().string() + ".tmp-XXXXXX")).string();
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) fail(path, errno);
  int error = 0;
  // mkstemp creates the file with mode 0600, hence the fchmod. The flush comes before the rename
  // so that the new name cannot reach the disk ahead of its content.
  if (!write_all(fd, content) || ::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temp.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temp.c_str());
    fail(path, error);
  }
  // Make the rename itself durable; a failure here leaves a correct file, so it is not reported.
  if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

}  // namespace swk::desktop
