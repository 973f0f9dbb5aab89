// Notification-area icons with their menus, and the image decoding the interface needs to make
// an icon. X11 trays report the icon's place, which anchors the popover.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include <gtk/gtk.h>

#include "lib/desktop/menu_model.hpp"
#include "lib/desktop/popover.hpp"
#include "lib/host/core_plugins.hpp"

namespace swk::gtk {

class GtkHost;

class TrayIcons {
 public:
  explicit TrayIcons(GtkHost& host) : host_(host) {}
  ~TrayIcons();

  // The icon's rectangle in screen pixels; none while it is not embedded in a tray.
  std::optional<desktop::IconRect> rect(std::string_view id) const;
  host::CommandTable commands();

  struct Icon {
    TrayIcons* owner = nullptr;
    std::string id;
    std::string window;  // the window whose page owns the icon: events and picks go there
    GtkStatusIcon* status = nullptr;
    std::vector<desktop::MenuNode> menu;
  };

 private:
  static void popup_tray_menu(GtkStatusIcon*, guint, guint, gpointer icon);
  void remove(const std::string& id);
  GtkHost& host_;
  std::map<std::string, std::unique_ptr<Icon>, std::less<>> icons_;
};

}  // namespace swk::gtk
