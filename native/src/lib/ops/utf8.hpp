// Text handed to the interface must be valid UTF-8 (the JSON encoder refuses anything else);
// text from outside (HTTP bodies, database values) is not guaranteed to be.
#pragma once

#include <string>
#include <string_view>

namespace swk::ops {

// The text unchanged when it is valid UTF-8; otherwise every invalid byte becomes U+FFFD.
std::string valid_utf8(std::string_view text);

}  // namespace swk::ops
