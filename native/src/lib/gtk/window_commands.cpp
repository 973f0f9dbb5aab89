// The "window" and "webview" modules' commands: what a page may ask of a window (its own unless it
// names another) and the opening of new windows.
#include <cmath>

#include "lib/desktop/window_values.hpp"
#include "lib/gtk/gtk_host_internal.hpp"
#include "lib/gtk/page_failures.hpp"

namespace swk::gtk {

using host::json;

namespace {

// A missing value is passed on as null, leaving its handling to logical_pair, which also gets the
// command's name.
std::pair<double, double> dimension_arg(const json& args, const char* a, const char* b, int scale, bool positive,
                                        const char* command) {
  return desktop::logical_pair(args.value("value", json()), a, b, scale, positive, command);
}

}  // namespace

host::CommandTable GtkHost::window_commands() {
  host::CommandTable t;
  // Wraps a body so that the target window is looked up on each call, from the arguments and the
  // calling window, and not when the table is built. The body is captured by value because the
  // command outlives this function.
  auto op = [this](std::function<json(View&, const json&)> body) {
    return host::Command{false, [this, body](const host::CallContext& call, const json& args) {
                           return body(view(desktop::window_target(args, call.window)), args);
                         }};
  };
  // A window that is not realized has no GdkWindow yet. Its state then counts as 0, so the three
  // state queries answer false and toggle_maximize maximizes.
  auto gdk_state = [](View& v) {
    GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(v.window));
    return w ? gdk_window_get_state(w) : GdkWindowState(0);
  };
  t["show"] = op([this](View& v, const json&) -> json { show_window(v.label); return nullptr; });
  t["hide"] = op([this](View& v, const json&) -> json { hide_window(v.label); return nullptr; });
  t["set_focus"] = op([this](View& v, const json&) -> json { focus_window(v.label); return nullptr; });
  t["close"] = op([this](View& v, const json&) -> json { request_close(v); return nullptr; });
  // Destroys the widget directly, where close goes through request_close.
  t["destroy"] = op([](View& v, const json&) -> json { gtk_widget_destroy(GTK_WIDGET(v.window)); return nullptr; });
  t["is_visible"] = op([](View& v, const json&) -> json { return shown(v); });
  t["is_focused"] = op([](View& v, const json&) -> json { return bool(gtk_window_is_active(v.window)); });
  t["is_minimized"] = op([gdk_state](View& v, const json&) -> json { return bool(gdk_state(v) & GDK_WINDOW_STATE_ICONIFIED); });
  t["is_maximized"] = op([gdk_state](View& v, const json&) -> json { return bool(gdk_state(v) & GDK_WINDOW_STATE_MAXIMIZED); });
  t["is_fullscreen"] = op([gdk_state](View& v, const json&) -> json { return bool(gdk_state(v) & GDK_WINDOW_STATE_FULLSCREEN); });
  t["is_resizable"] = op([](View& v, const json&) -> json { return bool(gtk_window_get_resizable(v.window)); });
  t["is_decorated"] = op([](View& v, const json&) -> json { return bool(gtk_window_get_decorated(v.window)); });
  // Read from the view's own record, not from GDK's state flags as the queries above are.
  t["is_always_on_top"] = op([](View& v, const json&) -> json { return v.always_on_top; });
  t["minimize"] = op([](View& v, const json&) -> json { gtk_window_iconify(v.window); return nullptr; });
  t["unminimize"] = op([](View& v, const json&) -> json { gtk_window_deiconify(v.window); return nullptr; });
  t["unmaximize"] = op([](View& v, const json&) -> json { gtk_window_unmaximize(v.window); return nullptr; });
  t["toggle_maximize"] = op([gdk_state](View& v, const json&) -> json {
    if (gdk_state(v) & GDK_WINDOW_STATE_MAXIMIZED) gtk_window_unmaximize(v.window); else gtk_window_maximize(v.window);
    return nullptr;
  });
  // Copies the finished command, so it must come after the assignment of toggle_maximize.
  t["internal_toggle_maximize"] = t["toggle_maximize"];
  // GTK returns null for a window that never got a title; the page gets an empty text.
  t["title"] = op([](View& v, const json&) -> json { const char* s = gtk_window_get_title(v.window); return s ? s : ""; });
  t["set_title"] = op([this](View& v, const json& args) -> json {
    // A missing value or one that is not a string throws here, before the title changes or the
    // event goes out.
    gtk_window_set_title(v.window, args.at("value").get<std::string>().c_str());
    // Window lists (the application menu's) show titles.
    emit("main", "host://title-changed", v.label, std::nullopt);
    return nullptr;
  });
  t["scale_factor"] = op([](View& v, const json&) -> json { return gtk_widget_get_scale_factor(GTK_WIDGET(v.window)); });
  // Answers in physical pixels: a page laid out at 800 x 600 with scale factor 2 gives 1600 x
  // 1200.
  t["inner_size"] = op([this](View& v, const json&) -> json {
    const int s = gtk_widget_get_scale_factor(GTK_WIDGET(v.window));
    // The page's size, below the menu bar: the size that set_size sets and that is kept. Before the
    // window has been laid out, the size it asks for.
    int w = 0, h = 0;
    if (gtk_widget_get_realized(GTK_WIDGET(v.web))) {
      w = gtk_widget_get_allocated_width(GTK_WIDGET(v.web));
      h = gtk_widget_get_allocated_height(GTK_WIDGET(v.web));
    } else {
      gtk_window_get_size(v.window, &w, &h);
      // The window's height includes the menu bar, so it is taken off: 630 with a bar of 30 leaves
      // 600. The lower bound keeps a very small window from giving a negative height.
      h = std::max(0, h - menus_.height(v.label));
    }
    return {{"width", w * s}, {"height", h * s}};
  });
  t["outer_size"] = op([this](View& v, const json&) -> json {
    // The frame the desktop draws around the window included, as outer_position places it.
    const desktop::Size size = outer_size(v.label);
    return {{"width", size.width}, {"height", size.height}};
  });
  // GTK answers in logical pixels, so a window at 100, 50 with scale factor 2 is reported at 200,
  // 100.
  t["outer_position"] = op([](View& v, const json&) -> json {
    const int s = gtk_widget_get_scale_factor(GTK_WIDGET(v.window));
    int x = 0, y = 0;
    gtk_window_get_position(v.window, &x, &y);
    return {{"x", x * s}, {"y", y * s}};
  });
  // Both names answer the position GTK reports for the window. Like the copy above, this needs the
  // original entry to exist first.
  t["inner_position"] = t["outer_position"];
  t["set_size"] = op([this](View& v, const json& args) -> json {
    // The sizes must be positive and are meant for the page; set_logical_size adds the menu bar's
    // height.
    const auto [w, h] = dimension_arg(args, "width", "height", scale_of(v.window), true, "set_size");
    set_logical_size(v.label, w, h);
    return nullptr;
  });
  t["set_position"] = op([](View& v, const json& args) -> json {
    // Positions may be negative, as on a monitor to the left of or above the origin, so the
    // positive check is off.
    const auto [x, y] = dimension_arg(args, "x", "y", scale_of(v.window), false, "set_position");
    // Rounds down rather than toward zero, so the step is even across the origin: -0.5 becomes -1,
    // where the cast alone would give 0.
    gtk_window_move(v.window, static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)));
    return nullptr;
  });
  t["theme"] = op([this](View&, const json&) -> json { return current_theme(); });
  // Registered without op because it concerns no single window, so no target is looked up.
  t["get_all_windows"] = {false, [this](const host::CallContext&, const json&) -> json { return window_labels(); }};
  return t;
}

