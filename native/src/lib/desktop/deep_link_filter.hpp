// Which arguments of a second start are a deep link: exactly one argument after the program path,
// an absolute URL whose scheme is one of the application's. Anything else opens no link.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace swk::desktop {

struct ParsedUrl {
  std::string scheme;      // lower case
  std::string serialized;  // the URL as the parser writes it back
};

// Parses an absolute URL the way a browser's URL parser does for non-special schemes: outer
// blanks and controls trimmed, tabs and line breaks dropped, the scheme lower-cased, the host
// checked, the port checked and normalised, dot segments of a path resolved and the characters a
// URL cannot carry percent-encoded. None when the text is not an absolute URL.
std::optional<ParsedUrl> parse_url(std::string_view text);

// The deep link among a start's arguments (the program path first), or none.
std::optional<std::string> deep_link_from_args(const std::vector<std::string>& args,
                                               std::span<const std::string_view> schemes);

}  // namespace swk::desktop
