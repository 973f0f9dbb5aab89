// The permission set the dispatcher checks every plugin command against, and the scope rules
// (URL patterns, folder patterns) that the operations ask through their guards.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/folders.hpp"
#include "lib/ops/op.hpp"

namespace swk::context {

using json = nlohmann::json;

// The origin of the embedded pages; local grants apply to it alone.
inline constexpr std::string_view kAppOrigin = "swk://app";

struct Grant {
  std::vector<std::string> windows;  // window-label patterns ("*" wildcards)
  std::vector<std::string> webviews;
  bool local = true;                 // only for pages served from the embedded files
  std::optional<int> scope;          // command scope number
};

struct Scope {
  std::vector<json> allow;  // {"url": pattern} or {"path": pattern}
  std::vector<json> deny;
};

class PermissionSet {
 public:
  // Throws std::runtime_error when the text is not a well-formed set.
  static PermissionSet parse(std::string_view json_text);
  // The set compiled into this build.
  static PermissionSet compiled();

  // The scopes a granted call receives: those of every matching grant plus the module's global one.
  struct Allowed {
    std::vector<const Scope*> scopes;
  };
  // Allowed when `key` ("plugin:fs|mkdir") has a grant whose window patterns match `window` and
  // whose context matches `origin`, and no refusal matches; none otherwise.
  std::optional<Allowed> check(std::string_view key, std::string_view window,
                               std::string_view origin) const;

  // All scopes that govern `key` whatever the window: used by the operation guards, which run
  // after the dispatcher already checked the call itself.
  std::vector<const Scope*> scopes_for(std::string_view key) const;

  const std::map<std::string, std::vector<Grant>, std::less<>>& granted() const { return granted_; }
  size_t grant_count() const;

 private:
  std::map<std::string, std::vector<Grant>, std::less<>> granted_;
  std::map<std::string, std::vector<Grant>, std::less<>> refused_;
  std::map<int, Scope> scopes_;
  std::map<std::string, Scope, std::less<>> global_;
};

// "*" matches any run of characters; everything else matches itself.
bool glob_matches(std::string_view pattern, std::string_view text);

// A URL as the scopes see it. Hierarchical URLs ("https://host/path") carry an authority; opaque
// ones ("mailto:x@y") only a scheme and a rest.
struct ParsedUrl {
  std::string scheme;  // lower case
  bool hierarchical = false;
  std::string host;    // lower case, without user information
  std::string port;    // empty for the scheme's default
  std::string rest;    // path (dot segments resolved) plus "?query"; the fragment is dropped
};
// None for text that is no URL, and for URLs whose reading differs between parsers (backslashes,
// blanks, control characters, percent signs in the host).
std::optional<ParsedUrl> parse_url(std::string_view text);

// Pattern "scheme://host[:port][rest]" or "scheme:rest". The host is "*" (any), "*.domain" (any
// subdomain of domain, on a label boundary) or exact; a missing rest allows every path and query;
// "*" in the rest matches any run of characters.
bool url_pattern_matches(std::string_view pattern, const ParsedUrl& url);

// Absolute, without "." or ".." and with every existing link resolved; none for a relative path.
std::optional<std::filesystem::path> normalise_path(const std::filesystem::path& path);

// Pattern with an optional leading folder variable ($APPCONFIG, $APPDATA, $APPLOCALDATA,
// $APPCACHE, $APPLOG); "*" matches within one component, "**" any number of components.
// `path` must already be normalised.
bool path_pattern_matches(std::string_view pattern, const std::filesystem::path& path,
                          const AppFolders& folders);

// Whether the scopes allow a value: some allow entry matches and no deny entry does.
bool scopes_allow_url(const std::vector<const Scope*>& scopes, const ParsedUrl& url);
bool scopes_allow_path(const std::vector<const Scope*>& scopes, const std::filesystem::path& path,
                       const AppFolders& folders);

// Guards handed to the operation tables of `module` ("fs", "http").
ops::PathGuard make_path_guard(const PermissionSet& set, AppFolders folders, std::string module);
ops::UrlGuard make_url_guard(const PermissionSet& set, std::string module);

}  // namespace swk::context
