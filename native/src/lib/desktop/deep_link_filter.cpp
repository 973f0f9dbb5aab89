/*
 * Decides whether a start's arguments carry a deep link and returns it in normalised form.
 * deep_link_from_args checks the argument count, lets parse_url take the URL apart, then compares
 * the lower-cased scheme with the accepted list. parse_url cuts the text from the outside in
 * (fragment, query, authority, path) while rebuilding it from left to right, encoding each part
 * with its own set of extra characters. Text it cannot accept ends in none, and no state is kept
 * between calls.
 */
#include "lib/desktop/deep_link_filter.hpp"

#include <algorithm>
#include <cstdio>

namespace swk::desktop {
namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Appends `part`, percent-encoding controls, bytes outside ASCII and the characters in `extra`.
void encode(std::string& out, std::string_view part, std::string_view extra) {
  for (const char ch : part) {
    // Unsigned, so that a byte such as 0xC3 prints as the two digits "C3" and not as a
    // sign-extended negative number. A percent sign passes through unless listed in extra, so
    // existing escapes are not encoded twice.
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x20 || b > 0x7E || extra.find(ch) != std::string_view::npos) {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", b);
      out += buf;
    } else {
      out += ch;
    }
  }
}

// Folds ASCII letters only, so the result does not depend on the locale.
bool equals_nocase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return (x >= 'A' && x <= 'Z' ? x + 32 : x) == (y >= 'A' && y <= 'Z' ? y + 32 : y);
         });
}
bool is_single_dot(std::string_view s) { return s == "." || equals_nocase(s, "%2e"); }
bool is_double_dot(std::string_view s) {
  return s == ".." || equals_nocase(s, ".%2e") || equals_nocase(s, "%2e.") || equals_nocase(s, "%2e%2e");
}

// A path that starts with "/", with "." and ".." segments resolved.
std::string hierarchical_path(std::string_view path) {
  // "/a/../b/." pushes "a", pops it, pushes "b", then adds an empty segment for the final dot,
  // giving "/b/".
  std::vector<std::string> segments;
  size_t start = 1;
  while (true) {
    const size_t slash = path.find('/', start);
    const std::string_view segment =
        path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    const bool last = slash == std::string_view::npos;
    if (is_double_dot(segment)) {
      // At the root there is nothing to pop, so surplus ".." segments vanish: "/../x" becomes
      // "/x".
      if (!segments.empty()) segments.pop_back();
      // A closing dot segment names a folder; the empty segment keeps its trailing slash.
      if (last) segments.emplace_back();
    } else if (is_single_dot(segment)) {
      if (last) segments.emplace_back();
    } else {
      std::string encoded;
      encode(encoded, segment, " \"#<>?`{}");
      segments.push_back(std::move(encoded));
    }
    if (last) break;
    start = slash + 1;
  }
  std::string out;
  for (const auto& s : segments) out += "/" + s;
  return out;
}

}  // namespace

