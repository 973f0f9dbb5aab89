#include "lib/gtk/tray.hpp"

#include <stdexcept>

#include "lib/command_error.hpp"
#include "lib/gtk/gtk_host.hpp"
#include "lib/gtk/menubar.hpp"

// GtkStatusIcon is the tray facility of X11 desktops that reports where the icon is.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace swk::gtk {

using host::json;

namespace {

// Pixels per side. A 512 x 512 icon takes 512 * 512 * 4 = 1048576 bytes, well within
// kMaxImageBytes.
constexpr size_t kMaxIconSide = 512;
constexpr size_t kMaxImageBytes = 8 * 1024 * 1024;

// Returns a required text argument of 1 to 256 bytes; a missing key, another type, an empty text
// or a longer one throws.
std::string text_arg(const json& args, const char* key) {
  auto it = args.find(key);
  if (it == args.end() || !it->is_string() || it->get_ref<const std::string&>().empty() || it->get_ref<const std::string&>().size() > 256)
    throw CommandError(std::string("invalid args `") + key + "`: expected a text");
  return it->get<std::string>();
}

std::string decode_base64(const json& value, const char* key) {
  // Base64 spends 4 characters on 3 bytes, so the limit is checked on the text before anything is
  // decoded; the extra 4 leaves room for the last padded group.
  if (!value.is_string() || value.get_ref<const std::string&>().size() > kMaxImageBytes * 4 / 3 + 4)
    throw CommandError(std::string("invalid args `") + key + "`: expected base64 text");
  gsize size = 0;
  // GLib skips characters outside the base64 alphabet without reporting them, so damaged text
  // shows up only as a wrong length, which icon_pixbuf checks.
  guchar* raw = g_base64_decode(value.get_ref<const std::string&>().c_str(), &size);
  std::string out(reinterpret_cast<char*>(raw), size);
  g_free(raw);
  return out;
}

// {width, height, rgba} -> a pixbuf that owns a copy of the pixels.
GdkPixbuf* icon_pixbuf(const json& icon) {
  if (!icon.is_object()) throw CommandError("invalid args `icon`: expected {width, height, rgba}");
  // A missing field becomes null and fails the unsigned check below, as do negative and fractional
  // numbers.
  const json w = icon.value("width", json()), h = icon.value("height", json());
  if (!w.is_number_unsigned() || !h.is_number_unsigned() || w.get<size_t>() == 0 || h.get<size_t>() == 0 ||
      w.get<size_t>() > kMaxIconSide || h.get<size_t>() > kMaxIconSide)
    throw CommandError("invalid args `icon`: width and height must be 1 to 512");
  // Both sides are at most 512 here, so the products below cannot overflow and the casts to int
  // lose nothing.
  const size_t width = w.get<size_t>(), height = h.get<size_t>();
  const std::string rgba = decode_base64(icon.value("rgba", json()), "icon.rgba");
  // The pixbuf reads exactly height rows of width * 4 bytes, so a shorter buffer would be read
  // past its end. For 32 x 32 the text must decode to 4096 bytes, with a row stride of 128.
  if (rgba.size() != width * height * 4) throw CommandError("invalid args `icon`: rgba must hold width x height pixels");
  GBytes* bytes = g_bytes_new(rgba.data(), rgba.size());
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(width),
                                                static_cast<int>(height), static_cast<int>(width * 4));
  // The pixbuf holds its own reference to the bytes. The caller owns the returned pixbuf and must
  // unref it.
  g_bytes_unref(bytes);
  return pixbuf;
}

// A missing menu counts as an empty list. The parser's invalid_argument is turned into a
// CommandError that names the argument.
std::vector<desktop::MenuNode> menu_arg(const json& args) {
  try {
    return desktop::parse_menu_items(args.value("menu", json::array()));
  } catch (const std::invalid_argument& error) {
    throw CommandError(std::string("invalid args `menu`: ") + error.what());
  }
}

// GTK deactivates a menu before it activates the picked item, so destroying the menu right here
// would lose the pick. The extra reference keeps the widget alive until the idle callback has run.
void destroy_later(GtkMenuShell* menu, gpointer) {
  g_idle_add(
      [](gpointer w) -> gboolean {
        gtk_widget_destroy(GTK_WIDGET(w));
        g_object_unref(w);
        return G_SOURCE_REMOVE;
      },
      g_object_ref(menu));
}

}  // namespace

// A right click: the icon's menu at the pointer; a pick goes to the owning page.
void TrayIcons::popup_tray_menu(GtkStatusIcon*, guint, guint, gpointer p) {
  auto* icon = static_cast<Icon*>(p);
  // Without a menu the right click still reaches the page through the button handlers.
  if (icon->menu.empty()) return;
  GtkWidget* menu = gtk_menu_new();
  GtkHost* host = &icon->owner->host_;
  // These are copied into the pick handler, so a pick does not read the Icon, which may have been
  // removed while its menu was open. For the id "main" the page sees the menu as "tray:main".
  const std::string window = icon->window, menu_id = "tray:" + icon->id;
  fill_menu(GTK_MENU_SHELL(menu), icon->menu, MenuBuild{.picked = [host, window, menu_id](const std::string& id) {
              host->emit(window, "menu://picked", {{"menu", menu_id}, {"id", id}}, std::nullopt);
            }});
  g_signal_connect(menu, "deactivate", G_CALLBACK(destroy_later), nullptr);
  gtk_menu_popup_at_pointer(GTK_MENU(menu), nullptr);
}

TrayIcons::~TrayIcons() {
  for (auto& [id, icon] : icons_) g_object_unref(icon->status);
}

