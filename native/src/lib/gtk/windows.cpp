#include "lib/gtk/windows.hpp"

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <optional>

#include "lib/command_error.hpp"
#include "lib/gtk/navigation.hpp"
#include "lib/desktop/window_values.hpp"

namespace swk::gtk {

using host::json;

namespace {

// Finds the primary monitor's position in GDK's list by comparing pointers. The result is used as
// an index into host.monitors(), so both must list monitors in the same order. Without a display
// or a primary monitor there is no index, and primary_or_first chooses.
std::optional<size_t> primary_index() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return std::nullopt;
  GdkMonitor* primary = gdk_display_get_primary_monitor(display);
  for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i)
    if (gdk_display_get_monitor(display, i) == primary) return static_cast<size_t>(i);
  return std::nullopt;
}

// No monitor becomes JSON null.
json optional_monitor(const std::optional<desktop::Monitor>& monitor) {
  return monitor ? desktop::monitor_json(*monitor) : json();
}

// A popup menu's state, owned by the menu widget.
struct Popup {
  GtkHost* host = nullptr;
  std::string window;
  std::string menu;
  // Each popup gives one answer: the picked id, or null when it closes without a pick.
  bool answered = false;

  void answer(const json& id) {
    if (answered) return;
    // Set before emitting, so a second call made during the emit is ignored too.
    answered = true;
    host->emit(window, "menu://picked", {{"menu", menu}, {"id", id}}, std::nullopt);
  }
};

void on_item_activate(GtkMenuItem* item, gpointer data) {
  // The text belongs to the menu item; the json made from it is a copy that can outlive the item.
  const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "swk-id"));
  static_cast<Popup*>(data)->answer(id ? json(id) : json());
}

// GTK deactivates the menu before it activates the picked item: the "no pick" answer and the
// menu's end wait until the item has had its turn.
void on_menu_deactivate(GtkMenuShell* menu, gpointer) {
  // The reference keeps the widget valid until the idle callback runs, even if something else
  // destroys it first.
  g_idle_add(
      [](gpointer p) -> gboolean {
        auto* widget = static_cast<GtkWidget*>(p);
        // Does nothing after a pick, because the popup is then already answered.
        if (auto* popup = static_cast<Popup*>(g_object_get_data(G_OBJECT(widget), "swk-popup"))) popup->answer(json());
        gtk_widget_destroy(widget);
        g_object_unref(widget);
        return G_SOURCE_REMOVE;
      },
      g_object_ref(menu));
}

// Limits how many widgets a single call from a page can create.
constexpr size_t kMaxMenuItems = 200;
// Counted in bytes, so text outside ASCII reaches it with fewer characters.
constexpr size_t kMaxMenuText = 512;

}  // namespace

// The commands hold a reference to the host, which must outlive the table.
host::CommandTable monitor_commands(GtkHost& host) {
  host::CommandTable t;
  t["current_monitor"] = {false, [&host](const host::CallContext& call, const json& args) -> json {
    return optional_monitor(host.current_monitor(desktop::window_target(args, call.window)));
  }};
  t["primary_monitor"] = {false, [&host](const host::CallContext&, const json&) -> json {
    // Needs no window, unlike current_monitor, which looks up its target from the arguments and
    // the caller.
    return optional_monitor(desktop::primary_or_first(host.monitors(), primary_index()));
  }};
  t["available_monitors"] = {false, [&host](const host::CallContext&, const json&) -> json {
    json out = json::array();
    for (const auto& m : host.monitors()) out.push_back(desktop::monitor_json(m));
    return out;
  }};
  return t;
}

