/*
 * Carries out file commands for the interface. A path argument first passes through Resolver,
 * which yields link-resolved forms or throws; the command then acts on one of them. Opening puts
 * the descriptor into a process-wide table and returns a number, and later writes and the close
 * find the file by that number without looking at a path again. The table has one mutex for its
 * map and one in each file for writing, so a slow write does not block access to other files.
 */
#include "lib/ops/fs.hpp"

#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

#include "lib/command_error.hpp"
#include "lib/ops/path_scope.hpp"

namespace swk::ops {

namespace fs = std::filesystem;

namespace {

// Files opened by the interface, by resource id, shared by every window.
class FileTable {
 public:
  struct File {
    std::mutex mutex;  // one write at a time, so chunks land in order
    int fd;
    // Takes ownership of the descriptor; the last shared_ptr to go closes it.
    explicit File(int fd) : fd(fd) {}
    ~File() { ::close(fd); }
  };

  static FileTable& shared() {
    static FileTable table;
    return table;
  }
  std::uint32_t add(int fd) {
    std::lock_guard lock(mutex_);
    // Ids count up from 1 and closing does not give them back, so short of the counter wrapping, a
    // stale id fails its lookup instead of reaching a newer file.
    const std::uint32_t rid = next_++;
    files_[rid] = std::make_shared<File>(fd);
    return rid;
  }
  // The returned pointer shares ownership, so the descriptor stays open for a running write even
  // if close takes the id out of the table meanwhile.
  std::shared_ptr<File> get(std::uint32_t rid) {
    std::lock_guard lock(mutex_);
    const auto found = files_.find(rid);
    if (found == files_.end()) throw CommandError("invalid resource id " + std::to_string(rid));
    return found->second;
  }
  void close(std::uint32_t rid) {
    std::shared_ptr<File> file;  // closed once no write holds it any more
    // Declared after `file`, so the lock is released first and the descriptor is closed without
    // holding up the table.
    std::lock_guard lock(mutex_);
    const auto found = files_.find(rid);
    if (found == files_.end()) throw CommandError("invalid resource id " + std::to_string(rid));
    file = std::move(found->second);
    files_.erase(found);
  }

 private:
  std::mutex mutex_;
  std::uint32_t next_ = 1;
  std::map<std::uint32_t, std::shared_ptr<File>> files_;
};

std::string system_reason() { return std::strerror(errno); }

// A missing key and null both give the fallback; a text such as "true" is refused, not converted.
bool flag(const json& args, const char* key, bool fallback = false) {
  if (!args.contains(key) || args[key].is_null()) return fallback;
  if (!args[key].is_boolean()) throw CommandError(std::string("argument `") + key + "` must be a boolean");
  return args[key].get<bool>();
}

// Accepts unsigned integers only: -1, 1.5 and the text "1" are all refused.
std::uint32_t rid_arg(const json& args) {
  if (!args.is_object() || !args.contains("rid") || !args["rid"].is_number_unsigned())
    throw CommandError("missing or invalid argument `rid`");
  return args["rid"].get<std::uint32_t>();
}

// For a link /d/app/l that points to /d/app/t, `resolved` is /d/app/t and `entry` is /d/app/l.
struct Target {
  fs::path resolved;  // links resolved everywhere: what reading and writing act on
  fs::path entry;     // the last part unresolved: what removal acts on (a link, not its target)
};

class Resolver {
 public:
  // The roots are resolved like the requested paths, so an application folder reached through a
  // link still matches. A folder that cannot be resolved is left out, and it then admits no path.
  Resolver(const AppFolders& folders, PathGuard guard) : guard_(std::move(guard)), folders_(folders) {
    for (const auto& folder : {folders.config, folders.data, folders.local_data, folders.cache, folders.log})
      if (auto root = resolved_path(folder)) roots_.push_back(*root);
  }