host::CommandTable GtkHost::webview_commands() {
  host::CommandTable t;
  t["create_webview_window"] = {false, [this](const host::CallContext& call, const json& args) -> json {
    // The options and their label are required and throw when missing. The other fields have
    // defaults, which value() uses only for an absent key; a present value of an unfitting type
    // still throws.
    const json& o = args.at("options");
    host::WindowOptions w;
    w.label = o.at("label").get<std::string>();
    w.url = o.value("url", std::string("index.html"));
    w.title = o.value("title", context_.config.product_name);
    w.width = o.value("width", 800);
    w.height = o.value("height", 600);
    w.min_width = o.value("minWidth", 0);
    w.min_height = o.value("minHeight", 0);
    w.resizable = o.value("resizable", true);
    w.decorations = o.value("decorations", true);
    w.visible = o.value("visible", true);
    w.focus = o.value("focus", true);
    w.always_on_top = o.value("alwaysOnTop", false);
    w.skip_taskbar = o.value("skipTaskbar", false);
    // Covers only the creation itself: errors in the options above reach the caller as a failed
    // command without an event.
    try {
      create_window(w);
    } catch (const std::exception& e) {
      // The calling page hears of the failure twice, by this event and by the failed command,
      // since the exception is thrown on.
      if (call.window) emit(*call.window, "host://window-create-failed", {{"label", w.label}, {"error", e.what()}}, std::nullopt);
      throw;
    }
    // Needs the web view that create_window just made. The command returns before the page has
    // loaded, so later load failures can only be told by event.
    report_start_failures(*this, w.label);
    return nullptr;
  }};
  t["get_all_webviews"] = {false, [this](const host::CallContext&, const json&) -> json { return window_labels(); }};
  return t;
}

}  // namespace swk::gtk