host::CommandTable menu_commands(GtkHost& host) {
  host::CommandTable t;
  t["popup"] = {false, [&host](const host::CallContext& call, const json& args) -> json {
    if (!call.window) throw CommandError("no window to show a menu over");
    // Missing arguments become null and fail the type checks below.
    const json menu_id = args.value("menu", json());
    const json items = args.value("items", json());
    if (!menu_id.is_string() || menu_id.get<std::string>().size() > kMaxMenuText)
      throw CommandError("invalid args `menu` for command `popup`: expected a text");
    if (!items.is_array() || items.size() > kMaxMenuItems)
      throw CommandError("invalid args `items` for command `popup`: expected a list of items");
    GtkWindow* window = host.native_window(*call.window);
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
    // A menu needs a surface on screen to open over. This is checked before any widget is made, so
    // there is nothing to clean up.
    if (!surface || !gtk_widget_get_mapped(GTK_WIDGET(window)))
      throw CommandError("window " + *call.window + " is not shown");

    GtkWidget* menu = gtk_menu_new();
    auto* popup = new Popup{&host, *call.window, menu_id.get<std::string>()};
    // The menu owns the Popup, and the items only borrow the pointer. It is freed with the menu,
    // whether the menu closes normally or is dropped for a bad item.
    g_object_set_data_full(G_OBJECT(menu), "swk-popup", popup, [](gpointer p) { delete static_cast<Popup*>(p); });
    for (const json& item : items) {
      if (item.is_object() && item.value("separator", false) == true) {
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_separator_menu_item_new());
        continue;
      }
      const json id = item.is_object() ? item.value("id", json()) : json();
      const json text = item.is_object() ? item.value("text", json()) : json();
      if (!id.is_string() || !text.is_string() || text.get<std::string>().size() > kMaxMenuText) {
        // Takes the entries added so far and the Popup with it.
        gtk_widget_destroy(menu);
        throw CommandError("invalid args `items` for command `popup`: each item needs a text id and text");
      }
      // Only a boolean makes a check item: false gives an unticked one, while a missing value
      // gives a plain item.
      const json checked = item.value("checked", json());
      GtkWidget* entry = checked.is_boolean() ? gtk_check_menu_item_new_with_label(text.get<std::string>().c_str())
                                              : gtk_menu_item_new_with_label(text.get<std::string>().c_str());
      // Must come before the activate handler is connected: ticking an item emits activate, which
      // would answer the popup with this item before the menu is even shown.
      if (checked.is_boolean()) gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(entry), checked.get<bool>());
      g_object_set_data_full(G_OBJECT(entry), "swk-id", g_strdup(id.get<std::string>().c_str()), g_free);
      g_signal_connect(entry, "activate", G_CALLBACK(on_item_activate), popup);
      gtk_menu_shell_append(GTK_MENU_SHELL(menu), entry);
    }
    gtk_widget_show_all(menu);
    gtk_menu_attach_to_widget(GTK_MENU(menu), GTK_WIDGET(window), nullptr);
    g_signal_connect(menu, "deactivate", G_CALLBACK(on_menu_deactivate), nullptr);
    // Calls arrive from the page, not from an input event: the menu opens at the pointer's place
    // over the window (or its corner when the pointer is elsewhere).
    int x = 0, y = 0;
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(surface));
    // Without a seat or pointer, x and y stay 0 and the menu opens at the window's corner.
    if (GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr)
      gdk_window_get_device_position(surface, pointer, &x, &y, nullptr);
    // In a window of 800 x 600 a pointer at 950, -20 gives 799, 0. The inner max keeps the upper
    // bound from falling below 0, which std::clamp does not allow.
    const GdkRectangle at{std::clamp(x, 0, std::max(0, gdk_window_get_width(surface) - 1)),
                          std::clamp(y, 0, std::max(0, gdk_window_get_height(surface) - 1)), 1, 1};
    gtk_menu_popup_at_rect(GTK_MENU(menu), surface, &at, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, nullptr);
    return nullptr;
  }};
  return t;
}

namespace {

// Follows a new window's first load. The three ids belong to handlers that are disconnected
// together, whichever outcome comes first.
struct StartWatch {
  GtkHost* host;
  std::string label;
  gulong failed = 0, ended = 0, changed = 0;
};

void report(StartWatch* watch, WebKitWebView* web, const std::string& error) {
  // Host and label are taken out first, because the last disconnect below frees the watch and the
  // event is sent after it. Disconnecting before the event also makes this the watch's single
  // report.
  GtkHost* host = watch->host;
  const std::string label = watch->label;
  g_signal_handler_disconnect(web, watch->failed);
  g_signal_handler_disconnect(web, watch->ended);
  g_signal_handler_disconnect(web, watch->changed);  // frees the watch
  host->emit(std::nullopt, "host://window-create-failed", {{"label", label}, {"error", error}}, std::nullopt);
}

}  // namespace

