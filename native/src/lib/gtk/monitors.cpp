// Monitors with their work areas and scale factors, for the host's placement rules and the
// "window" module's monitor commands.
#include "lib/gtk/monitors.hpp"

#include <optional>

#include "lib/command_error.hpp"
#include "lib/desktop/window_values.hpp"
#include "lib/gtk/gtk_host_internal.hpp"

namespace swk::gtk {

using host::json;

namespace {

// The index counts monitors in GDK's order, the same order in which GtkHost::monitors() fills its
// list, so primary_monitor can apply it to that list; the two loops must stay in step. With no
// display, or no monitor marked as primary, the result is nullopt.
std::optional<size_t> primary_index() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return std::nullopt;
  GdkMonitor* primary = gdk_display_get_primary_monitor(display);
  for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i)
    if (gdk_display_get_monitor(display, i) == primary) return static_cast<size_t>(i);
  return std::nullopt;
}

// A missing monitor becomes JSON null, not an error.
json optional_monitor(const std::optional<desktop::Monitor>& monitor) {
  return monitor ? desktop::monitor_json(*monitor) : json();
}

desktop::Monitor monitor_of(GdkMonitor* m) {
  desktop::Monitor out;
  // GDK may know no model name, and a std::string cannot be built from null.
  const char* model = gdk_monitor_get_model(m);
  out.name = model ? model : "";
  const int scale = std::max(1, gdk_monitor_get_scale_factor(m));
  GdkRectangle r;
  // GDK gives both rectangles in application pixels: a 3840x2160 panel at scale 2 reports
  // 1920x1080. Each therefore goes through physical() with this monitor's own scale.
  gdk_monitor_get_geometry(m, &r);
  out.bounds = physical(r, scale);
  gdk_monitor_get_workarea(m, &r);
  out.work_area = physical(r, scale);
  out.scale_factor = scale;
  return out;
}

}  // namespace

// A missing display is an error here, not an empty list.
std::vector<desktop::Monitor> GtkHost::monitors() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) throw CommandError("no display");
  std::vector<desktop::Monitor> out;
  for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i)
    if (GdkMonitor* m = gdk_display_get_monitor(display, i)) out.push_back(monitor_of(m));
  return out;
}

std::optional<desktop::Monitor> GtkHost::current_monitor(std::string_view label) {
  View& v = view(label);
  GdkDisplay* display = gdk_display_get_default();
  if (!display) throw CommandError("no display");
  GdkMonitor* m = nullptr;
  // The GdkWindow exists only once the widget is realized.
  if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(v.window))) {
    m = gdk_display_get_monitor_at_window(display, gdk);
  } else {
    // Not realized yet: the monitor at the position the window will open at.
    int x = 0, y = 0;
    gtk_window_get_position(v.window, &x, &y);
    m = gdk_display_get_monitor_at_point(display, x, y);
  }
  if (!m) return std::nullopt;
  return monitor_of(m);
}

// The handlers keep a reference to `host`, so it must outlive the table.
host::CommandTable monitor_commands(GtkHost& host) {
  host::CommandTable t;
  t["current_monitor"] = {false, [&host](const host::CallContext& call, const json& args) -> json {
    return optional_monitor(host.current_monitor(desktop::window_target(args, call.window)));
  }};
  t["primary_monitor"] = {false, [&host](const host::CallContext&, const json&) -> json {
    // Without a display primary_index() just gives nullopt; the error comes from monitors().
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