// Gives no rectangle for an unknown id as well as for an icon without a place, so callers cannot
// tell the two apart from this result.
std::optional<desktop::IconRect> TrayIcons::rect(std::string_view id) const {
  auto it = icons_.find(id);
  if (it == icons_.end()) return std::nullopt;
  GtkStatusIcon* status = it->second->status;
  GdkRectangle area{};
  // Before the tray embeds the icon the answer is a 1x1 rectangle at 0,0: no place yet.
  if (!gtk_status_icon_is_embedded(status) || !gtk_status_icon_get_geometry(status, nullptr, &area, nullptr) || area.width <= 1)
    return std::nullopt;
  return desktop::PhysicalIconRect{area.x, area.y, area.width, area.height};
}

// An unknown id is ignored. The handlers are found by their data pointer, the Icon itself, and
// must be disconnected before erase frees it.
void TrayIcons::remove(const std::string& id) {
  auto it = icons_.find(id);
  if (it == icons_.end()) return;
  gtk_status_icon_set_visible(it->second->status, FALSE);
  g_signal_handlers_disconnect_by_data(it->second->status, it->second.get());
  g_object_unref(it->second->status);
  icons_.erase(it);
}

host::CommandTable TrayIcons::commands() {
  host::CommandTable t;
  t["new"] = {false, [this](const host::CallContext& call, const json& args) -> json {
    if (!call.window) throw CommandError("no window to own the icon");
    const std::string id = text_arg(args, "id");
    // Checked before anything is built: emplace never replaces an existing entry, so a duplicate
    // would lose the new Icon while GTK handlers still pointed at it.
    if (icons_.contains(id)) throw CommandError("a tray icon with id `" + id + "` already exists");
    GdkPixbuf* pixbuf = icon_pixbuf(args.value("icon", json()));
    auto icon = std::make_unique<Icon>(Icon{this, id, *call.window, gtk_status_icon_new_from_pixbuf(pixbuf), menu_arg(args)});
    g_object_unref(pixbuf);
    // The tooltip is optional, and a value that is not a string is ignored rather than refused.
    if (auto tip = args.find("tooltip"); tip != args.end() && tip->is_string())
      gtk_status_icon_set_tooltip_text(icon->status, tip->get<std::string>().c_str());
    gtk_status_icon_set_title(icon->status, id.c_str());
    // Every button's press and release goes to the page, which decides what a click does.
    auto on_button = +[](GtkStatusIcon*, GdkEventButton* event, gpointer p) -> gboolean {
      auto* icon = static_cast<Icon*>(p);
      const char* button = event->button == 1 ? "Left" : event->button == 3 ? "Right" : "Middle";
      const char* state = event->type == GDK_BUTTON_RELEASE ? "Up" : "Down";
      // GDK reports a double click as an extra event besides the normal presses and releases; it
      // is dropped here, so the page sees Down, Up, Down, Up.
      if (event->type != GDK_BUTTON_PRESS && event->type != GDK_BUTTON_RELEASE) return FALSE;
      icon->owner->host_.emit(icon->window, "tray://event",
                              {{"id", icon->id}, {"type", "Click"}, {"button", button}, {"state", state},
                               {"position", {{"x", event->x_root}, {"y", event->y_root}}}},
                              std::nullopt);
      // FALSE lets GTK go on with its own handling, which raises popup-menu for the right button.
      return FALSE;
    };
    // The Icon is on the heap, so the pointer given to the handlers stays valid when the
    // unique_ptr moves into the map.
    g_signal_connect(icon->status, "button-press-event", G_CALLBACK(on_button), icon.get());
    g_signal_connect(icon->status, "button-release-event", G_CALLBACK(on_button), icon.get());
    g_signal_connect(icon->status, "popup-menu", G_CALLBACK(popup_tray_menu), icon.get());
    gtk_status_icon_set_visible(icon->status, TRUE);
    icons_.emplace(id, std::move(icon));
    return nullptr;
  }};
  t["set_menu"] = {false, [this](const host::CallContext&, const json& args) -> json {
    auto it = icons_.find(text_arg(args, "id"));
    if (it == icons_.end()) throw CommandError("no tray icon `" + args["id"].get<std::string>() + "`");
    // The next right click builds its menu from this list. If parsing throws, the old list stays;
    // leaving out the menu argument clears it.
    it->second->menu = menu_arg(args);
    return nullptr;
  }};
  t["set_icon"] = {false, [this](const host::CallContext&, const json& args) -> json {
    auto it = icons_.find(text_arg(args, "id"));
    if (it == icons_.end()) throw CommandError("no tray icon `" + args["id"].get<std::string>() + "`");
    // A bad image throws here, before the icon on screen is touched.
    GdkPixbuf* pixbuf = icon_pixbuf(args.value("icon", json()));
    gtk_status_icon_set_from_pixbuf(it->second->status, pixbuf);
    g_object_unref(pixbuf);
    return nullptr;
  }};
  t["remove_by_id"] = {false, [this](const host::CallContext&, const json& args) -> json {
    remove(text_arg(args, "id"));
    return nullptr;
  }};
  t["get_by_id"] = {false, [this](const host::CallContext&, const json& args) -> json {
    const std::string id = text_arg(args, "id");
    // An unknown id answers null instead of an error, so a page can use this to test whether an
    // icon exists.
    if (!icons_.contains(id)) return nullptr;
    json out = {{"id", id}, {"embedded", bool(gtk_status_icon_is_embedded(icons_.at(id)->status))}};
    if (auto r = rect(id)) {
      // This relies on rect() filling in the physical alternative; another one would make std::get
      // throw.
      const auto& p = std::get<desktop::PhysicalIconRect>(*r);
      out["rect"] = {{"x", p.x}, {"y", p.y}, {"width", p.width}, {"height", p.height}};
    }
    return out;
  }};
  return t;
}

}  // namespace swk::gtk
