// Window operations beyond the framework's basic set: monitors with their work areas and scale
// factors, native popup menus, reports of windows that fail as they start, and pages brought back
// when their web process ends.
#pragma once

#include <string>

#include "lib/gtk/gtk_host.hpp"
#include "lib/host/core_plugins.hpp"

namespace swk::gtk {

// "window" module: current_monitor, primary_monitor, available_monitors.
host::CommandTable monitor_commands(GtkHost& host);

// "menu" module: popup. The menu opens at the pointer over the calling window; the pick (or
// none) reaches that window's page as "menu://picked" {menu, id}.
host::CommandTable menu_commands(GtkHost& host);

// Until its first page has loaded, a failing load or an ended web process of the window is sent
// to every window as "host://window-create-failed" {label, error}.
void report_start_failures(GtkHost& host, const std::string& label);

// Whenever the window's web process ends (every window shares one, and a page can crash it), its
// page loads again at the address it showed; what the page keeps in storage survives. A page
// whose process keeps ending is left alone after a few tries, until revive_lost_pages.
void keep_page_alive(GtkHost& host, const std::string& label);
// Loads again the pages that were left alone (a later start of the program asks for this).
void revive_lost_pages(GtkHost& host);

}  // namespace swk::gtk
