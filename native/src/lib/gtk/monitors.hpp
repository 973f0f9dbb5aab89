// The "window" module's monitor commands; the monitors themselves are GtkHost's (monitors.cpp).
#pragma once

#include "lib/gtk/gtk_host.hpp"
#include "lib/host/core_plugins.hpp"

namespace swk::gtk {

// current_monitor, primary_monitor, available_monitors: each with its work area and scale factor.
host::CommandTable monitor_commands(GtkHost& host);

}  // namespace swk::gtk
