// Windows and their events: a window and its view made, loads held back for the first page, shown,
// hidden, closed and destroyed; focus, moves and resizes passed on to the plugins and the page.
#include <random>

#include "lib/command_error.hpp"
#include "lib/gtk/channel_bridge.hpp"
#include "lib/gtk/gtk_host_internal.hpp"
#include "lib/gtk/media_policy.hpp"
#include "lib/gtk/page_failures.hpp"
#include "lib/gtk/startup_trace.hpp"

namespace swk::gtk {

using host::json;

namespace {

std::string random_token() {
  std::random_device rd;
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < 32; ++i) out += hex[rd() % 16];
  return out;
}

bool valid_label(std::string_view label) {
  if (label.empty()) return false;
  for (unsigned char c : label)
    if (!std::isalnum(c) && c != '-' && c != '/' && c != ':' && c != '_') return false;
  return true;
}

}  // namespace

void GtkHost::create_window(const host::WindowOptions& o) {
  if (!valid_label(o.label)) throw CommandError("invalid window label `" + o.label + "`");
  if (has_window(o.label)) throw CommandError("a window with label `" + o.label + "` already exists");
  if (o.url.find("://") != std::string::npos || o.url.starts_with("//"))
    throw CommandError("window url must be a path of the application: " + o.url);
  views_.erase(o.label);  // a destroyed window of the same label that is still being torn down

  auto owned = std::make_unique<View>();
  View* v = owned.get();
  v->host = this;
  v->label = o.label;
  v->token = random_token();
  v->always_on_top = o.always_on_top;

  v->window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(v->window, o.title.c_str());
  gtk_window_set_resizable(v->window, o.resizable);
  gtk_window_set_decorated(v->window, o.decorations);
  gtk_window_set_keep_above(v->window, o.always_on_top);
  gtk_window_set_skip_taskbar_hint(v->window, o.skip_taskbar);
  gtk_window_set_skip_pager_hint(v->window, o.skip_taskbar);

  v->content = webkit_user_content_manager_new();
  const std::string script = injected_script(*v);
  WebKitUserScript* user_script = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(v->content, user_script);
  webkit_user_script_unref(user_script);
  const std::string bridge_script = channel_bridge_script();
  WebKitUserScript* bridge = webkit_user_script_new_for_world(
      bridge_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
      kChannelWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(v->content, bridge);
  webkit_user_script_unref(bridge);
  webkit_user_content_manager_register_script_message_handler_with_reply(v->content, "swk", kChannelWorld);
  g_signal_connect(v->content, "script-message-with-reply-received::swk", G_CALLBACK(on_script_message), v);

  // Every window's page runs in one web process: a view related to a live one shares its process
  // (and the context), which saves a process's memory and lets later windows skip its start.
  WebKitWebView* related = nullptr;
  for (const auto& [label, other] : views_)
    if (!other->destroyed && other->web) {
      related = other->web;
      break;
    }
  WebKitWebsitePolicies* policies = new_media_policies();
  v->web = WEBKIT_WEB_VIEW(related ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "user-content-manager",
                                                  v->content, "website-policies", policies, nullptr)
                                   : g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_,
                                                  "user-content-manager", v->content, "website-policies", policies,
                                                  nullptr));
  g_object_unref(policies);
  g_object_unref(v->content);  // the view holds it now
  if (view_hook_) view_hook_(v->web);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_end(GTK_BOX(box), GTK_WIDGET(v->web), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(v->window), box);
  gtk_widget_show(GTK_WIDGET(v->web));
  gtk_widget_show(box);
  menus_.attach(o.label, v->window, GTK_BOX(box), v->web);
  // Sizes are the page's: the window holds the menu bar above them.
  const int bar = menus_.height(o.label);
  const auto [width, height] = fitted_size(o.width, o.height + bar);
  gtk_window_set_default_size(v->window, width, height);
  if (o.min_width > 0 || o.min_height > 0) {
    GdkGeometry geometry{};
    const auto [min_width, min_height] = fitted_size(o.min_width, o.min_height + bar);
    geometry.min_width = o.min_width > 0 ? min_width : 0;
    geometry.min_height = o.min_height > 0 ? min_height : 0;
    gtk_window_set_geometry_hints(v->window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  }
  // The page has the keyboard from the start (page keys scroll it without a click first), and
  // gets it back when the window does.
  gtk_widget_grab_focus(GTK_WIDGET(v->web));

  g_signal_connect(v->window, "delete-event", G_CALLBACK(on_delete), v);
  g_signal_connect(v->window, "destroy", G_CALLBACK(on_destroy), v);
  g_signal_connect(v->window, "focus-in-event", G_CALLBACK(on_focus_in), v);
  g_signal_connect(v->window, "focus-out-event", G_CALLBACK(on_focus_out), v);
  g_signal_connect(v->window, "configure-event", G_CALLBACK(on_configure), v);
  g_signal_connect(v->web, "load-changed", G_CALLBACK(on_load_changed), v);
  g_signal_connect(v->web, "size-allocate", G_CALLBACK(on_view_allocated), v);

  views_.emplace(o.label, std::move(owned));
  keep_page_alive(*this, o.label);
  if (on_window_created) on_window_created(o.label);
  registry_.run_window_ready(*this, o.label);

  std::string path = o.url;
  while (!path.empty() && path.front() == '/') path.erase(0, 1);
  const std::string uri = "swk://app/" + path;
  if (!o.visible && first_view_ && !first_view_->destroyed && !first_load_done_) {
    // A hidden window is nothing the user waits for: its web process and page would only compete
    // for the processors with the page of the first window, so its load starts once that page
    // reports its load event, or after kDeferredLoadLimitMs at the latest (a page that fails or
    // hangs). The engine's own "finished" comes too early for this: before the page's scripts.
    v->deferred_uri = uri;
    if (!deferred_timer_) release_deferred_loads_in(kDeferredLoadLimitMs);
    // Shown before its time (the tray clicked early), the window loads at once.
    g_signal_connect(v->window, "show", G_CALLBACK(+[](GtkWidget*, gpointer data) {
      auto* view = static_cast<View*>(data);
      if (!view->deferred_uri.empty()) view->host->release_deferred_loads();
    }), v);
    if (trace_enabled()) trace_mark("load deferred " + o.label);
  } else {
    if (!first_view_ && o.visible) first_view_ = v;
    webkit_web_view_load_uri(v->web, uri.c_str());
    if (trace_enabled()) trace_mark("load asked " + o.label);
  }
  if (!o.visible) return;
  v->reveal_focus = o.focus;
  if (related) {
    v->reveal_timer = g_timeout_add(kRevealLimitMs, +[](gpointer data) -> gboolean {
      auto* view = static_cast<View*>(data);
      view->reveal_timer = 0;
      show_now(*view);
      return G_SOURCE_REMOVE;
    }, v);
    return;
  }
  show_now(*v);
}

