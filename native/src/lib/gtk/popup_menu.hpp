// Native popup menus that a page opens over its window.
#pragma once

#include "lib/gtk/gtk_host.hpp"
#include "lib/host/core_plugins.hpp"

namespace swk::gtk {

// "menu" module: popup. The menu opens at the pointer over the calling window; the pick (or
// none) reaches that window's page as "menu://picked" {menu, id}.
host::CommandTable menu_commands(GtkHost& host);

}  // namespace swk::gtk
