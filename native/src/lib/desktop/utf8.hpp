// UTF-8 checks and decoding for texts that come from outside the process (paths, arguments).
#pragma once

#include <string>
#include <string_view>

namespace swk::desktop {

bool is_valid_utf8(std::string_view text);

// Code points of `text`; each ill-formed sequence becomes one U+FFFD.
std::u32string decode_utf8_lossy(std::string_view text);

void append_utf8(std::string& out, char32_t code_point);

}  // namespace swk::desktop
