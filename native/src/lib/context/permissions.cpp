/*
 * Decides whether a window may run a command, and which addresses and paths that command may
 * reach. The permission JSON becomes maps keyed "plugin:module|command"; check answers for a
 * window and origin, while scopes_for serves the guards, which know only the command and its
 * target. Addresses go through parse_url and paths through normalise_path before any pattern is
 * compared, and the matchers rely on that form. Scope pointers lead into the set's own maps, so
 * the set must outlive the guards and the answers it gives.
 */
#include "lib/context/permissions.hpp"

#include <algorithm>
#include <stdexcept>

#include "lib/context/build_settings.hpp"

namespace swk::context {
namespace {

// The unsigned char parameter matters: std::tolower is undefined for negative values, which a
// plain char can hold.
std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Only a missing key gives the fallback; a value of another type throws, which parse reports as a
// malformed set.
std::vector<std::string> strings(const json& entry, const char* key, std::vector<std::string> fallback) {
  if (!entry.contains(key)) return fallback;
  return entry.at(key).get<std::vector<std::string>>();
}

// Files a copy of the entry's grant under each of its commands: module "sql" with "load" and
// "select" fills "plugin:sql|load" and "plugin:sql|select". Entries naming the same command add up
// in list order. Without "windows" a grant covers every window, and without "local" it is local.
void read_grants(const json& list, std::map<std::string, std::vector<Grant>, std::less<>>& into) {
  for (const json& entry : list) {
    Grant grant;
    grant.windows = strings(entry, "windows", {"*"});
    grant.webviews = strings(entry, "webviews", {});
    grant.local = entry.value("local", true);
    if (entry.contains("scope")) grant.scope = entry.at("scope").get<int>();
    const std::string module = entry.at("module").get<std::string>();
    for (const std::string& command : entry.at("commands").get<std::vector<std::string>>())
      into["plugin:" + module + "|" + command].push_back(grant);
  }
}

// A missing list reads as empty. Entries stay raw JSON because address scopes read their "url"
// member and path scopes their "path".
Scope read_scope(const json& value) {
  Scope scope;
  const json allow = value.value("allow", json::array());
  const json deny = value.value("deny", json::array());
  scope.allow.assign(allow.begin(), allow.end());
  scope.deny.assign(deny.begin(), deny.end());
  return scope;
}

// "plugin:sql|load" gives "sql"; a key without the prefix gives an empty name.
std::string_view module_of(std::string_view key) {
  if (key.substr(0, 7) != "plugin:") return {};
  key.remove_prefix(7);
  return key.substr(0, key.find('|'));
}

// A local grant also needs the origin to equal kAppOrigin. An empty window list matches no window.
bool grant_matches(const Grant& grant, std::string_view window, std::string_view origin) {
  if (grant.local && origin != kAppOrigin) return false;
  return std::any_of(grant.windows.begin(), grant.windows.end(),
                     [&](const std::string& p) { return glob_matches(p, window); });
}

// Removes "." segments and resolves ".." in a URL path so "/a/../b" is compared as "/b".
std::string resolve_dot_segments(std::string_view path) {
  std::vector<std::string_view> out;
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t slash = path.find('/', pos);
    std::string_view seg = path.substr(pos, slash == std::string_view::npos ? std::string_view::npos : slash - pos);
    if (seg == "..") {
      // The first element is the empty text before the leading "/". Keeping it stops ".." from
      // climbing above the root: "/../b" gives "/b".
      if (out.size() > 1) out.pop_back();
    } else if (seg != ".") {
      out.push_back(seg);
    }
    if (slash == std::string_view::npos) break;
    pos = slash + 1;
  }
  std::string joined;
  for (size_t i = 0; i < out.size(); ++i) {
    if (i) joined += '/';
    joined += out[i];
  }
  // Restores the root when only the empty first element is left, as for "/.".
  if (!path.empty() && path.front() == '/' && (joined.empty() || joined.front() != '/')) joined.insert(0, "/");
  // A final dot segment names a folder, so its slash is kept: "/a/b/.." gives "/a/".
  if ((path.ends_with("/.") || path.ends_with("/..")) && !joined.ends_with('/')) joined += '/';
  return joined;
}

bool matches_component_glob(std::string_view pattern, std::string_view text) {
  // Within one component "*" never crosses a separator; components hold none.
  return glob_matches(pattern, text);
}

bool match_components(const std::vector<std::string>& pat, size_t pi, const std::vector<std::string>& txt, size_t ti) {
  if (pi == pat.size()) return ti == txt.size();
  if (pat[pi] == "**") {
    for (size_t k = ti; k <= txt.size(); ++k)
      if (match_components(pat, pi + 1, txt, k)) return true;
    return false;
  }
  return ti < txt.size() && matches_component_glob(pat[pi], txt[ti]) && match_components(pat, pi + 1, txt, ti + 1);
}

std::vector<std::string> components(const std::filesystem::path& path) {
  std::vector<std::string> out;
  for (const auto& part : path) {
    std::string s = part.string();
    // Drops the root and the empty element a trailing slash leaves, so "/a/b/" and "/a/b" compare
    // equal.
    if (s.empty() || s == "/") continue;
    out.push_back(s);
  }
  return out;
}

}  // namespace