  Target operator()(std::string_view command, const json& args) const {
    if (!args.is_object() || !args.contains("path") || !args["path"].is_string())
      throw CommandError("missing or invalid argument `path`");
    const std::string raw = args["path"].get<std::string>();
    // The system calls end a path at its first NUL, so the path checked and the path opened would
    // differ.
    if (raw.find('\0') != std::string::npos) throw CommandError("forbidden path: the path holds a NUL");
    fs::path path(raw);
    if (args.contains("baseDir") && !args["baseDir"].is_null()) {
      if (!args["baseDir"].is_string()) throw CommandError("argument `baseDir` must be a folder name");
      const auto base = folders_.by_name(args["baseDir"].get<std::string>());
      if (!base) throw CommandError("unknown base directory " + args["baseDir"].get<std::string>());
      // An absolute path ignores the base folder, though an unknown folder name has already been
      // refused above.
      if (path.is_relative()) path = *base / path;
    }
    if (!path.is_absolute()) throw CommandError("forbidden path: " + raw);
    // Folds "." and ".." by text before links are looked up: "../x" under /d/app becomes /d/x, and
    // the checks below judge that path.
    const fs::path lexical = path.lexically_normal();
    const auto resolved = resolved_path(lexical);
    // A path with a trailing slash has no last part, so it stands as its own parent and `entry`
    // becomes the resolved folder itself.
    const auto parent = resolved_path(lexical.has_filename() ? lexical.parent_path() : lexical);
    if (!resolved || !parent) throw CommandError("forbidden path: " + raw);
    const fs::path entry = lexical.has_filename() ? *parent / lexical.filename() : *parent;
    // Both forms must pass: a link inside the folders that leads outside fails on `resolved`, and
    // a link outside that leads in fails on `entry`.
    if (!allowed(command, *resolved) || !allowed(command, entry))
      throw CommandError("forbidden path: " + lexical.string());
    return {*resolved, entry};
  }

 private:
  bool allowed(std::string_view command, const fs::path& path) const {
    bool inside = false;
    for (const auto& root : roots_) inside = inside || is_within(path, root);
    // The guard is asked only about paths inside a root, and an empty guard refuses them all.
    return inside && guard_ && guard_(command, path);
  }

  PathGuard guard_;
  AppFolders folders_;
  std::vector<fs::path> roots_;
};

}  // namespace

// Collects six bits per character and emits a byte whenever eight are there. "TWE=" loses its
// padding; T and W give 12 bits, of which the top 8 are 77 ("M"), and the 4 left with the 6 of E
// give 97 ("a"). The last 2 bits are dropped.
std::optional<std::string> decode_base64(std::string_view text) {
  // One table lookup per character: archives of megabytes pass through here chunk by chunk.
  static constexpr auto table = [] {
    std::array<std::int8_t, 256> t{};
    t.fill(-1);
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < alphabet.size(); ++i) t[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
    return t;
  }();
  while (!text.empty() && text.back() == '=') text.remove_suffix(1);
  // Two leftover characters carry one byte and three carry two, but a single one has only 6 bits
  // and cannot form a byte.
  if (text.size() % 4 == 1) return std::nullopt;
  std::string out;
  out.reserve(text.size() * 3 / 4);
  std::uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    const int value = table[static_cast<unsigned char>(c)];
    if (value < 0) return std::nullopt;
    // Bits already emitted are shifted out at the top; at most 12 are pending at once, so the
    // 32-bit value never loses one that is still needed.
    bits = (bits << 6) | static_cast<std::uint32_t>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<char>((bits >> count) & 0xFF));
    }
  }
  return out;
}