void GtkHost::show_now(View& v) {
  if (v.reveal_focus) {
    gtk_window_present(v.window);
    return;
  }
  gtk_window_set_focus_on_map(v.window, FALSE);
  gtk_widget_show(GTK_WIDGET(v.window));
}

bool GtkHost::settle_reveal(View& v) {
  if (!v.reveal_timer) return false;
  g_source_remove(v.reveal_timer);
  v.reveal_timer = 0;
  return true;
}

bool GtkHost::shown(const View& v) { return v.reveal_timer || gtk_widget_get_visible(GTK_WIDGET(v.window)); }

void GtkHost::show_window(std::string_view label) {
  View& v = view(label);
  settle_reveal(v);
  gtk_widget_show(GTK_WIDGET(v.window));
}
void GtkHost::hide_window(std::string_view label) {
  View& v = view(label);
  settle_reveal(v);
  remember_geometry(v);
  gtk_widget_hide(GTK_WIDGET(v.window));
}
void GtkHost::focus_window(std::string_view label) {
  View& v = view(label);
  settle_reveal(v);
  gtk_window_present(v.window);
}

void GtkHost::request_close(View& v) {
  host::WindowEvent event{host::WindowEventKind::CloseRequested};
  registry_.run_window_event(*this, v.label, event);
  if (event.close_prevented) return;
  // A page that listens to close requests decides itself (and destroys the window when it agrees).
  if (v.listens("host://close-requested")) {
    emit_to_view(v, "host://close-requested", nullptr, std::nullopt);
    return;
  }
  gtk_widget_destroy(GTK_WIDGET(v.window));
}

gboolean GtkHost::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* v = static_cast<View*>(data);
  v->host->request_close(*v);
  return TRUE;  // request_close destroys the window itself when the close goes on
}