void report_start_failures(GtkHost& host, const std::string& label) {
  GtkWidget* child = GTK_WIDGET(host.web_view(label));
  // With no web view under this label there is nothing to watch, and no watch is allocated.
  if (!child || !WEBKIT_IS_WEB_VIEW(child)) return;
  auto* web = WEBKIT_WEB_VIEW(child);
  auto* watch = new StartWatch{&host, label};
  watch->failed = g_signal_connect(web, "load-failed",
                                   G_CALLBACK(+[](WebKitWebView* w, WebKitLoadEvent, gchar*, GError* error, gpointer p) -> gboolean {
                                     // GError's text belongs to the signal's caller, so it is
                                     // copied.
                                     std::string text = error ? error->message : "the page did not load";
                                     report(static_cast<StartWatch*>(p), w, text);
                                     // FALSE leaves WebKit's own handling of the failed load in
                                     // place.
                                     return FALSE;
                                   }),
                                   watch);
  watch->ended = g_signal_connect(web, "web-process-terminated",
                                  G_CALLBACK(+[](WebKitWebView* w, WebKitWebProcessTerminationReason, gpointer p) {
                                    report(static_cast<StartWatch*>(p), w, "the page's process ended");
                                  }),
                                  watch);
  // The watch ends with the first finished load; its handler owns it.
  watch->changed = g_signal_connect_data(
      web, "load-changed", G_CALLBACK(+[](WebKitWebView* w, WebKitLoadEvent event, gpointer p) {
        // The started, redirected and committed stages come through here too and leave the watch
        // running.
        if (event != WEBKIT_LOAD_FINISHED) return;
        auto* watch = static_cast<StartWatch*>(p);
        g_signal_handler_disconnect(w, watch->failed);
        g_signal_handler_disconnect(w, watch->ended);
        // Comes last because this connection's destroy notify deletes the watch.
        g_signal_handler_disconnect(w, watch->changed);
      }),
      watch, [](gpointer p, GClosure*) { delete static_cast<StartWatch*>(p); }, GConnectFlags(0));
}

namespace {

// A page's lives, kept with its view.
struct PageLife {
  GtkHost* host;
  std::string label;
  // Oldest first, so expired entries are dropped from the front.
  std::deque<gint64> reloads;  // when the page was last loaded again, monotonic microseconds
  bool lost = false;           // its process kept ending: left alone until revived
};

// The key under which keep_page_alive stores the record and revive_lost_pages finds it.
constexpr const char* kPageLife = "swk-page-life";
// A page that ends its process this often within the span is not loaded again by itself.
constexpr size_t kReloadsInSpan = 3;
// In microseconds, the unit of g_get_monotonic_time, which also keeps clock changes from affecting
// the count.
constexpr gint64 kReloadSpanUs = 60 * G_USEC_PER_SEC;

void reload(WebKitWebView* web) {
  // A window whose first load was still held back has nothing to come back to: its load starts
  // as planned.
  if (const char* uri = last_own_uri(web)) webkit_web_view_load_uri(web, uri);
}

// Reloads the page unless three reloads already lie within the last 60 seconds. After ends at 0,
// 10 and 20 seconds, one at 30 finds three entries and the page is given up; one at 65 would have
// dropped the first entry and reloaded.
void on_process_ended(WebKitWebView* web, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* life = static_cast<PageLife*>(data);
  // The program itself ended the process, so this is no crash: it is neither counted nor undone.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  const gint64 now = g_get_monotonic_time();
  while (!life->reloads.empty() && now - life->reloads.front() > kReloadSpanUs) life->reloads.pop_front();
  if (life->reloads.size() >= kReloadsInSpan) {
    // No reload is scheduled from here on; revive_lost_pages looks for this flag.
    life->lost = true;
    g_warning("the page of window %s keeps ending its web process; it stays as it is", life->label.c_str());
    return;
  }
  g_warning("the web process of window %s ended (%s); loading its page again", life->label.c_str(),
            reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "memory limit" : "crashed");
  life->reloads.push_back(now);
  // After the engine has finished its own handling of the ended process.
  life->host->dispatch([host = life->host, label = life->label] {
    // The window can be gone by the time this runs, and the PageLife with it, which is why the
    // host and label were copied into the callback.
    if (!host->has_window(label)) return;
    reload(host->web_view(label));
  });
}

}  // namespace

// Call once per web view, after it exists: storing a second record under the same key frees the
// first, which the earlier handler still uses.
void keep_page_alive(GtkHost& host, const std::string& label) {
  WebKitWebView* web = host.web_view(label);
  auto* life = new PageLife{&host, label};
  g_object_set_data_full(G_OBJECT(web), kPageLife, life, [](gpointer p) { delete static_cast<PageLife*>(p); });
  g_signal_connect(web, "web-process-terminated", G_CALLBACK(on_process_ended), life);
}

void revive_lost_pages(GtkHost& host) {
  for (const std::string& label : host.window_labels()) {
    WebKitWebView* web = host.web_view(label);
    auto* life = static_cast<PageLife*>(g_object_get_data(G_OBJECT(web), kPageLife));
    // Pages that are running are skipped, so they are not loaded again and keep their state.
    if (!life || !life->lost) continue;
    life->lost = false;
    // With the old times gone the page has its full three reloads again; otherwise a quick new
    // crash could give it up at once.
    life->reloads.clear();
    reload(web);
  }
}

}  // namespace swk::gtk
