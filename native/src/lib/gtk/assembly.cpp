/*
 * Fills the plugin registry with the commands pages can call and builds the opener for links that
 * lead outside. Framework modules and plugins go in first, then the operations, each given the
 * folders, guards or services it works with, and last the desktop's own commands. The databases,
 * notifications and restart callback come from the caller through HostServices.
 */
#include "lib/gtk/assembly.hpp"

#include <glib.h>

#include "lib/gtk/clipboard.hpp"
#include "lib/gtk/opener.hpp"
#include "lib/host/process_plugin.hpp"
#include "lib/host/startup.hpp"
#include "lib/ops/fs.hpp"
#include "lib/ops/http.hpp"
#include "lib/ops/image.hpp"
#include "lib/ops/opener.hpp"
#include "lib/ops/path.hpp"

namespace swk::gtk {

void assemble_commands(host::PluginRegistry& registry, GtkHost& host, const context::AppContext& context,
                       const host::DesktopState& desktop, HostServices& services) {
  host.register_framework_modules(registry);
  host::assemble_plugins(registry, context.config, desktop);
  const AppFolders& folders = context.folders;
  // The path guard is made from the permissions under the name "fs"; the http and opener modules
  // get URL guards under their own names in the same way.
  host::register_operation_module(
      registry, "fs", ops::fs_commands(folders, context::make_path_guard(context.permissions, folders, "fs")));
  host::register_operation_module(registry, "resources", ops::resources_commands());
  host::register_operation_module(registry, "path", ops::path_commands(folders));
  host::register_operation_module(registry, "image", ops::image_commands());
  // The commands work on the caller's registry, not one of their own, because the offline
  // installer is given the same one.
  host::register_operation_module(registry, "sql", ops::sql_commands(folders, services.sql));
  host::register_operation_module(registry, "http",
                                  ops::http_commands(context::make_url_guard(context.permissions, "http")));
  host::register_operation_module(
      registry, "opener",
      ops::opener_commands(context::make_url_guard(context.permissions, "opener"), open_with_desktop, show_in_folder));
  registry.add_commands("clipboard-manager", clipboard_commands());
  registry.add_commands("notification", services.notifications.commands());
  registry.add_commands("process", host::process_commands(services.restart));
  // Granted to the pages, but this desktop has no share sheet: the call says so.
  registry.add({.name = "sharesheet",
                .commands = {{"share_text", host::unsupported_command(
                                                "sharing through a share sheet is not supported on this desktop")}}});
}

ExternalOpener external_opener(const context::PermissionSet& permissions) {
  // The guard carries the same "opener" name as the opener commands, so a followed link and a
  // command are held to the same scope. It is built once, not for each link.
  return [guard = context::make_url_guard(permissions, "opener")](const std::string& uri) {
    try {
      ops::open_url(guard, open_with_desktop, uri);
    } catch (const std::exception& e) {
      // Nothing native speaks to the user; the page stays where it was.
      g_warning("%s", e.what());
    }
  };
}

}  // namespace swk::gtk
