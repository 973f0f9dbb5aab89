#include "lib/gtk/desktop_settings.hpp"

#include <gio/gio.h>

namespace swk::gtk {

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