std::vector<OpCommand> fs_commands(const AppFolders& folders, PathGuard guard) {
  // One resolver serves the four commands that take a path; the shared pointer keeps it alive as
  // long as any of them exists.
  auto resolve = std::make_shared<Resolver>(folders, std::move(guard));
  return {
      {"exists", true, [resolve](const json& args) -> json {
         std::error_code error;
         // A failed lookup, such as one without permission, reads as false instead of throwing.
         return fs::exists((*resolve)("exists", args).resolved, error);
       }},
      {"mkdir", true, [resolve](const json& args) -> json {
         const fs::path path = (*resolve)("mkdir", args).resolved;
         std::error_code error;
         if (flag(args, "recursive")) fs::create_directories(path, error);
         else if (!fs::create_directory(path, error) && !error) error = std::make_error_code(std::errc::file_exists);
         if (error)
           throw CommandError("failed to create directory at path " + path.string() + ": " + error.message());
         return nullptr;
       }},
      {"open", true, [resolve](const json& args) -> json {
         const fs::path path = (*resolve)("open", args).resolved;
         const bool write = flag(args, "write"), append = flag(args, "append");
         const bool truncate = flag(args, "truncate"), create = flag(args, "create");
         const bool create_new = flag(args, "createNew");
         // Reading is the default only when neither write nor append is asked for.
         const bool read = flag(args, "read", !write && !append);
         // The path is already resolved, so a link found at its last part appeared after the
         // check; O_NOFOLLOW makes the open fail then.
         int flags = O_CLOEXEC | O_NOFOLLOW;
         const bool writes = write || append;
         // Append alone is enough for write access: append with create gives O_WRONLY, O_APPEND
         // and O_CREAT, and an explicit read turns O_WRONLY into O_RDWR.
         flags |= read && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY;
         if (append) flags |= O_APPEND;
         if (truncate) flags |= O_TRUNC;
         if (create || create_new) flags |= O_CREAT;
         if (create_new) flags |= O_EXCL;
         // Refused before the open, because O_CREAT would leave an empty file behind and POSIX
         // does not define O_TRUNC together with O_RDONLY.
         if ((truncate || create || create_new) && !writes)
           throw CommandError("failed to open file at path " + path.string() + ": creating or truncating needs write or append");
         const int fd = ::open(path.c_str(), flags, 0644);
         if (fd < 0) throw CommandError("failed to open file at path " + path.string() + ": " + system_reason());
         return FileTable::shared().add(fd);
       }},
      {"write", true, [](const json& args) -> json {
         const auto file = FileTable::shared().get(rid_arg(args));
         // Bytes arrive as they are through the page scheme's write endpoint; a page message
         // carries them as base64 text.
         std::optional<std::string> decoded;
         // Only a view: it points into `args` or into `decoded`, and both outlive the write loop.
         std::string_view bytes;
         if (args.contains("data") && args["data"].is_binary()) {
           const auto& binary = args["data"].get_binary();
           bytes = {reinterpret_cast<const char*>(binary.data()), binary.size()};
         } else {
           if (!args.contains("data") || !args["data"].is_string())
             throw CommandError("missing or invalid argument `data`: base64 text expected");
           decoded = decode_base64(args["data"].get_ref<const std::string&>());
           if (!decoded) throw CommandError("argument `data` is not valid base64");
           bytes = *decoded;
         }
         std::lock_guard lock(file->mutex);
         std::size_t done = 0;
         while (done < bytes.size()) {
           // write may take less than it was given: if 4096 of 10000 bytes go through, the next
           // turn offers the other 5904. An error partway leaves the earlier bytes in the file.
           const ssize_t written = ::write(file->fd, bytes.data() + done, bytes.size() - done);
           if (written < 0 && errno == EINTR) continue;
           if (written < 0) throw CommandError("failed to write to file: " + system_reason());
           done += static_cast<std::size_t>(written);
         }
         return done;
       }},
      {"remove", true, [resolve](const json& args) -> json {
         const fs::path path = (*resolve)("remove", args).entry;
         std::error_code error;
         if (flag(args, "recursive")) {
           // remove_all reports no error for a missing path, so existence is checked first.
           // symlink_status does not follow links, so a link with no target can still be removed.
           if (!fs::exists(fs::symlink_status(path))) error = std::make_error_code(std::errc::no_such_file_or_directory);
           else fs::remove_all(path, error);
         } else if (!fs::remove(path, error) && !error) {
           // remove returned false without an error, which means that nothing was there. A folder
           // that is not empty does set an error.
           error = std::make_error_code(std::errc::no_such_file_or_directory);
         }
         if (error) throw CommandError("failed to remove path " + path.string() + ": " + error.message());
         return nullptr;
       }},
  };
}

std::vector<OpCommand> resources_commands() {
  return {{"close", false, [](const json& args) -> json {
             // A second close of the same id throws, since the first took it out of the table.
             FileTable::shared().close(rid_arg(args));
             return nullptr;
           }}};
}

}  // namespace swk::ops
