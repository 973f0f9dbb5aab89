// The "window" module's monitor commands: monitors with their work areas and scale factors.
#include "lib/gtk/monitors.hpp"

#include <optional>

#include "lib/desktop/window_values.hpp"

namespace swk::gtk {

using host::json;

namespace {

std::optional<size_t> primary_index() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return std::nullopt;
  GdkMonitor* primary = gdk_display_get_primary_monitor(display);
  for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i)
    if (gdk_display_get_monitor(display, i) == primary) return static_cast<size_t>(i);
  return std::nullopt;
}

json optional_monitor(const std::optional<desktop::Monitor>& monitor) {
  return monitor ? desktop::monitor_json(*monitor) : json();
}

}  // namespace

host::CommandTable monitor_commands(GtkHost& host) {
  host::CommandTable t;
  t["current_monitor"] = {false, [&host](const host::CallContext& call, const json& args) -> json {
    return optional_monitor(host.current_monitor(desktop::window_target(args, call.window)));
  }};
  t["primary_monitor"] = {false, [&host](const host::CallContext&, const json&) -> json {
    return optional_monitor(desktop::primary_or_first(host.monitors(), primary_index()));
  }};
  t["available_monitors"] = {false, [&host](const host::CallContext&, const json&) -> json {
    json out = json::array();
    for (const auto& m : host.monitors()) out.push_back(desktop::monitor_json(m));
    return out;
  }};
  return t;
}

}  // namespace swk::gtk