PermissionSet PermissionSet::parse(std::string_view json_text) {
  try {
    json doc = json::parse(json_text);
    PermissionSet set;
    read_grants(doc.at("grants"), set.granted_);
    const json refused = doc.value("refused", json::array());
    read_grants(refused, set.refused_);
    // The defaults are held in named locals because items() only refers to the object it walks,
    // which must live through the loop.
    const json scopes = doc.value("scopes", json::object());
    const json global = doc.value("global", json::object());
    for (const auto& [number, value] : scopes.items())
      set.scopes_[std::stoi(number)] = read_scope(value);
    for (const auto& [module, value] : global.items())
      set.global_[module] = read_scope(value);
    // Checked here because check and scopes_for fetch scopes with at(), which would otherwise
    // throw in the middle of a call. Refused grants are left out, since their scopes are not read.
    for (const auto& [key, grants] : set.granted_)
      for (const Grant& g : grants)
        if (g.scope && !set.scopes_.count(*g.scope))
          throw std::runtime_error(key + " names the missing scope " + std::to_string(*g.scope));
    return set;
  } catch (const json::exception& e) {
    throw std::runtime_error(std::string("malformed permission set: ") + e.what());
  }
}

PermissionSet PermissionSet::compiled() { return parse(permission_set_text()); }

// Counts per command, so one entry listing three commands adds three; refusals are not counted.
size_t PermissionSet::grant_count() const {
  size_t n = 0;
  for (const auto& [key, grants] : granted_) n += grants.size();
  return n;
}

std::optional<PermissionSet::Allowed> PermissionSet::check(std::string_view key, std::string_view window,
                                                           std::string_view origin) const {
  // Refusals come first: one matching refusal ends the check whatever has been granted.
  if (auto refused = refused_.find(key); refused != refused_.end())
    for (const Grant& g : refused->second)
      if (grant_matches(g, window, origin)) return std::nullopt;
  auto it = granted_.find(key);
  if (it == granted_.end()) return std::nullopt;
  Allowed allowed;
  bool any = false;
  // All matching grants contribute their scopes. A grant without one still allows the command, so
  // the answer can hold an empty scope list.
  for (const Grant& g : it->second) {
    if (!grant_matches(g, window, origin)) continue;
    any = true;
    if (g.scope) allowed.scopes.push_back(&scopes_.at(*g.scope));
  }
  if (!any) return std::nullopt;
  // The module's global scope widens or narrows an existing grant; it is reached only after one
  // has matched.
  if (auto global = global_.find(module_of(key)); global != global_.end()) allowed.scopes.push_back(&global->second);
  return allowed;
}

// Takes no window or origin, so it gathers the scopes of every grant of the command; whether a
// given window may call it is answered by check.
std::vector<const Scope*> PermissionSet::scopes_for(std::string_view key) const {
  std::vector<const Scope*> out;
  auto it = granted_.find(key);
  if (it == granted_.end()) return out;  // no grant, no reach
  for (const Grant& g : it->second)
    if (g.scope) out.push_back(&scopes_.at(*g.scope));
  if (auto global = global_.find(module_of(key)); global != global_.end()) out.push_back(&global->second);
  return out;
}

