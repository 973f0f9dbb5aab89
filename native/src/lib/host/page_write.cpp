/*
 * Recognizes requests to the write endpoint and turns their method and header values into a
 * resource id or an error text.
 */
#include "lib/host/page_write.hpp"

#include <charconv>
#include <cstring>

namespace swk::host {

bool is_write_endpoint(std::string_view uri) {
  if (!uri.starts_with(kWriteEndpoint)) return false;
  const std::string_view rest = uri.substr(kWriteEndpoint.size());
  return rest.empty() || rest.front() == '?' || rest.front() == '#';
}

std::variant<std::uint32_t, std::string> read_write_request(std::string_view method, const char* token,
                                                            const char* rid, std::string_view view_token) {
  // The token before anything else, as for a message.
  if (view_token.empty() || !token || std::string_view(token) != view_token) return std::string("not allowed");
  if (method != "POST") return std::string("invalid call");
  std::uint32_t value = 0;
  const char* end = rid ? rid + std::strlen(rid) : nullptr;
  if (!rid || rid == end) return std::string("missing or invalid argument `rid`");
  const auto [stop, error] = std::from_chars(rid, end, value);
  // The whole text must be a number that fits 32 bits: 12x stops early, -1 does not parse and
  // 4294967296 is out of range.
  if (error != std::errc() || stop != end) return std::string("missing or invalid argument `rid`");
  return value;
}

}  // namespace swk::host
