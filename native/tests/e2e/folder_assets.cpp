// The interface files of the end-to-end host that serves a folder: in place of the table compiled
// into the shipped executable, every file under the folder named by SWK_E2E_PAGES is mapped at
// start and served as it is, so a test can run the real host against an interface it built itself
// (a local build pointed at its own stand-in service). Nothing is read or compressed before a page
// asks for it: the start of this host stays that of the shipped one (the benchmarks measure it).
// Linked only into that test executable.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "lib/context/embedded.hpp"

namespace swk::embedded {
namespace {

namespace fs = std::filesystem;

struct Mapped {
  std::string key;
  const char* data;
  size_t size;
};

Mapped map_file(const fs::path& path, std::string key) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot read " + path.string());
  const auto size = static_cast<size_t>(::lseek(fd, 0, SEEK_END));
  void* data = size ? ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0) : nullptr;
  ::close(fd);
  if (data == MAP_FAILED) throw std::runtime_error("cannot map " + path.string());
  return {std::move(key), data ? static_cast<const char*>(data) : "", size};
}

}  // namespace

std::span<const context::AssetRecord> assets() {
  // Built once and kept for the process's life: the records point into `mapped`.
  static std::vector<Mapped> mapped;
  static std::vector<context::AssetRecord> records;
  if (!records.empty()) return records;

  const char* folder = std::getenv("SWK_E2E_PAGES");
  if (!folder || !*folder) throw std::runtime_error("SWK_E2E_PAGES names no interface folder");
  const fs::path root(folder);
  if (!fs::is_regular_file(root / "index.html"))
    throw std::runtime_error("no index.html in " + root.string());
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    mapped.push_back(map_file(entry.path(), context::asset_key(fs::relative(entry.path(), root).generic_string())));
  }
  records.reserve(mapped.size());
  for (const auto& m : mapped) records.push_back({m.key, m.data, m.size, m.size, true});
  return records;
}

}  // namespace swk::embedded
