// The interface files compressed into the executable, and how a page request finds one.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace swk::context {

struct AssetRecord {
  std::string_view path;  // "/index.html"
  const char* data;       // one brotli stream, or the plain bytes when `stored`
  size_t size;            // bytes at `data`
  size_t plain_size;
  bool stored = false;
};

// Percent escapes decoded; a "%" not followed by two hex digits is kept as it is.
std::string percent_decode(std::string_view text);

// The table key of a path: its components (either slash separates; empty and "." components
// dropped) joined with "/" after a leading "/".
std::string asset_key(std::string_view path);

// "text/css" for "/assets/x.css" and so on; "application/octet-stream" for unknown extensions.
std::string_view content_type_for(std::string_view path);

class AssetTable {
 public:
  explicit AssetTable(std::span<const AssetRecord> records);

  // Exact match of a table key.
  const AssetRecord* find(std::string_view key) const;

  // The record answering a request path (query and fragment are cut off first): the path itself,
  // then with ".html", then with "/index.html", then "index.html"; none when even that is missing.
  const AssetRecord* lookup(std::string_view request_path) const;

  std::span<const AssetRecord> records() const { return records_; }

 private:
  std::span<const AssetRecord> records_;
  std::unordered_map<std::string_view, const AssetRecord*> by_path_;
};

// The plain bytes of a record; throws std::runtime_error when the stream is damaged.
std::string decompress(const AssetRecord& record);

}  // namespace swk::context
