// The host framework over GTK 3 and WebKitGTK: labelled windows, one shared web context and data
// store, the page scheme serving the embedded files, calls from pages and events to them.
// Its members are defined in one file per job: gtk_host.cpp (start, end, main loop, modules),
// scheme.cpp and scheme_write.cpp (the page scheme), page_channel.cpp (the injected scripts, calls
// from pages, events to them), windows.cpp (windows and their events), window_geometry.cpp,
// window_commands.cpp, monitors.cpp and theme.cpp; what they share is gtk_host_internal.hpp.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "lib/context/context.hpp"
#include "lib/host/core_plugins.hpp"
#include "lib/host/dispatch.hpp"
#include "lib/host/host.hpp"
#include "lib/host/plugin.hpp"
#include "lib/gtk/menubar.hpp"
#include "lib/gtk/tray.hpp"

namespace swk::gtk {

class GtkHost final : public host::Host {
 public:
  // Touches no window system: the command table can be built without a display.
  GtkHost(const context::AppContext& context, host::PluginRegistry& registry, host::OsInfo os);
  ~GtkHost() override;
  // Creates the web context and follows the desktop's theme; needs gtk_init to have run, and
  // comes before any window.
  void start();

  void set_dispatcher(const host::Dispatcher* dispatcher) { dispatcher_ = dispatcher; }
  // Runs for every window's view as it is created, before its page loads.
  void set_view_hook(std::function<void(WebKitWebView*)> hook) { view_hook_ = std::move(hook); }
  WebKitWebContext* web_context() const { return web_context_; }

  // The framework's own modules: app, event, window, webview (and empty image, menu, path,
  // resources, tray), registered before the plugins. Runs without a display too (the build lists
  // the commands from it): building the tables must not touch GTK.
  void register_framework_modules(host::PluginRegistry& registry);

  std::vector<std::string> window_labels() const override;
  void create_window(const host::WindowOptions& options) override;
  void show_window(std::string_view label) override;
  void hide_window(std::string_view label) override;
  void focus_window(std::string_view label) override;
  void emit(const std::optional<std::string>& target, const std::string& event, const host::json& payload,
            const std::optional<std::string>& source) override;
  void listen(const std::string& window, const std::string& event, std::int64_t id) override;
  void unlisten(const std::string& window, const std::string& event, std::int64_t id) override;
  // Whether the page of window `label` listens for `event`: an event sent before it does is lost.
  bool listens(std::string_view label, std::string_view event) const;
  void exit(int code) override;
  void dispatch(std::function<void()> task) override;

  std::optional<desktop::WindowSnapshot> window_snapshot(std::string_view label) override;
  void restore_window(std::string_view label, const desktop::RestorePlan& plan) override;
  std::vector<desktop::Monitor> monitors() override;
  std::optional<desktop::Monitor> current_monitor(std::string_view label) override;
  desktop::Size outer_size(std::string_view label) override;
  void move_window(std::string_view label, desktop::Point outer_position) override;
  void set_logical_size(std::string_view label, double width, double height) override;
  bool is_visible(std::string_view label) override;
  std::optional<desktop::WindowTheme> window_theme(std::string_view label) override;
  void apply_window_chrome(std::string_view label, bool dark) override;
  std::optional<desktop::IconRect> tray_icon_rect(std::string_view id) override;

  // The toplevel of a window, for tools that act as the user would (the end-to-end tests).
  GtkWindow* native_window(std::string_view label) const;
  WebKitWebView* web_view(std::string_view label) const;
  // Called with every new window's label before its page starts loading (the end-to-end tests).
  std::function<void(const std::string& label)> on_window_created;

  // Runs `body` as the body of an async function in the page of `label` and hands its JSON
  // result (or the error text) to `done` on the main loop.
  void evaluate(const std::string& label, const std::string& body,
                std::function<void(bool ok, std::string result)> done);

  // Runs the main loop until exit() is asked for; answers the exit code.
  int run();

  struct View;

 private:
  View& view(std::string_view label) const;
  void request_close(View& view);
  static void remember_geometry(View& view);
  // Shows a window as it was asked to be shown (focused or not).
  static void show_now(View& view);
  // Ends a pending reveal (the timer removed); true when one was pending.
  static bool settle_reveal(View& view);
  // Shown, or to be shown once its page has loaded.
  static bool shown(const View& view);
  // A window size in logical pixels made whole and fitted to what the display holds.
  std::pair<int, int> fitted_size(double width, double height);
  void emit_to_view(View& view, const std::string& event, const host::json& payload,
                    const std::optional<std::string>& source);
  std::string injected_script(const View& view) const;
  host::CommandTable window_commands();
  host::CommandTable webview_commands();
  std::string current_theme() const;
  // Starts the loads that hidden windows hold back for the first window's page.
  void release_deferred_loads();
  void release_deferred_loads_in(guint ms);

  static void serve_scheme(WebKitURISchemeRequest* request, gpointer self);
  // Answers a request to the write endpoint (scheme_write.cpp); false when it is not one.
  bool serve_write(WebKitURISchemeRequest* request);
  // The window whose view is `web` and the origin its view shows; none for a view of no window.
  struct Sender {
    std::string label, token, origin;
  };
  std::optional<Sender> sender_of(WebKitWebView* web) const;
  static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                    gpointer view);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer view);
  static void on_destroy(GtkWidget*, gpointer view);
  static gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer view);
  static gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer view);
  static gboolean on_configure(GtkWidget*, GdkEventConfigure* event, gpointer view);
  static void on_view_allocated(GtkWidget* view_widget, GdkRectangle* allocation, gpointer view);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent load_event, gpointer view);
  static void on_theme_changed(GtkSettings*, GParamSpec*, gpointer self);

  const context::AppContext& context_;
  host::PluginRegistry& registry_;
  const host::Dispatcher* dispatcher_ = nullptr;
  std::function<void(WebKitWebView*)> view_hook_;
  host::OsInfo os_;
  WebKitWebContext* web_context_ = nullptr;
  std::map<std::string, std::unique_ptr<View>, std::less<>> views_;
  int exit_code_ = 0;
  bool exiting_ = false;
  bool system_prefers_dark_ = false;
  std::string last_theme_;
  // The first window created visible (the main window): until a while after its first page has
  // loaded, hidden windows hold their own loads back unless shown.
  View* first_view_ = nullptr;
  bool first_load_done_ = false;
  guint deferred_timer_ = 0;
  static constexpr guint kDeferredLoadLimitMs = 2000;
  // After the first page's load event: long enough for its first content (bench/startup.mjs).
  static constexpr guint kDeferredAfterLoadMs = 1000;
  // A window opened beside others shows at its page's load event, or after this at the latest.
  static constexpr guint kRevealLimitMs = 3000;
  // One style sheet for the whole screen, reloaded on every chrome paint.
  GtkCssProvider* chrome_provider_ = nullptr;
  AppMenuBars menus_{*this, context_.config.version_text};
  TrayIcons trays_{*this};
};

}  // namespace swk::gtk
