/*
 * Turns a request path into an embedded file and a record into its plain bytes. The table owns no
 * file data, it only indexes the caller's records. A request is decoded, expanded into candidate
 * names, and each candidate goes through asset_key, so a record is found by lookup only if its
 * path is stored in that form.
 */
#include "lib/context/assets.hpp"

#include <stdexcept>

#include <brotli/decode.h>

namespace swk::context {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// A single pass, so decoded text is not decoded again: "%2541" gives "%41".
std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// "a//./b\c" gives "/a/b/c". A ".." is kept as an ordinary component, and a path with no
// components gives "/".
std::string asset_key(std::string_view path) {
  std::string key;
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t sep = path.find_first_of("/\\", pos);
    std::string_view part = path.substr(pos, sep == std::string_view::npos ? std::string_view::npos : sep - pos);
    if (!part.empty() && part != ".") {
      key += '/';
      key += part;
    }
    if (sep == std::string_view::npos) break;
    pos = sep + 1;
  }
  return key.empty() ? "/" : key;
}

// Only the last component's text after its last dot counts, compared case-sensitively: "a.b/c" has
// no extension and "x.PNG" gets the fallback.
std::string_view content_type_for(std::string_view path) {
  size_t slash = path.find_last_of('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind('.');
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  static const std::pair<std::string_view, std::string_view> kTypes[] = {
      {"html", "text/html"},        {"js", "text/javascript"},    {"mjs", "text/javascript"},
      {"css", "text/css"},          {"json", "application/json"}, {"wasm", "application/wasm"},
      {"otf", "font/otf"},          {"ttf", "font/ttf"},          {"woff", "font/woff"},
      {"woff2", "font/woff2"},      {"svg", "image/svg+xml"},     {"png", "image/png"},
      {"jpg", "image/jpeg"},        {"jpeg", "image/jpeg"},       {"gif", "image/gif"},
      {"webp", "image/webp"},       {"ico", "image/vnd.microsoft.icon"}, {"txt", "text/plain"},
      {"map", "application/json"},  {"mp3", "audio/mpeg"},
  };
  for (const auto& [e, type] : kTypes)
    if (ext == e) return type;
  return "application/octet-stream";
}

// Keys and pointers refer to the caller's array, which must outlive the table. For duplicate paths
// the first record wins.
AssetTable::AssetTable(std::span<const AssetRecord> records) : records_(records) {
  for (const AssetRecord& r : records_) by_path_.emplace(r.path, &r);
}

const AssetRecord* AssetTable::find(std::string_view key) const {
  auto it = by_path_.find(key);
  return it == by_path_.end() ? nullptr : it->second;
}

const AssetRecord* AssetTable::lookup(std::string_view request_path) const {
  // Cut before decoding, so an escaped "%3F" stays part of the name.
  request_path = request_path.substr(0, request_path.find_first_of("?#"));
  std::string path = percent_decode(request_path);
  if (path.empty())
    path = "index.html";
  else if (path.front() == '/')
    path.erase(0, 1);
  // "/" has become empty here and is answered by the third candidate, whose key is "/index.html".
  for (const std::string& candidate : {path, path + ".html", path + "/index.html", std::string("index.html")})
    if (const AssetRecord* r = find(asset_key(candidate))) return r;
  return nullptr;
}

std::string decompress(const AssetRecord& record) {
  if (record.stored) {
    // Stored bytes are returned as they are, so both sizes must agree.
    if (record.size != record.plain_size) throw std::runtime_error("damaged embedded file " + std::string(record.path));
    return std::string(record.data, record.size);
  }
  std::string out(record.plain_size, '\0');
  size_t out_size = out.size();
  auto result = BrotliDecoderDecompress(record.size, reinterpret_cast<const uint8_t*>(record.data), &out_size,
                                        reinterpret_cast<uint8_t*>(out.data()));
  // A stream that ends early can still decode successfully, so the length is compared too.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || out_size != record.plain_size)
    throw std::runtime_error("damaged embedded file " + std::string(record.path));
  return out;
}

}  // namespace swk::context
