#include "lib/gtk/opener.hpp"

#include <gio/gio.h>

#include "lib/command_error.hpp"

namespace swk::gtk {

void launch_default_for_uri(const std::string& url) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) return;
  const std::string reason = error ? error->message : "no handler";
  g_clear_error(&error);
  throw CommandError("Failed to open " + url + ": " + reason);
}

}  // namespace swk::gtk
