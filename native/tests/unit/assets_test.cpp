/*
 * Checks how a request path is matched to an interface file and how that file's bytes are
 * restored. Small files are compressed with Brotli into records, an AssetTable is built over them,
 * and lookups are compared by the path of the record found. The records point into buffers owned
 * by the fixture, which therefore has to outlive the tables and records taken from it. The last
 * test leaves the fixture aside and runs over the table linked into this build.
 */
#include <gtest/gtest.h>

#include <brotli/encode.h>

#include <string>
#include <vector>

#include "lib/context/assets.hpp"
#include "lib/context/embedded.hpp"

using swk::context::AssetRecord;
using swk::context::AssetTable;

namespace {

// `size` goes in as the capacity of `out` and comes back as the number of bytes written, hence the
// resize afterwards. EXPECT is used because gtest's ASSERT macros need a function that returns
// void.
std::string compress(const std::string& plain) {
  size_t size = BrotliEncoderMaxCompressedSize(plain.size()) + 16;
  std::string out(size, '\0');
  EXPECT_TRUE(BrotliEncoderCompress(5, 22, BROTLI_MODE_GENERIC, plain.size(),
                                    reinterpret_cast<const uint8_t*>(plain.data()), &size,
                                    reinterpret_cast<uint8_t*>(out.data())));
  out.resize(size);
  return out;
}

// The records hold raw pointers into `packed`. A copied Fixture would carry records that still
// point into the original's strings.
struct Fixture {
  std::vector<std::string> packed;
  std::vector<AssetRecord> records;
  Fixture(std::initializer_list<std::pair<const char*, std::string>> files) {
    // Reserving first keeps the strings in place. A reallocation would move them, and a short
    // string keeps its bytes inside the object, so earlier records would be left dangling.
    packed.reserve(files.size());
    for (const auto& [path, plain] : files) {
      packed.push_back(compress(plain));
      records.push_back({path, packed.back().data(), packed.back().size(), plain.size()});
    }
  }
};

// Built on first use and kept until the process ends, so its records stay valid for all tests.
// MissingIndexIsNotFound takes "/tray.html" by its position, second in the list.
const Fixture& site() {
  static const Fixture f{{"/index.html", "<main>"},
                         {"/tray.html", "<tray>"},
                         {"/assets/app-1.css", "body{}"},
                         {"/assets/app-1.js", "export{}"},
                         {"/docs/index.html", "<docs>"},
                         {"/a b.txt", "spaced"}};
  return f;
}

std::string answer(const AssetTable& table, std::string_view request) {
  const AssetRecord* r = table.lookup(request);
  return r ? std::string(r->path) : "(none)";
}

}  // namespace

// Requests without a match of their own end at "/index.html", even one with a file extension such
// as "/dist/styles.css". "/tray?tab=audio" loses its query, has no record as "/tray", and is found
// as "/tray.html". "/docs" finds the index of its folder instead. The cut-off escape in "/a%2"
// matches no file and is no error.
TEST(AssetLookup, FollowsTheFallbackChain) {
  AssetTable table(site().records);
  const std::pair<const char*, const char*> cases[] = {
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/index.html", "/index.html"},
      {"/tray", "/tray.html"},
      {"/tray?tab=audio", "/tray.html"},
      {"/tray#x", "/tray.html"},
      {"/library", "/index.html"},
      {"/bible/john/3/16", "/index.html"},
      {"/dist/styles.css", "/index.html"},
      {"/docs", "/docs/index.html"},
      {"/docs/", "/docs/index.html"},
      {"/assets/app-1.css", "/assets/app-1.css"},
      {"\\assets\\app-1.css", "/assets/app-1.css"},
      {"//assets//./app-1.css", "/assets/app-1.css"},
      {"/assets%2Fapp-1.css", "/assets/app-1.css"},
      {"/%61ssets/app-1.js", "/assets/app-1.js"},
      {"/a%20b.txt", "/a b.txt"},
      {"/a%2", "/index.html"},
      {"/assets/app-1.css%3Fv=2", "/index.html"},  // an escaped "?" is part of the name
      {"/assets/../index.html", "/index.html"},
  };
  for (const auto& [request, expected] : cases) EXPECT_EQ(answer(table, request), expected) << request;
}

// The range from begin + 1 to begin + 2 holds the tray record alone. The ".html" step still works
// without an index, while requests that would end at the index get a null record.
TEST(AssetLookup, MissingIndexIsNotFound) {
  std::vector<AssetRecord> only_tray(site().records.begin() + 1, site().records.begin() + 2);
  AssetTable table(only_tray);
  EXPECT_EQ(answer(table, "/tray"), "/tray.html");
  EXPECT_EQ(answer(table, "/"), "(none)");
  EXPECT_EQ(answer(table, "/library"), "(none)");
}

TEST(AssetLookup, ContentTypesByExtension) {
  EXPECT_EQ(swk::context::content_type_for("/index.html"), "text/html");
  EXPECT_EQ(swk::context::content_type_for("/assets/x-1.js"), "text/javascript");
  EXPECT_EQ(swk::context::content_type_for("/assets/x.css"), "text/css");
  EXPECT_EQ(swk::context::content_type_for("/assets/lato.otf"), "font/otf");
  EXPECT_EQ(swk::context::content_type_for("/assets/pdfium.wasm"), "application/wasm");
  // The dot belongs to the folder name, so this path has no extension and gets the general binary
  // type.
  EXPECT_EQ(swk::context::content_type_for("/assets.d/noext"), "application/octet-stream");
}

TEST(AssetLookup, DecompressesToTheExactBytesAndRefusesDamage) {
  AssetTable table(site().records);
  EXPECT_EQ(swk::context::decompress(*table.lookup("/assets/app-1.css")), "body{}");
  AssetRecord damaged = *table.lookup("/tray.html");
  // Halving the packed length cuts the Brotli stream short. The change is made on a copy, so the
  // shared fixture stays intact.
  damaged.size /= 2;
  EXPECT_THROW(swk::context::decompress(damaged), std::runtime_error);

  // Plain bytes served as they are (the end-to-end host's folder), their length still checked.
  const AssetRecord stored{"/a.txt", "plain", 5, 5, true};
  EXPECT_EQ(swk::context::decompress(stored), "plain");
  AssetRecord cut = stored;
  // The record now promises 7 bytes while 5 are stored.
  cut.plain_size = 7;
  EXPECT_THROW(swk::context::decompress(cut), std::runtime_error);
}

TEST(EmbeddedFiles, EveryFileOfThisBuildDecompressesAndTheIndexIsThere) {
  AssetTable table(swk::embedded::assets());
  ASSERT_NE(table.find("/index.html"), nullptr);
  ASSERT_NE(table.find("/tray.html"), nullptr);
  // Lengths are compared, not contents; a record that cannot be decompressed throws and fails the
  // test as well.
  for (const AssetRecord& r : table.records())
    EXPECT_EQ(swk::context::decompress(r).size(), r.plain_size) << r.path;
}
