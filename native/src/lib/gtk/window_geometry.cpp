// Where windows are and how large, for the rules that keep and restore them: snapshots, restores,
// moves and sizes in physical pixels, with the menu bar kept out of the page's size.
#include <algorithm>

#include "lib/desktop/window_values.hpp"
#include "lib/gtk/gtk_host_internal.hpp"

namespace swk::gtk {

// Stores the window's place, size and state in the view, in logical pixels and with the menu bar
// included. If a window of 800 x 600 is maximized to 1920 x 1080, last_on_screen takes the new
// size while last_normal keeps 800 x 600.
void GtkHost::remember_geometry(View& v) {
  // A hidden window has no current place on screen, so the values from when it was last mapped are
  // kept.
  if (v.destroyed || !gtk_widget_get_mapped(GTK_WIDGET(v.window))) return;
  GdkRectangle r;
  gtk_window_get_position(v.window, &r.x, &r.y);
  gtk_window_get_size(v.window, &r.width, &r.height);
  v.last_on_screen = r;
  if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(v.window))) v.last_state = gdk_window_get_state(gdk);
  constexpr int kNotNormal = GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_ICONIFIED;
  // Decided on the state read just above; the normal rectangle is what the window should return
  // to, so special states must not overwrite it.
  if (!(v.last_state & kNotNormal)) v.last_normal = r;
}

std::optional<desktop::WindowSnapshot> GtkHost::window_snapshot(std::string_view label) {
  View& v = view(label);
  GtkWidget* widget = GTK_WIDGET(v.window);
  // Refreshes the record if the window is mapped; everything geometric below is read from the
  // record, so hidden windows work the same way.
  remember_geometry(v);
  // The window has never been recorded while mapped, so there is nothing to keep.
  if (!v.last_on_screen) return std::nullopt;
  const int scale = scale_of(v.window);
  // A hidden window is recorded as it was last seen.
  const GdkWindowState state = v.last_state;
  const int bar = menus_.height(v.label);
  GdkRectangle inner = *v.last_on_screen;
  // The snapshot holds the page's height, because set_logical_size adds the bar again on restore.
  // A window 630 high with a bar of 30 is kept as 600, or 1200 physical pixels at scale 2.
  inner.height = std::max(0, inner.height - bar);
  const desktop::Rect r = physical(inner, scale);
  std::optional<desktop::Size> normal_size;
  std::optional<desktop::Point> normal_position;
  // Stays unset for a window that was seen only maximized, fullscreen or minimized.
  if (v.last_normal) {
    GdkRectangle before = *v.last_normal;
    before.height = std::max(0, before.height - bar);
    const desktop::Rect n = physical(before, scale);
    normal_size = desktop::Size{n.width, n.height};
    normal_position = desktop::Point{n.x, n.y};
  }
  return desktop::WindowSnapshot{.label = v.label,
                                 .inner_size = {r.width, r.height},
                                 .outer_position = {r.x, r.y},
                                 .maximized = (state & GDK_WINDOW_STATE_MAXIMIZED) != 0,
                                 .minimized = (state & GDK_WINDOW_STATE_ICONIFIED) != 0,
                                 .visible = gtk_widget_get_visible(widget) != FALSE,
                                 .decorated = gtk_window_get_decorated(v.window) != FALSE,
                                 .fullscreen = (state & GDK_WINDOW_STATE_FULLSCREEN) != 0,
                                 .normal_size = normal_size,
                                 .normal_position = normal_position};
}

// Applies only what the plan contains. Size and position come before maximize and fullscreen, so
// the window has its normal geometry to return to. A false maximized or fullscreen does nothing;
// it does not undo the state.
void GtkHost::restore_window(std::string_view label, const desktop::RestorePlan& plan) {
  View& v = view(label);
  const int scale = scale_of(v.window);
  if (plan.decorated) gtk_window_set_decorated(v.window, *plan.decorated);
  if (plan.inner_size)
    set_logical_size(label, plan.inner_size->width / static_cast<double>(scale),
                     plan.inner_size->height / static_cast<double>(scale));
  if (plan.outer_position)
    gtk_window_move(v.window, floor_div(plan.outer_position->x, scale), floor_div(plan.outer_position->y, scale));
  if (plan.maximized.value_or(false)) gtk_window_maximize(v.window);
  if (plan.fullscreen.value_or(false)) gtk_window_fullscreen(v.window);
}

desktop::Size GtkHost::outer_size(std::string_view label) {
  View& v = view(label);
  const int scale = scale_of(v.window);
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(v.window));
  GdkRectangle r{};
  // Only a mapped window has a frame to measure. Otherwise the answer is the window's own size,
  // without the frame.
  if (gdk && gtk_widget_get_mapped(GTK_WIDGET(v.window))) {
    gdk_window_get_frame_extents(gdk, &r);
  } else {
    gtk_window_get_size(v.window, &r.width, &r.height);
  }
  const desktop::Rect p = physical(r, scale);
  return {p.width, p.height};
}

void GtkHost::move_window(std::string_view label, desktop::Point p) {
  View& v = view(label);
  const int scale = scale_of(v.window);
  // The point is physical while GTK moves in logical pixels: 200 at scale 2 becomes 100.
  gtk_window_move(v.window, floor_div(p.x, scale), floor_div(p.y, scale));
}

std::pair<int, int> GtkHost::fitted_size(double width, double height) {
  std::optional<std::pair<int, int>> display;
  // Failing to list the monitors must not stop a resize; the size is then worked out without a
  // known display.
  try {
    display = desktop::display_extent(monitors());
  } catch (const std::exception&) {
  }
  return desktop::fitted_window_size(width, height, display);
}

void GtkHost::set_logical_size(std::string_view label, double width, double height) {
  View& v = view(label);
  // The size is the page's; the window holds the menu bar above it, and the whole fits the display.
  const auto [w, h] = fitted_size(width, height + menus_.height(label));
  gtk_window_resize(v.window, w, h);
}

bool GtkHost::is_visible(std::string_view label) { return shown(view(label)); }

}  // namespace swk::gtk
