/*
 * Shows the web notifications of attached views through the desktop's notification service and
 * carries clicks and closes between the two. A notification is referenced when the page shows it
 * and filed in web_ under the desktop's id once the service answers. From then on a close from
 * either side removes the entry, disconnects our "closed" handler and drops that reference.
 */
#include "lib/gtk/notifications.hpp"

namespace swk::gtk {

DesktopNotifications::DesktopNotifications(std::string app_name) : service_(std::move(app_name)) {
  service_.on_signal([this](std::uint32_t id, const std::optional<std::string>& action) {
    // Ids that are not in web_ belong to no web notification and are ignored.
    auto it = web_.find(id);
    if (it == web_.end()) return;
    WebKitNotification* n = it->second;
    // A signal with an action leaves the entry in place; one without an action means the
    // notification is gone.
    if (action) {
      if (*action == "default") webkit_notification_clicked(n);
      return;
    }
    // Erased and disconnected before the close, because webkit_notification_close emits "closed"
    // and would otherwise run on_closed_by_page on this same entry.
    web_.erase(it);
    forget(n);
    webkit_notification_close(n);
    g_object_unref(n);
  });
}

DesktopNotifications::~DesktopNotifications() {
  for (auto& [id, n] : web_) {
    // The handlers carry `this`, and WebKit may keep the notification alive longer.
    forget(n);
    g_object_unref(n);
  }
}

void DesktopNotifications::forget(WebKitNotification* n) { g_signal_handlers_disconnect_by_data(n, this); }

// The page closed it: once shown, it closes on the desktop too; while it waits for the service,
// the service's answer finds it marked.
void DesktopNotifications::on_closed_by_page(WebKitNotification* closed, gpointer data) {
  auto* self = static_cast<DesktopNotifications*>(data);
  self->forget(closed);
  for (auto it = self->web_.begin(); it != self->web_.end(); ++it) {
    if (it->second != closed) continue;
    // Copied first, since erasing invalidates the iterator.
    const std::uint32_t desktop_id = it->first;
    self->web_.erase(it);
    g_object_unref(closed);
    // An exception must not unwind through GLib's C signal code.
    try {
      self->service_.close(desktop_id);
    } catch (const std::exception&) {
    }
    return;
  }
  // The reference stays with the callback in on_show, which releases it.
  g_object_set_data(G_OBJECT(closed), "swk-closed", GINT_TO_POINTER(1));
}

gboolean DesktopNotifications::on_show(WebKitWebView*, WebKitNotification* n, gpointer data) {
  auto* self = static_cast<DesktopNotifications*>(data);
  const char* title = webkit_notification_get_title(n);
  const char* body = webkit_notification_get_body(n);
  g_object_ref(n);
  g_signal_connect(n, "closed", G_CALLBACK(on_closed_by_page), self);
  self->service_.show({title ? title : "", body ? body : "", 0, true},
                      [self, n](std::optional<std::uint32_t> id, const std::string& error) {
                        if (!id) g_warning("%s", error.c_str());
                        if (!id || g_object_get_data(G_OBJECT(n), "swk-closed")) {
                          self->forget(n);
                          if (id) self->service_.close(*id);
                          g_object_unref(n);
                          return;
                        }
                        // The service may hand out an id again; the earlier holder's reference
                        // would leak if it were just overwritten.
                        if (auto old = self->web_.find(*id); old != self->web_.end()) {
                          self->forget(old->second);
                          g_object_unref(old->second);
                        }
                        self->web_[*id] = n;
                      });
  return TRUE;  // handled: WebKit must not show it a second way
}

void DesktopNotifications::attach(WebKitWebView* view) {
  g_signal_connect(view, "show-notification", G_CALLBACK(on_show), this);
  g_signal_connect(view, "permission-request",
                   G_CALLBACK(+[](WebKitWebView*, WebKitPermissionRequest* request, gpointer) -> gboolean {
                     // FALSE leaves other kinds of request to WebKit's default handling.
                     if (!WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return FALSE;
                     webkit_permission_request_allow(request);
                     return TRUE;
                   }),
                   nullptr);
}

void DesktopNotifications::grant_origin(WebKitWebContext* context, const char* origin_uri) {
  WebKitSecurityOrigin* origin = webkit_security_origin_new_for_uri(origin_uri);
  // A one-element list on the stack, so there is no list to free.
  GList allowed{origin, nullptr, nullptr};
  webkit_web_context_initialize_notification_permissions(context, &allowed, nullptr);
  webkit_security_origin_unref(origin);
}

}  // namespace swk::gtk
