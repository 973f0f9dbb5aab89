// The host's whole command table: the framework's modules, the plugins in their order, and the
// operations and desktop services behind them. The application and the build-time list of
// implemented commands both come from here, so the list cannot drift from what runs.
#pragma once

#include <functional>

#include "lib/context/context.hpp"
#include "lib/gtk/gtk_host.hpp"
#include "lib/gtk/navigation.hpp"
#include "lib/gtk/notifications.hpp"
#include "lib/host/desktop_plugins.hpp"
#include "lib/ops/sql.hpp"

namespace swk::gtk {

struct HostServices {
  ops::SqlRegistry& sql;
  DesktopNotifications& notifications;
  // Asks for a new start of the program once this one has ended.
  std::function<void()> restart;
};

void assemble_commands(host::PluginRegistry& registry, GtkHost& host, const context::AppContext& context,
                       const host::DesktopState& desktop, HostServices& services);

// Opens an address a page's link leads outside, when the opener's scope allows it; a refusal or
// a failure is logged and the page stays where it was.
ExternalOpener external_opener(const context::PermissionSet& permissions);

}  // namespace swk::gtk
