// Whether this process can reach an accessibility bus, decided from the environment alone so that
// it can be settled before the toolkit starts. Pure: no GTK here, so the rule is unit-tested.
#pragma once

#include <functional>
#include <string>

namespace swk::gtk {

// `env` answers a variable's value or null when it is unset; `is_socket` whether a path names a
// socket. An accessibility bus is found through AT_SPI_BUS_ADDRESS or through the session bus
// (DBUS_SESSION_BUS_ADDRESS, else the user bus at $XDG_RUNTIME_DIR/bus). With none of them, the
// only way to one is to launch a session bus and an accessibility bus for this process alone, on
// which no assistive technology listens: that is what the toolkit and the web engine would do,
// synchronously, before the first page.
inline bool accessibility_bus_reachable(const std::function<const char*(const char*)>& env,
                                        const std::function<bool(const std::string&)>& is_socket) {
  const auto set = [&](const char* name) {
    const char* value = env(name);
    return value && *value;
  };
  if (set("AT_SPI_BUS_ADDRESS") || set("DBUS_SESSION_BUS_ADDRESS")) return true;
  const char* runtime = env("XDG_RUNTIME_DIR");
  return runtime && *runtime == '/' && is_socket(std::string(runtime) + "/bus");
}

}  // namespace swk::gtk
