// Window operations beyond the framework's basic set: monitors with their work areas and scale
// factors, native popup menus, and reports of windows that fail as they start.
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

}  // namespace swk::gtk
