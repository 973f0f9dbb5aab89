/*
 * Converts between UTF-8 bytes and code points. Validation and lossy decoding both walk the text
 * through one strict decoder, so they agree on what is well formed; they differ only in stopping
 * at the first bad byte or replacing it. Encoding is separate and checks nothing.
 */
#include "lib/desktop/utf8.hpp"

namespace swk::desktop {
namespace {

// Length of the well-formed sequence at `i` (0 when ill-formed) and its code point.
size_t decode_one(std::string_view s, size_t i, char32_t& cp) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b0 = byte(i);
  if (b0 < 0x80) return cp = b0, 1;
  size_t len;
  char32_t min;
  if (b0 >= 0xC2 && b0 <= 0xDF) len = 2, cp = b0 & 0x1F, min = 0x80;
  else if (b0 >= 0xE0 && b0 <= 0xEF) len = 3, cp = b0 & 0x0F, min = 0x800;
  else if (b0 >= 0xF0 && b0 <= 0xF4) len = 4, cp = b0 & 0x07, min = 0x10000;
  else return 0;
  // Checked before the continuation bytes are read, so a sequence cut off by the end of the text
  // never reads past it.
  if (i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    // E2 82 AC: 0x2, then 0x82, then 0x20AC.
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  // The minimum refuses overlong forms: E0 80 80 gives 0, below 0x800.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
  char32_t cp;
  for (size_t i = 0; i < text.size();) {
    const size_t n = decode_one(text, i, cp);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::u32string decode_utf8_lossy(std::string_view text) {
  std::u32string out;
  char32_t cp;
  for (size_t i = 0; i < text.size();) {
    const size_t n = decode_one(text, i, cp);
    if (n == 0) {
      out.push_back(U'\uFFFD');
      // Only one byte is skipped, so a valid character right after a stray lead byte is still
      // decoded.
      ++i;
    } else {
      out.push_back(cp);
      i += n;
    }
  }
  return out;
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace swk::desktop
