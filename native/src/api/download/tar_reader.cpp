#include "api/download/tar_reader.hpp"

#include <archive.h>
#include <archive_entry.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace swk::download {

namespace {

bool is_drive(std::string_view part) {
  return part.size() == 2 && part[1] == ':' &&
         ((part[0] >= 'A' && part[0] <= 'Z') || (part[0] >= 'a' && part[0] <= 'z'));
}

// An open descriptor that closes itself.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept {
    reset(other.release());
    return *this;
  }
  ~Fd() { reset(); }
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

std::string system_reason() { return std::strerror(errno); }

std::string joined(const std::vector<std::string>& parts, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    if (i) text += '/';
    text += parts[i];
  }
  return text;
}

// Opens (creating when missing) the folder made of the first `count` parts below `root`, never
// following a link. A part that exists as anything but a folder ends the extraction.
std::optional<std::string> open_folder(int root, const std::vector<std::string>& parts,
                                       std::size_t count, Fd& out) {
  Fd current(::fcntl(root, F_DUPFD_CLOEXEC, 0));
  if (current.get() < 0) return "cannot open the destination: " + system_reason();
  for (std::size_t i = 0; i < count; ++i) {
    const char* name = parts[i].c_str();
    if (::mkdirat(current.get(), name, 0755) != 0 && errno != EEXIST)
      return "cannot create " + joined(parts, i + 1) + ": " + system_reason();
    struct stat info {};
    if (::fstatat(current.get(), name, &info, AT_SYMLINK_NOFOLLOW) != 0)
      return "cannot create " + joined(parts, i + 1) + ": " + system_reason();
    if (S_ISLNK(info.st_mode))
      return joined(parts, i + 1) + " is a link; refusing to extract through it";
    if (!S_ISDIR(info.st_mode)) return joined(parts, i + 1) + " exists and is not a folder";
    Fd next(::openat(current.get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (next.get() < 0) return "cannot open " + joined(parts, i + 1) + ": " + system_reason();
    current = std::move(next);
  }
  out = std::move(current);
  return std::nullopt;
}

std::optional<std::string> write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return system_reason();
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return std::nullopt;
}

// `budget` is what may still be written; it shrinks by every byte written.
std::optional<std::string> extract_file(archive* reader, archive_entry* entry, int root,
                                        const std::vector<std::string>& parts, std::int64_t& budget) {
  const std::string shown = joined(parts, parts.size());
  // A sparse member declares more than it carries: a few kilobytes of archive can stand for
  // gigabytes of zeros on disk.
  if (archive_entry_sparse_count(entry) > 0)
    return shown + " is a sparse file; sparse members are not accepted";
  if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > budget)
    return shown + " is larger than the archive can hold";
  Fd folder;
  if (auto failure = open_folder(root, parts, parts.size() - 1, folder)) return failure;
  const std::string& name = parts.back();

  // A file already there is replaced: unlink it first so the new one is a fresh inode (never a
  // write through an existing hard link), then create it exclusively without following links.
  if (::unlinkat(folder.get(), name.c_str(), 0) != 0 && errno != ENOENT)
    return "cannot replace " + shown + ": " + system_reason();
  Fd file(::openat(folder.get(), name.c_str(),
                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (file.get() < 0) return "cannot create " + shown + ": " + system_reason();

  std::array<char, 65536> chunk{};
  for (;;) {
    const la_ssize_t got = archive_read_data(reader, chunk.data(), chunk.size());
    if (got < 0) return archive_error_string(reader) ? archive_error_string(reader) : "read error";
    if (got == 0) break;
    budget -= got;
    if (budget < 0) return shown + " is larger than the archive can hold";
    if (auto failure = write_all(file.get(), chunk.data(), static_cast<std::size_t>(got)))
      return "cannot write " + shown + ": " + *failure;
  }
  if (archive_entry_mtime_is_set(entry)) {
    const struct timespec times[2] = {
        {archive_entry_mtime(entry), archive_entry_mtime_nsec(entry)},
        {archive_entry_mtime(entry), archive_entry_mtime_nsec(entry)}};
    ::futimens(file.get(), times);
  }
  return std::nullopt;
}

struct ReadState {
  int fd;
  std::array<char, kArchiveReadBuffer> buffer;
};

la_ssize_t read_callback(archive* reader, void* data, const void** block) {
  auto* state = static_cast<ReadState*>(data);
  for (;;) {
    const ssize_t got = ::read(state->fd, state->buffer.data(), state->buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      archive_set_error(reader, errno, "%s", std::strerror(errno));
      return -1;
    }
    *block = state->buffer.data();
    return got;
  }
}

}  // namespace

std::optional<std::vector<std::string>> member_parts(std::string_view member_path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  bool first = true;
  while (start <= member_path.size()) {
    std::size_t end = member_path.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = member_path.size();
    const std::string_view part = member_path.substr(start, end - start);
    start = end + 1;
    const bool was_first = first;
    first = false;
    if (part.empty() || part == ".") continue;
    if (was_first && is_drive(part)) continue;
    if (part == "..") return std::nullopt;
    if (part.find('\0') != std::string_view::npos) return std::nullopt;
    parts.emplace_back(part);
  }
  if (parts.empty()) return std::nullopt;
  return parts;
}

std::optional<std::string> extract_tar(int archive_fd, const std::filesystem::path& destination) {
  Fd root(::open(destination.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (root.get() < 0) return "cannot open " + destination.string() + ": " + system_reason();

  // Nothing is compressed, so the members' data together can never exceed the archive itself.
  struct stat archive_info {};
  if (::fstat(archive_fd, &archive_info) != 0) return "cannot read the archive: " + system_reason();
  std::int64_t budget = S_ISREG(archive_info.st_mode) ? archive_info.st_size : kUnsizedArchiveLimit;

  std::unique_ptr<archive, decltype(&archive_read_free)> reader(archive_read_new(),
                                                                 &archive_read_free);
  if (!reader) return "out of memory";
  // Plain tar only (ustar, GNU and pax); no decompression filter is enabled, so compressed or
  // foreign data is refused as unrecognised. An empty file reads as an empty archive.
  archive_read_support_format_tar(reader.get());
  archive_read_support_format_empty(reader.get());

  auto state = std::make_unique<ReadState>();
  state->fd = archive_fd;
  if (archive_read_open(reader.get(), state.get(), nullptr, &read_callback, nullptr) != ARCHIVE_OK)
    return archive_error_string(reader.get()) ? archive_error_string(reader.get())
                                              : "cannot read the archive";

  for (;;) {
    archive_entry* entry = nullptr;
    const int status = archive_read_next_header(reader.get(), &entry);
    if (status == ARCHIVE_EOF) break;
    if (status < ARCHIVE_WARN) {
      const char* text = archive_error_string(reader.get());
      return text ? text : "invalid tar archive";
    }
    const char* name = archive_entry_pathname(entry);
    if (!name) name = archive_entry_pathname_utf8(entry);
    const auto parts = member_parts(name ? name : "");
    if (!parts) continue;  // a ".." part or an empty path: skipped without error

    // Links of either kind, devices, pipes and sockets are skipped (their data, if any, with them).
    if (archive_entry_hardlink(entry) || archive_entry_symlink(entry)) continue;
    const auto kind = archive_entry_filetype(entry);
    if (kind == AE_IFDIR) {
      Fd folder;
      if (auto failure = open_folder(root.get(), *parts, parts->size(), folder)) return failure;
    } else if (kind == AE_IFREG) {
      if (auto failure = extract_file(reader.get(), entry, root.get(), *parts, budget)) return failure;
    }
  }
  return std::nullopt;
}

}  // namespace swk::download
