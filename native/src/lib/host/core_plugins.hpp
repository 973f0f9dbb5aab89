// Commands of the framework's own modules that need no window system: events, application
// queries, operating-system information.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "lib/context/config.hpp"
#include "lib/host/plugin.hpp"

namespace swk::host {

using CommandTable = std::map<std::string, Command, std::less<>>;

struct OsInfo {
  std::string name = "linux";  // lower case, as pages expect ("linux", "windows", "macos")
  std::string version;         // the distribution's version, else the kernel release
  std::string arch;            // "x86_64"
  std::string family = "unix";
  std::string locale;          // BCP 47 ("en-US"), empty when unknown
};

OsInfo detect_os();
// VERSION_ID of an os-release text, unquoted; none when absent.
std::optional<std::string> os_release_version(std::string_view text);
// "en_US.UTF-8" -> "en-US"; "C"/"POSIX"/empty -> none.
std::optional<std::string> locale_to_bcp47(std::string_view posix_locale);

// plugin:event|emit {event, payload}, emit_to {target, event, payload}, listen {event, handler},
// unlisten {event, eventId}.
CommandTable event_commands();
// plugin:app|name, version, identifier, host_version, bundle_type, supports_multiple_windows.
CommandTable app_commands(const context::AppConfig& config);
// plugin:os|platform, os_type, family, arch, version, locale, exe_extension.
CommandTable os_commands(OsInfo info);

// Checks that an event name holds only letters, digits, "-", "/", ":" and "_" (as pages send them).
bool is_valid_event_name(std::string_view name);

}  // namespace swk::host

namespace swk::host {
// "swk://app" for "swk://app/index.html"; "null" for addresses without a host.
std::string origin_of(std::string_view uri);
}  // namespace swk::host
