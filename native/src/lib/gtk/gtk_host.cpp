// The host's frame: the shared web context and its start, the end of the windows, the main loop,
// windows looked up by label and the framework's own modules. Its other jobs have files of their
// own (gtk_host.hpp lists them).
#include "lib/gtk/gtk_host.hpp"

#include "lib/command_error.hpp"
#include "lib/desktop/chrome_css.hpp"
#include "lib/desktop/storage_salvage.hpp"
#include "lib/gtk/gtk_host_internal.hpp"
#include "lib/gtk/monitors.hpp"
#include "lib/gtk/popup_menu.hpp"
#include "lib/gtk/startup_trace.hpp"

namespace swk::gtk {

using host::json;

namespace {

// The time, in UTC, that names a damaged storage file's copy.
std::string salvage_stamp() {
  GDateTime* now = g_date_time_new_now_utc();
  gchar* text = g_date_time_format(now, "%Y%m%dT%H%M%S");
  std::string stamp(text);
  g_free(text);
  g_date_time_unref(now);
  return stamp;
}

}  // namespace

GtkHost::GtkHost(const context::AppContext& context, host::PluginRegistry& registry, host::OsInfo os)
    : context_(context), registry_(registry), os_(std::move(os)) {}

void GtkHost::start() {
  const auto data_dir = (context_.folders.local_data / "webview").string();
  // Before the web view opens its storage: left to it, a damaged file would be deleted unseen.
  desktop::salvage_local_storage_folder(context_.folders.local_data / "webview" / "localstorage", salvage_stamp());
  const auto cache_dir = (context_.folders.cache / "webview").string();
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
  web_context_ = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  webkit_web_context_set_cache_model(web_context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

  // Secure (Web Crypto, randomUUID) and CORS-enabled, but not local: a local scheme loses
  // same-origin fetch and module scripts.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, "swk");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "swk");
  webkit_web_context_register_uri_scheme(web_context_, "swk", serve_scheme, this, nullptr);
  if (trace_enabled())
    g_signal_connect(web_context_, "initialize-web-extensions",
                     G_CALLBACK(+[](WebKitWebContext*, gpointer) { trace_mark("web process spawn"); }), nullptr);

  // The chrome's style sheet is there before any window: the menu bars have their painted
  // measures from the start, so the first chrome paint changes their colours only.
  chrome_provider_ = gtk_css_provider_new();
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(chrome_provider_),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  const std::string css = desktop::chrome_css(desktop::chrome_is_dark());
  gtk_css_provider_load_from_data(chrome_provider_, css.c_str(), static_cast<gssize>(css.size()), nullptr);

  GtkSettings* settings = gtk_settings_get_default();
  gboolean dark = FALSE;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, nullptr);
  system_prefers_dark_ = dark;
  last_theme_ = current_theme();
  g_signal_connect(settings, "notify::gtk-application-prefer-dark-theme", G_CALLBACK(on_theme_changed), this);
  g_signal_connect(settings, "notify::gtk-theme-name", G_CALLBACK(on_theme_changed), this);
}

GtkHost::~GtkHost() {
  if (!web_context_) return;  // never started
  g_signal_handlers_disconnect_by_data(gtk_settings_get_default(), this);
  for (auto& [label, v] : views_) {
    if (v->destroyed) continue;
    g_signal_handlers_disconnect_by_data(v->window, v.get());
    g_signal_handlers_disconnect_by_data(v->web, v.get());
    g_signal_handlers_disconnect_by_data(v->content, v.get());
    gtk_widget_destroy(GTK_WIDGET(v->window));
  }
  if (deferred_timer_) g_source_remove(deferred_timer_);
  views_.clear();
  if (web_context_) g_object_unref(web_context_);
  if (chrome_provider_) {
    gtk_style_context_remove_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(chrome_provider_));
    g_object_unref(chrome_provider_);
  }
}

std::vector<std::string> GtkHost::window_labels() const {
  std::vector<std::string> labels;
  for (const auto& [label, v] : views_)
    if (!v->destroyed) labels.push_back(label);
  return labels;
}

GtkHost::View& GtkHost::view(std::string_view label) const {
  auto it = views_.find(label);
  if (it == views_.end() || it->second->destroyed) throw CommandError("window " + std::string(label) + " not found");
  return *it->second;
}

GtkWindow* GtkHost::native_window(std::string_view label) const { return view(label).window; }

WebKitWebView* GtkHost::web_view(std::string_view label) const { return view(label).web; }

std::optional<desktop::IconRect> GtkHost::tray_icon_rect(std::string_view id) { return trays_.rect(id); }

bool GtkHost::listens(std::string_view label, std::string_view event) const {
  auto it = views_.find(label);
  return it != views_.end() && !it->second->destroyed && it->second->listens(event);
}

void GtkHost::exit(int code) {
  if (exiting_) return;
  exiting_ = true;
  exit_code_ = code;
  // Leaves the loop after the current call has been answered.
  g_idle_add_full(G_PRIORITY_LOW, [](gpointer) -> gboolean { gtk_main_quit(); return G_SOURCE_REMOVE; },
                  nullptr, nullptr);
}

void GtkHost::dispatch(std::function<void()> task) {
  auto* boxed = new std::function<void()>(std::move(task));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer p) -> gboolean {
        (*static_cast<std::function<void()>*>(p))();
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

int GtkHost::run() {
  if (!exiting_) gtk_main();
  // The windows still exist: the plugins record them one last time.
  registry_.run_exit(*this);
  return exit_code_;
}

void GtkHost::register_framework_modules(host::PluginRegistry& registry) {
  host::CommandTable app = host::app_commands(context_.config);
  app["set_app_theme"] = {false, [this](const host::CallContext&, const json& args) -> json {
    const json theme = args.value("theme", json());
    const bool dark = theme.is_string() ? theme.get<std::string>() == "dark" : system_prefers_dark_;
    // Setting the property restyles every widget even when the value stays the same.
    GtkSettings* settings = gtk_settings_get_default();
    gboolean current = FALSE;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &current, nullptr);
    if (bool(current) != dark) g_object_set(settings, "gtk-application-prefer-dark-theme", dark, nullptr);
    return nullptr;
  }};
  registry.add({.name = "app", .commands = std::move(app)});
  registry.add({.name = "event", .commands = host::event_commands()});
  host::CommandTable window = window_commands();
  window.merge(monitor_commands(*this));
  registry.add({.name = "window", .commands = std::move(window)});
  registry.add({.name = "webview", .commands = webview_commands()});
  host::CommandTable menu = menu_commands(*this);
  menu.merge(app_menu_commands(menus_));
  registry.add({.name = "menu", .commands = std::move(menu)});
  registry.add({.name = "tray", .commands = trays_.commands()});
  for (const char* name : {"image", "path", "resources"}) registry.add({.name = name});
}

}  // namespace swk::gtk
