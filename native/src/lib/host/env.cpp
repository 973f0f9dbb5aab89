/*
 * Sets chosen environment variables again to their own values at start-up, skipping those that are
 * unset or not valid UTF-8, which a strict decoder here decides.
 */
#include "lib/host/env.hpp"

#include <cstdlib>
#include <string_view>

namespace swk::host {

bool is_valid_utf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t extra;
    unsigned min;
    unsigned cp;
    if (c < 0x80) { ++i; continue; }
    else if ((c & 0xE0) == 0xC0) { extra = 1; min = 0x80; cp = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { extra = 2; min = 0x800; cp = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { extra = 3; min = 0x10000; cp = c & 0x07; }
    else return false;
    if (i + extra >= text.size()) return false;
    for (size_t k = 1; k <= extra; ++k) {
      unsigned char d = static_cast<unsigned char>(text[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    // Refuses overlong forms, surrogates and values past the Unicode range: the bytes C0 80 decode
    // to 0, below the minimum of 0x80 for two bytes.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

bool refresh_env_vars(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    const char* value = std::getenv(name.c_str());
    if (!value || !is_valid_utf8(value)) continue;
    // setenv may replace the storage getenv points into, so the value is copied first.
    std::string copy(value);
    setenv(name.c_str(), copy.c_str(), 1);
  }
  return true;
}

bool refresh_path_env() { return refresh_env_vars({"PATH"}); }

}  // namespace swk::host
