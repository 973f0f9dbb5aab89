// Native popup menus that a page opens over its window (the "menu" module's popup).
#include "lib/gtk/popup_menu.hpp"

#include <algorithm>

#include "lib/command_error.hpp"

namespace swk::gtk {

using host::json;

namespace {

// A popup menu's state, owned by the menu widget.
struct Popup {
  GtkHost* host = nullptr;
  std::string window;
  std::string menu;
  bool answered = false;

  // Only the first call emits. A pick answers with its id, and the idle callback queued by the
  // menu's closing then finds `answered` set and does nothing. A menu closed without a pick gets
  // its null id from that callback.
  void answer(const json& id) {
    if (answered) return;
    answered = true;
    host->emit(window, "menu://picked", {{"menu", menu}, {"id", id}}, std::nullopt);
  }
};

void on_item_activate(GtkMenuItem* item, gpointer data) {
  const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "swk-id"));
  static_cast<Popup*>(data)->answer(id ? json(id) : json());
}

// GTK deactivates the menu before it activates the picked item: the "no pick" answer and the
// menu's end wait until the item has had its turn.
void on_menu_deactivate(GtkMenuShell* menu, gpointer) {
  // The reference taken for the idle callback keeps the menu, and the Popup stored on it, alive
  // until the callback has answered. It is dropped last, after the destroy.
  g_idle_add(
      [](gpointer p) -> gboolean {
        auto* widget = static_cast<GtkWidget*>(p);
        if (auto* popup = static_cast<Popup*>(g_object_get_data(G_OBJECT(widget), "swk-popup"))) popup->answer(json());
        gtk_widget_destroy(widget);
        g_object_unref(widget);
        return G_SOURCE_REMOVE;
      },
      g_object_ref(menu));
}

constexpr size_t kMaxMenuItems = 200;
constexpr size_t kMaxMenuText = 512;

}  // namespace

host::CommandTable menu_commands(GtkHost& host) {
  host::CommandTable t;
  t["popup"] = {false, [&host](const host::CallContext& call, const json& args) -> json {
    if (!call.window) throw CommandError("no window to show a menu over");
    const json menu_id = args.value("menu", json());
    const json items = args.value("items", json());
    if (!menu_id.is_string() || menu_id.get<std::string>().size() > kMaxMenuText)
      throw CommandError("invalid args `menu` for command `popup`: expected a text");
    // An empty list passes, as do 200 items; 201 are refused.
    if (!items.is_array() || items.size() > kMaxMenuItems)
      throw CommandError("invalid args `items` for command `popup`: expected a list of items");
    GtkWindow* window = host.native_window(*call.window);
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
    // Checked before the menu is built, so this throw leaves no widget behind.
    if (!surface || !gtk_widget_get_mapped(GTK_WIDGET(window)))
      throw CommandError("window " + *call.window + " is not shown");

    GtkWidget* menu = gtk_menu_new();
    auto* popup = new Popup{&host, *call.window, menu_id.get<std::string>()};
    g_object_set_data_full(G_OBJECT(menu), "swk-popup", popup, [](gpointer p) { delete static_cast<Popup*>(p); });
    for (const json& item : items) {
      if (item.is_object() && item.value("separator", false) == true) {
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_separator_menu_item_new());
        continue;
      }
      const json id = item.is_object() ? item.value("id", json()) : json();
      const json text = item.is_object() ? item.value("text", json()) : json();
      // An item that is not an object has become a null id and text by now and is refused here.
      // The type checks come first because reading a non-string as a string would throw a
      // different error. The limit counts bytes, not characters.
      if (!id.is_string() || !text.is_string() || text.get<std::string>().size() > kMaxMenuText) {
        gtk_widget_destroy(menu);
        throw CommandError("invalid args `items` for command `popup`: each item needs a text id and text");
      }
      // Three cases: true gives a ticked check item, false an unticked one, and a missing or
      // non-boolean value a plain item.
      const json checked = item.value("checked", json());
      GtkWidget* entry = checked.is_boolean() ? gtk_check_menu_item_new_with_label(text.get<std::string>().c_str())
                                              : gtk_menu_item_new_with_label(text.get<std::string>().c_str());
      // Must come before "activate" is connected: changing the tick emits that signal, which would
      // count as a pick and use up the menu's one answer before it is shown.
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
    if (GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr)
      gdk_window_get_device_position(surface, pointer, &x, &y, nullptr);
    // Keeps the point inside the window: over an 800 by 600 surface, a pointer at (950, 300) gives
    // (799, 300), and one at (-20, 300) gives (0, 300). The inner max keeps the upper bound from
    // falling below zero, which std::clamp does not allow.
    const GdkRectangle at{std::clamp(x, 0, std::max(0, gdk_window_get_width(surface) - 1)),
                          std::clamp(y, 0, std::max(0, gdk_window_get_height(surface) - 1)), 1, 1};
    gtk_menu_popup_at_rect(GTK_MENU(menu), surface, &at, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, nullptr);
    // Returns as soon as the menu is asked to open; the pick follows later as an event.
    return nullptr;
  }};
  return t;
}

}  // namespace swk::gtk
