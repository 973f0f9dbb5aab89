// The desktop's light or dark theme: followed as it changes, told to windows and pages, and
// painted on the chrome (the frame's variant and the menu bars' style sheet).
#include <gdk/gdkx.h>

#include "lib/desktop/chrome_css.hpp"
#include "lib/gtk/gtk_host_internal.hpp"

namespace swk::gtk {

std::string GtkHost::current_theme() const {
  GtkSettings* settings = gtk_settings_get_default();
  gboolean dark = FALSE;
  gchar* name = nullptr;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, "gtk-theme-name", &name, nullptr);
  const bool dark_name = name && g_str_has_suffix(name, "-dark");
  g_free(name);
  return dark || dark_name ? "dark" : "light";
}

void GtkHost::on_theme_changed(GtkSettings*, GParamSpec*, gpointer data) {
  auto* self = static_cast<GtkHost*>(data);
  const std::string theme = self->current_theme();
  if (theme == self->last_theme_) return;
  self->last_theme_ = theme;
  for (auto& [label, v] : self->views_) {
    if (v->destroyed) continue;
    host::WindowEvent event{host::WindowEventKind::ThemeChanged};
    self->registry_.run_window_event(*self, label, event);
  }
  self->emit(std::nullopt, "host://theme-changed", theme, std::nullopt);
}

std::optional<desktop::WindowTheme> GtkHost::window_theme(std::string_view label) {
  view(label);  // a window that is gone has no theme
  return current_theme() == "dark" ? desktop::WindowTheme::dark : desktop::WindowTheme::light;
}

void GtkHost::apply_window_chrome(std::string_view label, bool dark) {
  View& v = view(label);
  // The desktop draws the frame: it is told which variant of its theme the window wants.
  if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(v.window)); gdk && GDK_IS_X11_WINDOW(gdk))
    gdk_x11_window_set_theme_variant(gdk, dark ? const_cast<char*>("dark") : nullptr);
  const std::string css = desktop::chrome_css(desktop::chrome_is_dark());
  gtk_css_provider_load_from_data(chrome_provider_, css.c_str(), static_cast<gssize>(css.size()), nullptr);
  GtkStyleContext* style = gtk_widget_get_style_context(GTK_WIDGET(v.window));
  gtk_style_context_remove_class(style, desktop::chrome_window_class(!dark));
  gtk_style_context_add_class(style, desktop::chrome_window_class(dark));
}

}  // namespace swk::gtk
