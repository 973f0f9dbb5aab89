#include "lib/gtk/desktop_settings.hpp"

#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>

namespace swk::gtk {

// GIO makes its default settings backend once, under a lock of its own, and then takes the lock of
// its module registry; a worker thread's first HTTP request makes the default proxy resolver, which
// takes those two locks the other way round (the registry's, then the backend's, for the desktop's
// proxy settings). The first reading of the colour scheme on the main thread could meet that
// request and hang both threads for good. Made here, before the host has any worker, the backend
// exists when either comes to need it.
DesktopSettings::DesktopSettings() { g_object_unref(g_settings_backend_get_default()); }

bool DesktopSettings::taskbar_is_light() {
  std::optional<std::string> scheme;
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  GSettingsSchema* schema =
      source ? g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE) : nullptr;
  if (schema) {
    if (g_settings_schema_has_key(schema, "color-scheme")) {
      GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
      gchar* value = g_settings_get_string(settings, "color-scheme");
      if (value) scheme = value;
      g_free(value);
      g_object_unref(settings);
    }
    g_settings_schema_unref(schema);
  }
  return host::taskbar_light_from_color_scheme(scheme);
}

}  // namespace swk::gtk