// Compares bytes, case-sensitively, and the pattern must cover the whole text. "*" stands for any
// run of characters, "/" included, or for none.
bool glob_matches(std::string_view pattern, std::string_view text) {
  // Iterative wildcard match with one backtrack point: linear in practice, no recursion.
  size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      // Lets the latest star swallow one more character and retries behind it. For "a*c" on "abcc"
      // the star first takes nothing, then "b", then "bc", after which the final "c" matches.
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// Splits an address into the form the patterns are compared with: scheme and host in lower case, a
// default port as empty, the fragment dropped, and path and query together in rest.
std::optional<ParsedUrl> parse_url(std::string_view text) {
  // Spaces and control characters are refused, and so is the backslash, which browsers read as "/"
  // in web addresses, so the host could end elsewhere than it does here.
  for (unsigned char c : text)
    if (c <= 0x20 || c == 0x7f || c == '\\') return std::nullopt;
  size_t colon = text.find(':');
  if (colon == 0 || colon == std::string_view::npos) return std::nullopt;
  std::string_view scheme = text.substr(0, colon);
  if (!std::isalpha(static_cast<unsigned char>(scheme[0]))) return std::nullopt;
  for (unsigned char c : scheme)
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
  ParsedUrl url;
  url.scheme = lower(scheme);
  std::string_view rest = text.substr(colon + 1);
  rest = rest.substr(0, rest.find('#'));
  // Without "//" there is no host, as with "mailto:"; everything after the colon is kept as it
  // stands.
  if (rest.substr(0, 2) != "//") {
    url.rest = std::string(rest);
    return url;
  }
  url.hierarchical = true;
  rest.remove_prefix(2);
  size_t end = rest.find_first_of("/?");
  std::string_view authority = rest.substr(0, end);
  std::string_view tail = end == std::string_view::npos ? std::string_view() : rest.substr(end);
  // User information ends at the last "@", so it cannot pass for the host: "a@b@c" leaves "c".
  if (size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view host = authority, port;
  // A bracketed IPv6 host holds colons itself, so the port is looked for only after the "]". The
  // brackets stay part of the host.
  if (!authority.empty() && authority.front() == '[') {
    size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = authority.substr(0, close + 1);
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return std::nullopt;
      port = after.substr(1);
    }
  } else if (size_t pc = authority.rfind(':'); pc != std::string_view::npos) {
    host = authority.substr(0, pc);
    port = authority.substr(pc + 1);
  }
  // An empty host is refused, which includes "file:" addresses with nothing between the slashes.
  // Escapes in a host are refused because it is compared undecoded.
  if (host.empty() || host.find('%') != std::string_view::npos) return std::nullopt;
  for (unsigned char c : port)
    if (!std::isdigit(c)) return std::nullopt;
  url.host = lower(host);
  // Makes a written default port and an omitted one compare equal.
  const bool default_port = (url.scheme == "https" && port == "443") || (url.scheme == "http" && port == "80");
  url.port = default_port ? "" : std::string(port);
  size_t q = tail.find('?');
  // Only the path is resolved; dots in the query are left alone.
  std::string path = resolve_dot_segments(tail.substr(0, q));
  if (path.empty()) path = "/";
  url.rest = path + std::string(q == std::string_view::npos ? std::string_view() : tail.substr(q));
  return url;
}

// The scheme must be equal, as wildcards have no meaning there. A pattern with "//" matches only
// addresses that have it, and the reverse.
bool url_pattern_matches(std::string_view pattern, const ParsedUrl& url) {
  size_t colon = pattern.find(':');
  if (colon == std::string_view::npos || lower(pattern.substr(0, colon)) != url.scheme) return false;
  std::string_view rest = pattern.substr(colon + 1);
  if (rest.substr(0, 2) != "//") return !url.hierarchical && glob_matches(rest, url.rest);
  if (!url.hierarchical) return false;
  rest.remove_prefix(2);
  size_t end = rest.find_first_of("/?");
  std::string_view authority = rest.substr(0, end);
  std::string_view tail = end == std::string_view::npos ? std::string_view() : rest.substr(end);
  std::string host = lower(authority), port;
  // "*:8080" becomes host "*" and port "8080". Unless the host is a bare "*", a pattern without a
  // port matches only addresses whose port parse_url left empty.
  if (size_t pc = host.rfind(':'); pc != std::string::npos && host.find(']') == std::string::npos) {
    port = host.substr(pc + 1);
    host.resize(pc);
  }
  // A bare "*" authority stands for every host on every port.
  if (host == "*" && port.empty()) {
  } else if (port != "*" && port != url.port) {
    return false;
  }
  if (host == "*") {
  } else if (host.starts_with("*.")) {
    // Keeping the dot makes the match end at a label: "*.b.c" covers "a.b.c" and "x.a.b.c", but
    // neither "b.c" nor "xb.c".
    std::string_view domain = std::string_view(host).substr(1);  // ".domain"
    if (!(url.host.size() > domain.size() && url.host.ends_with(domain))) return false;
  } else if (host != url.host) {
    return false;
  }
  // A pattern that ends after the host covers every path and query.
  if (tail.empty()) return true;
  // A URL's empty path reads as "/" (see parse_url), so a pattern's must too: "market://details?id=x".
  if (tail.front() == '?') return glob_matches("/" + std::string(tail), url.rest);
  // Path and query are matched as one text, so "/open" does not cover "/open?x=1" while "/open*"
  // does.
  return glob_matches(tail, url.rest);
}

// Gives no value for a relative path or when the file system reports an error; callers count that
// as no match.
std::optional<std::filesystem::path> normalise_path(const std::filesystem::path& path) {
  if (!path.is_absolute()) return std::nullopt;
  std::error_code ec;
  // Resolves links in the part of the path that exists and keeps the rest, so a file about to be
  // created can be checked as well.
  std::filesystem::path resolved = std::filesystem::weakly_canonical(path.lexically_normal(), ec);
  if (ec) return std::nullopt;
  resolved = resolved.lexically_normal();
  // Drops a trailing slash, "/a/b/" becoming "/a/b", but leaves the root alone.
  if (resolved.has_filename() == false && resolved != resolved.root_path()) resolved = resolved.parent_path();
  return resolved;
}

bool path_pattern_matches(std::string_view pattern, const std::filesystem::path& path, const AppFolders& folders) {
  std::filesystem::path base;
  std::string_view tail = pattern;
  if (!pattern.empty() && pattern.front() == '$') {
    size_t slash = pattern.find('/');
    std::string_view variable = pattern.substr(1, slash == std::string_view::npos ? std::string_view::npos : slash - 1);
    static const std::pair<std::string_view, std::string_view> kVariables[] = {
        {"APPCONFIG", "AppConfig"}, {"APPDATA", "AppData"}, {"APPLOCALDATA", "AppLocalData"},
        {"APPCACHE", "AppCache"}, {"APPLOG", "AppLog"}};
    std::optional<std::filesystem::path> folder;
    for (const auto& [name, base_dir] : kVariables)
      if (variable == name) folder = folders.by_name(base_dir);
    if (!folder) return false;
    // The folder is normalised like the path, or a link on the way to it would keep the two from
    // matching.
    auto normal = normalise_path(*folder);
    if (!normal) return false;
    base = *normal;
    tail = slash == std::string_view::npos ? std::string_view() : pattern.substr(slash);
  } else if (pattern.empty() || pattern.front() != '/') {
    return false;
  }
  std::vector<std::string> pat = components(base);
  for (std::string& c : components(std::filesystem::path(std::string(tail)))) {
    if (c == "." || c == "..") return false;  // patterns are written normalised
    pat.push_back(std::move(c));
  }
  return match_components(pat, 0, components(path), 0);
}

// All deny lists are read before any allow list, so a denial in one scope overrides an allowance
// in another. With no scopes, or no matching entry, the answer is no.
bool scopes_allow_url(const std::vector<const Scope*>& scopes, const ParsedUrl& url) {
  auto hit = [&](const std::vector<json>& list) {
    return std::any_of(list.begin(), list.end(), [&](const json& v) {
      return v.is_object() && v.contains("url") && v["url"].is_string() &&
             url_pattern_matches(v["url"].get<std::string>(), url);
    });
  };
  for (const Scope* s : scopes)
    if (hit(s->deny)) return false;
  return std::any_of(scopes.begin(), scopes.end(), [&](const Scope* s) { return hit(s->allow); });
}

bool scopes_allow_path(const std::vector<const Scope*>& scopes, const std::filesystem::path& path,
                       const AppFolders& folders) {
  // Normalised once, so every pattern sees the same resolved path; a path that cannot be resolved
  // is refused.
  auto normal = normalise_path(path);
  if (!normal) return false;
  auto hit = [&](const std::vector<json>& list) {
    return std::any_of(list.begin(), list.end(), [&](const json& v) {
      return v.is_object() && v.contains("path") && v["path"].is_string() &&
             path_pattern_matches(v["path"].get<std::string>(), *normal, folders);
    });
  };
  for (const Scope* s : scopes)
    if (hit(s->deny)) return false;
  return std::any_of(scopes.begin(), scopes.end(), [&](const Scope* s) { return hit(s->allow); });
}

// The guard keeps a reference to the set but owns its folders and module name. The key it builds
// must have the form read_grants uses. A command with no scopes is refused every path.
ops::PathGuard make_path_guard(const PermissionSet& set, AppFolders folders, std::string module) {
  return [&set, folders = std::move(folders), module = std::move(module)](std::string_view command,
                                                                           const std::filesystem::path& path) {
    return scopes_allow_path(set.scopes_for("plugin:" + module + "|" + std::string(command)), path, folders);
  };
}

// Also holds the set by reference. An address that does not parse is refused before any scope is
// looked up.
ops::UrlGuard make_url_guard(const PermissionSet& set, std::string module) {
  return [&set, module = std::move(module)](std::string_view command, const std::string& url) {
    auto parsed = parse_url(url);
    return parsed && scopes_allow_url(set.scopes_for("plugin:" + module + "|" + std::string(command)), *parsed);
  };
}

}  // namespace swk::context