void GtkHost::on_destroy(GtkWidget*, gpointer data) {
  auto* v = static_cast<View*>(data);
  if (v->destroyed) return;
  v->destroyed = true;
  settle_reveal(*v);
  GtkHost* self = v->host;
  self->menus_.detach(v->label);
  g_signal_handlers_disconnect_by_data(v->content, v);
  g_signal_handlers_disconnect_by_data(v->web, v);
  if (v == self->first_view_) {
    self->release_deferred_loads();
    self->first_view_ = nullptr;
  }
  host::WindowEvent event{host::WindowEventKind::Destroyed};
  self->registry_.run_window_event(*self, v->label, event);
  self->emit(std::nullopt, "host://destroyed", v->label, std::nullopt);
  const std::string label = v->label;
  self->dispatch([self, label, v] {
    auto it = self->views_.find(label);
    if (it != self->views_.end() && it->second.get() == v) self->views_.erase(it);
  });
}

gboolean GtkHost::on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
  auto* v = static_cast<View*>(data);
  host::WindowEvent event{host::WindowEventKind::Focused};
  v->host->registry_.run_window_event(*v->host, v->label, event);
  v->host->emit_to_view(*v, "host://focus", nullptr, std::nullopt);
  return FALSE;
}

gboolean GtkHost::on_focus_out(GtkWidget*, GdkEvent*, gpointer data) {
  auto* v = static_cast<View*>(data);
  host::WindowEvent event{host::WindowEventKind::Blurred};
  v->host->registry_.run_window_event(*v->host, v->label, event);
  v->host->emit_to_view(*v, "host://blur", nullptr, std::nullopt);
  return FALSE;
}

gboolean GtkHost::on_configure(GtkWidget* widget, GdkEventConfigure* e, gpointer data) {
  auto* v = static_cast<View*>(data);
  v->host->remember_geometry(*v);
  const int scale = gtk_widget_get_scale_factor(widget);
  if (e->x != v->x || e->y != v->y) {
    v->x = e->x;
    v->y = e->y;
    host::WindowEvent event{host::WindowEventKind::Moved};
    v->host->registry_.run_window_event(*v->host, v->label, event);
    v->host->emit_to_view(*v, "host://moved", {{"x", e->x * scale}, {"y", e->y * scale}}, std::nullopt);
  }
  return FALSE;
}

// Resizes are reported once the page's view has its new size (the window's configure event comes
// before the view is laid out), with the view's size: what the page lays itself out by.
void GtkHost::on_view_allocated(GtkWidget* widget, GdkRectangle* allocation, gpointer data) {
  auto* v = static_cast<View*>(data);
  if (allocation->width == v->width && allocation->height == v->height) return;
  v->width = allocation->width;
  v->height = allocation->height;
  host::WindowEvent event{host::WindowEventKind::Resized};
  v->host->registry_.run_window_event(*v->host, v->label, event);
  if (!v->listens("host://resized")) return;
  const int scale = gtk_widget_get_scale_factor(widget);
  const json message = {{"event", "host://resized"},
                        {"payload", {{"width", allocation->width * scale}, {"height", allocation->height * scale}}},
                        {"source", nullptr}};
  const std::string script = "window.__SWK_HOST__ && window.__SWK_HOST__.__resized(" + to_json_text(message) + ", " +
                             std::to_string(allocation->width) + ", " + std::to_string(allocation->height) + ");";
  webkit_web_view_evaluate_javascript(v->web, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void GtkHost::release_deferred_loads_in(guint ms) {
  if (deferred_timer_) g_source_remove(deferred_timer_);
  deferred_timer_ = g_timeout_add(ms, [](gpointer p) -> gboolean {
    auto* self = static_cast<GtkHost*>(p);
    self->deferred_timer_ = 0;
    self->release_deferred_loads();
    return G_SOURCE_REMOVE;
  }, this);
}

void GtkHost::release_deferred_loads() {
  first_load_done_ = true;
  if (deferred_timer_) {
    g_source_remove(deferred_timer_);
    deferred_timer_ = 0;
  }
  for (auto& [label, v] : views_) {
    if (v->destroyed || v->deferred_uri.empty()) continue;
    const std::string uri = std::move(v->deferred_uri);
    v->deferred_uri.clear();
    webkit_web_view_load_uri(v->web, uri.c_str());
    if (trace_enabled()) trace_mark("load asked " + label);
  }
}

void GtkHost::on_load_changed(WebKitWebView*, WebKitLoadEvent load_event, gpointer data) {
  auto* v = static_cast<View*>(data);
  if (trace_enabled()) {
    static const char* names[] = {"started", "redirected", "committed", "finished"};
    trace_mark("load " + v->label + " " + names[load_event]);
  }
  // A new document starts without listeners. Until it commits, the old one lives on (and keeps
  // them when the load is refused or fails).
  if (load_event == WEBKIT_LOAD_COMMITTED) static_cast<View*>(data)->listeners.clear();
}

}  // namespace swk::gtk