std::optional<ParsedUrl> parse_url(std::string_view text) {
  // The unsigned cast keeps bytes of 0x80 and above from counting as blanks where char is signed.
  const auto c0_or_space = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  while (!text.empty() && c0_or_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && c0_or_space(text.back())) text.remove_suffix(1);
  std::string input;
  for (const char c : text)
    if (c != '\t' && c != '\n' && c != '\r') input += c;

  // Scheme.
  if (input.empty() || !is_alpha(input[0])) return std::nullopt;
  size_t colon = 1;
  while (colon < input.size() && (is_alpha(input[colon]) || is_digit(input[colon]) ||
                                  input[colon] == '+' || input[colon] == '-' || input[colon] == '.'))
    ++colon;
  if (colon >= input.size() || input[colon] != ':') return std::nullopt;
  ParsedUrl url;
  for (size_t i = 0; i < colon; ++i)
    url.scheme += static_cast<char>(input[i] >= 'A' && input[i] <= 'Z' ? input[i] + 32 : input[i]);
  std::string_view rest = std::string_view(input).substr(colon + 1);

  // Fragment and query come off the end first.
  std::optional<std::string_view> fragment, query;
  // The fragment must be cut first, since a "?" after "#" belongs to it: "swk:a#b?c" has the
  // fragment "b?c" and no query. The optionals tell an absent part from an empty one, so "swk:a?"
  // keeps its question mark.
  if (const auto hash = rest.find('#'); hash != std::string_view::npos) {
    fragment = rest.substr(hash + 1);
    rest = rest.substr(0, hash);
  }
  if (const auto q = rest.find('?'); q != std::string_view::npos) {
    query = rest.substr(q + 1);
    rest = rest.substr(0, q);
  }

  std::string out = url.scheme + ":";
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const size_t end = rest.find('/');
    std::string_view authority = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    out += "//";
    // The last "@" ends the user information, and earlier ones are encoded: "a@b@host" becomes
    // "a%40b@host".
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
      const std::string_view userinfo = authority.substr(0, at);
      authority = authority.substr(at + 1);
      const auto colon_ui = userinfo.find(':');
      std::string user, password;
      encode(user, userinfo.substr(0, colon_ui), " \"#<>?`{}/:;=@[\\]^|");
      if (colon_ui != std::string_view::npos)
        encode(password, userinfo.substr(colon_ui + 1), " \"#<>?`{}/:;=@[\\]^|");
      // An empty password loses its colon, and wholly empty user information loses its "@" as
      // well.
      if (!user.empty() || !password.empty()) out += user + (password.empty() ? "" : ":" + password) + "@";
    }
    std::string_view host = authority, port;
    // A bracketed host contains colons itself, so the port is looked for only after the closing
    // bracket.
    if (authority.starts_with("[")) {
      const auto close = authority.find(']');
      if (close == std::string_view::npos) return std::nullopt;
      host = authority.substr(0, close + 1);
      const std::string_view after = authority.substr(close + 1);
      if (!after.empty() && after.front() != ':') return std::nullopt;
      if (!after.empty()) port = after.substr(1);
      for (const char c : host.substr(1, host.size() - 2))
        if (!(is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.'))
          return std::nullopt;
    } else if (const auto pc = authority.find(':'); pc != std::string_view::npos) {
      host = authority.substr(0, pc);
      port = authority.substr(pc + 1);
    }
    if (!host.starts_with("[")) {
      for (const char c : host)
        if (c == '\0' || c == ' ' || std::string_view("#/:<>?@[\\]^|").find(c) != std::string_view::npos)
          return std::nullopt;
    }
    if (host.empty() && authority.find(':') != std::string_view::npos) return std::nullopt;
    encode(out, host, "");
    // Going through a number drops leading zeros, so ":0080" becomes ":80"; a colon with no digits
    // after it disappears.
    if (!port.empty()) {
      unsigned long value = 0;
      for (const char c : port) {
        if (!is_digit(c)) return std::nullopt;
        value = value * 10 + static_cast<unsigned long>(c - '0');
        // Testing after each digit keeps the value at or below 655359, so a long run of digits
        // cannot overflow it.
        if (value > 65535) return std::nullopt;
      }
      out += ":" + std::to_string(value);
    }
    if (!rest.empty()) out += hierarchical_path(rest);
  } else if (rest.starts_with("/")) {
    out += hierarchical_path(rest);
  } else {
    // Dot segments and inner spaces stay as written here, because this form has no path hierarchy
    // to resolve.
    encode(out, rest, "");  // an opaque path
  }
  if (query) {
    out += "?";
    encode(out, *query, " \"#<>");
  }
  if (fragment) {
    out += "#";
    encode(out, *fragment, " \"<>`");
  }
  url.serialized = std::move(out);
  return url;
}

std::optional<std::string> deep_link_from_args(const std::vector<std::string>& args,
                                               std::span<const std::string_view> schemes) {
  // The program path counts as one, so a second start with further arguments opens no link.
  if (args.size() != 2) return std::nullopt;
  auto url = parse_url(args[1]);
  if (!url) return std::nullopt;
  // An exact comparison is enough because parse_url lower-cased the scheme; the entries in schemes
  // must be lower case too.
  if (std::find(schemes.begin(), schemes.end(), url->scheme) == schemes.end()) return std::nullopt;
  // Callers get the rebuilt text, not the raw argument: "BIBLE:John" comes back as "bible:John".
  return std::move(url->serialized);
}

}  // namespace swk::desktop
