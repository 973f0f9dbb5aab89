// The interface files of the end-to-end host that serves a folder: in place of the table compiled
// into the shipped executable, every file under the folder named by SWK_E2E_PAGES is read and
// compressed once at start, so a test can run the real host against an interface it built itself
// (a local build pointed at its own stand-in service). Linked only into that test executable.
#include <brotli/encode.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "lib/context/embedded.hpp"

namespace swk::embedded {
namespace {

namespace fs = std::filesystem;

struct Owned {
  std::string key;
  std::string data;
  size_t plain_size;
};

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A fast setting: the files are made and read once per run, and only the stream format matters.
std::string compress(const std::string& plain) {
  size_t size = BrotliEncoderMaxCompressedSize(plain.size());
  if (size == 0) size = plain.size() + 1024;
  std::string out(size, '\0');
  if (!BrotliEncoderCompress(2, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, plain.size(),
                             reinterpret_cast<const uint8_t*>(plain.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data())))
    throw std::runtime_error("brotli compression failed");
  out.resize(size);
  return out;
}

}  // namespace

std::span<const context::AssetRecord> assets() {
  // Built once and kept for the process's life: the records point into `owned`.
  static std::vector<Owned> owned;
  static std::vector<context::AssetRecord> records;
  if (!records.empty()) return records;

  const char* folder = std::getenv("SWK_E2E_PAGES");
  if (!folder || !*folder) throw std::runtime_error("SWK_E2E_PAGES names no interface folder");
  const fs::path root(folder);
  if (!fs::is_regular_file(root / "index.html"))
    throw std::runtime_error("no index.html in " + root.string());
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const std::string plain = read_file(entry.path());
    owned.push_back({context::asset_key(fs::relative(entry.path(), root).generic_string()), compress(plain),
                     plain.size()});
  }
  records.reserve(owned.size());
  for (const auto& o : owned) records.push_back({o.key, o.data.data(), o.data.size(), o.plain_size});
  return records;
}

}  // namespace swk::embedded
