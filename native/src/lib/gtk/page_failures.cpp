// Pages that fail: a window's failed start reported to every window, and a page whose web process
// ended loaded again.
#include "lib/gtk/page_failures.hpp"

#include <deque>

#include "lib/gtk/navigation.hpp"

namespace swk::gtk {

using host::json;

namespace {

struct StartWatch {
  GtkHost* host;
  std::string label;
  gulong failed = 0, ended = 0, changed = 0;
};

void report(StartWatch* watch, WebKitWebView* web, const std::string& error) {
  GtkHost* host = watch->host;
  const std::string label = watch->label;
  g_signal_handler_disconnect(web, watch->failed);
  g_signal_handler_disconnect(web, watch->ended);
  g_signal_handler_disconnect(web, watch->changed);  // frees the watch
  host->emit(std::nullopt, "host://window-create-failed", {{"label", label}, {"error", error}}, std::nullopt);
}

}  // namespace

void report_start_failures(GtkHost& host, const std::string& label) {
  GtkWidget* child = GTK_WIDGET(host.web_view(label));
  if (!child || !WEBKIT_IS_WEB_VIEW(child)) return;
  auto* web = WEBKIT_WEB_VIEW(child);
  auto* watch = new StartWatch{&host, label};
  watch->failed = g_signal_connect(web, "load-failed",
                                   G_CALLBACK(+[](WebKitWebView* w, WebKitLoadEvent, gchar*, GError* error, gpointer p) -> gboolean {
                                     std::string text = error ? error->message : "the page did not load";
                                     report(static_cast<StartWatch*>(p), w, text);
                                     return FALSE;
                                   }),
                                   watch);
  watch->ended = g_signal_connect(web, "web-process-terminated",
                                  G_CALLBACK(+[](WebKitWebView* w, WebKitWebProcessTerminationReason, gpointer p) {
                                    report(static_cast<StartWatch*>(p), w, "the page's process ended");
                                  }),
                                  watch);
  // The watch ends with the first finished load; its handler owns it.
  watch->changed = g_signal_connect_data(
      web, "load-changed", G_CALLBACK(+[](WebKitWebView* w, WebKitLoadEvent event, gpointer p) {
        if (event != WEBKIT_LOAD_FINISHED) return;
        auto* watch = static_cast<StartWatch*>(p);
        g_signal_handler_disconnect(w, watch->failed);
        g_signal_handler_disconnect(w, watch->ended);
        g_signal_handler_disconnect(w, watch->changed);
      }),
      watch, [](gpointer p, GClosure*) { delete static_cast<StartWatch*>(p); }, GConnectFlags(0));
}

namespace {

// A page's lives, kept with its view.
struct PageLife {
  GtkHost* host;
  std::string label;
  std::deque<gint64> reloads;  // when the page was last loaded again, monotonic microseconds
  bool lost = false;           // its process kept ending: left alone until revived
};

constexpr const char* kPageLife = "swk-page-life";
// A page that ends its process this often within the span is not loaded again by itself.
constexpr size_t kReloadsInSpan = 3;
constexpr gint64 kReloadSpanUs = 60 * G_USEC_PER_SEC;

void reload(WebKitWebView* web) {
  // A window whose first load was still held back has nothing to come back to: its load starts
  // as planned.
  if (const char* uri = last_own_uri(web)) webkit_web_view_load_uri(web, uri);
}

void on_process_ended(WebKitWebView* web, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* life = static_cast<PageLife*>(data);
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  const gint64 now = g_get_monotonic_time();
  while (!life->reloads.empty() && now - life->reloads.front() > kReloadSpanUs) life->reloads.pop_front();
  if (life->reloads.size() >= kReloadsInSpan) {
    life->lost = true;
    g_warning("the page of window %s keeps ending its web process; it stays as it is", life->label.c_str());
    return;
  }
  g_warning("the web process of window %s ended (%s); loading its page again", life->label.c_str(),
            reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "memory limit" : "crashed");
  life->reloads.push_back(now);
  // After the engine has finished its own handling of the ended process.
  life->host->dispatch([host = life->host, label = life->label] {
    if (!host->has_window(label)) return;
    reload(host->web_view(label));
  });
}

}  // namespace

void keep_page_alive(GtkHost& host, const std::string& label) {
  WebKitWebView* web = host.web_view(label);
  auto* life = new PageLife{&host, label};
  g_object_set_data_full(G_OBJECT(web), kPageLife, life, [](gpointer p) { delete static_cast<PageLife*>(p); });
  g_signal_connect(web, "web-process-terminated", G_CALLBACK(on_process_ended), life);
}

void revive_lost_pages(GtkHost& host) {
  for (const std::string& label : host.window_labels()) {
    WebKitWebView* web = host.web_view(label);
    auto* life = static_cast<PageLife*>(g_object_get_data(G_OBJECT(web), kPageLife));
    if (!life || !life->lost) continue;
    life->lost = false;
    life->reloads.clear();
    reload(web);
  }
}

}  // namespace swk::gtk
