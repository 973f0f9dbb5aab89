/*
 * Builds the command tables for events, application queries and operating-system information, with
 * the text parsers they rest on. The event handlers check their arguments through the helpers at
 * the top, which throw CommandError before the Host is called, and then pass the call on to the
 * Host of the calling context. The application and system tables hold answers fixed when the table
 * is built, so a locale changed during the run does not show in them. origin_of stands apart and
 * reduces an address to its origin.
 */
#include "lib/host/core_plugins.hpp"

#include <sys/utsname.h>

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "lib/command_error.hpp"
#include "lib/context/permissions.hpp"

namespace swk::host {
namespace {

std::string string_arg(const json& args, const char* key, const std::string& command) {
  auto it = args.find(key);
  if (it == args.end() || !it->is_string())
    throw CommandError("invalid args `" + std::string(key) + "` for command `" + command + "`: expected a string");
  return it->get<std::string>();
}

std::string event_arg(const json& args, const std::string& command) {
  std::string name = string_arg(args, "event", command);
  if (!is_valid_event_name(name)) throw CommandError("invalid event name " + name);
  return name;
}

// A JSON 3 passes, while 3.0 and "3" are refused: the parser keeps a number written with a
// fraction as floating point, which is_number_integer rejects.
std::int64_t id_arg(const json& args, const char* key, const std::string& command) {
  auto it = args.find(key);
  if (it == args.end() || !it->is_number_integer())
    throw CommandError("invalid args `" + std::string(key) + "` for command `" + command + "`: expected an integer");
  return it->get<std::int64_t>();
}

}  // namespace

bool is_valid_event_name(std::string_view name) {
  if (name.empty()) return false;
  // std::isalnum is undefined for negative values, so each byte is read as unsigned char; a plain
  // char could be negative for non-ASCII text.
  for (unsigned char c : name)
    if (!std::isalnum(c) && c != '-' && c != '/' && c != ':' && c != '_') return false;
  return true;
}

// The first VERSION_ID line with a value wins. VERSION_ID="24.04" loses its 11-character key and
// then the pair of quotes, which leaves 24.04; an empty value lets the search go on.
std::optional<std::string> os_release_version(std::string_view text) {
  std::istringstream lines{std::string(text)};
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("VERSION_ID=")) continue;
    std::string value = line.substr(11);
    // The length check keeps a lone quote from counting as both the opening and the closing one.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    if (!value.empty()) return value;
  }
  return std::nullopt;
}

// Cuts the encoding and the modifier before comparing, so "C.UTF-8" also counts as "C" and gives
// none, while "de_DE@euro" becomes "de-DE".
std::optional<std::string> locale_to_bcp47(std::string_view posix) {
  posix = posix.substr(0, posix.find_first_of(".@"));
  if (posix.empty() || posix == "C" || posix == "POSIX") return std::nullopt;
  std::string out(posix);
  for (char& c : out)
    if (c == '_') c = '-';
  return out;
}

OsInfo detect_os() {
  OsInfo info;
  struct utsname uts {};
  if (uname(&uts) == 0) {
    info.arch = uts.machine;
    // The kernel release is the fallback; a version found in os-release replaces it below.
    info.version = uts.release;
  }
  if (std::ifstream in("/etc/os-release"); in) {
    std::stringstream s;
    s << in.rdbuf();
    if (auto v = os_release_version(s.str())) info.version = *v;
  }
  // POSIX precedence: the first variable that is set and not empty decides. With LC_ALL=C the
  // locale stays empty even if LANG names a language.
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(var);
    if (value && *value) {
      info.locale = locale_to_bcp47(value).value_or("");
      break;
    }
  }
  return info;
}

CommandTable event_commands() {
  CommandTable t;
  t["emit"] = {false, [](const CallContext& c, const json& args) -> json {
                 c.host->emit(std::nullopt, event_arg(args, "emit"), args.value("payload", json()), c.window);
                 return nullptr;
               }};
  t["emit_to"] = {false, [](const CallContext& c, const json& args) -> json {
                    // The target is a window label, or an object naming one.
                    json target = args.value("target", json());
                    // An object without a label yields null here, which the string check below
                    // then refuses.
                    if (target.is_object()) target = target.value("label", json());
                    if (!target.is_string())
                      throw CommandError("invalid args `target` for command `emit_to`: expected a window label");
                    c.host->emit(target.get<std::string>(), event_arg(args, "emit_to"), args.value("payload", json()),
                                 c.window);
                    return nullptr;
                  }};
  t["listen"] = {false, [](const CallContext& c, const json& args) -> json {
                   if (!c.window) throw CommandError("listen needs a calling window");
                   std::int64_t id = id_arg(args, "handler", "listen");
                   c.host->listen(*c.window, event_arg(args, "listen"), id);
                   // The page picks the handler id itself and gets it back as the event id, the
                   // number it later hands to unlisten as eventId.
                   return id;
                 }};
  t["unlisten"] = {false, [](const CallContext& c, const json& args) -> json {
                     if (!c.window) throw CommandError("unlisten needs a calling window");
                     c.host->unlisten(*c.window, event_arg(args, "unlisten"), id_arg(args, "eventId", "unlisten"));
                     return nullptr;
                   }};
  return t;
}

CommandTable app_commands(const context::AppConfig& config) {
  CommandTable t;
  // Captures the value by copy, so the table stays valid after the configuration it was built from
  // is gone.
  auto constant = [](json value) {
    return Command{false, [value](const CallContext&, const json&) { return value; }};
  };
  t["name"] = constant(config.product_name);
  t["version"] = constant(config.version_text);
  t["identifier"] = constant(config.identifier);
  t["host_version"] = constant(config.version_text);
  t["bundle_type"] = constant(nullptr);
  t["supports_multiple_windows"] = constant(true);
  return t;
}

CommandTable os_commands(OsInfo info) {
  CommandTable t;
  auto constant = [](json value) {
    return Command{false, [value](const CallContext&, const json&) { return value; }};
  };
  t["platform"] = constant(info.name);
  t["os_type"] = constant(info.name);
  t["family"] = constant(info.family);
  t["arch"] = constant(info.arch);
  t["version"] = constant(info.version);
  t["locale"] = constant(info.locale.empty() ? json(nullptr) : json(info.locale));
  t["exe_extension"] = constant("");
  return t;
}

}  // namespace swk::host

namespace swk::host {
std::string origin_of(std::string_view uri) {
  auto url = context::parse_url(uri);
  // "null" is also how the web platform writes an origin that has no host to name.
  if (!url || !url->hierarchical || url->host.empty()) return "null";
  return url->scheme + "://" + url->host + (url->port.empty() ? "" : ":" + url->port);
}
}  // namespace swk::host
