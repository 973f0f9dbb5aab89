#include "lib/gtk/notifications.hpp"

#include "lib/command_error.hpp"

namespace swk::gtk {
namespace {

using host::json;

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr int kCallTimeoutMs = 5000;

[[noreturn]] void fail(const char* action, GError* error) {
  std::string reason = error ? error->message : "no answer";
  if (error && g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN))
    reason = "no notification service runs on this desktop";
  if (error) g_error_free(error);
  throw CommandError(std::string("failed to ") + action + ": " + reason);
}

std::string text_or(const json& o, const char* key, std::string fallback = {}) {
  auto it = o.find(key);
  return it != o.end() && it->is_string() ? it->get<std::string>() : fallback;
}

host::Command unsupported(const std::string& what) {
  return host::unsupported_command(what + " are not supported by the notification service of this desktop");
}

}  // namespace

DesktopNotifications::~DesktopNotifications() {
  if (bus_) {
    g_dbus_connection_signal_unsubscribe(bus_, closed_sub_);
    g_dbus_connection_signal_unsubscribe(bus_, action_sub_);
    g_object_unref(bus_);
  }
  for (auto& [id, n] : web_) {
    g_signal_handlers_disconnect_by_data(n, this);
    g_object_unref(n);
  }
}

GDBusConnection* DesktopNotifications::bus() {
  std::lock_guard lock(mutex_);
  if (bus_) return bus_;
  GError* error = nullptr;
  bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus_) fail("reach the session bus", error);
  // Signals arrive on the main loop: subscriptions made off it still deliver to the global
  // default context, since the workers push no context of their own.
  closed_sub_ = g_dbus_connection_signal_subscribe(bus_, kService, kService, "NotificationClosed", kPath, nullptr,
                                                   G_DBUS_SIGNAL_FLAGS_NONE, on_signal, this, nullptr);
  action_sub_ = g_dbus_connection_signal_subscribe(bus_, kService, kService, "ActionInvoked", kPath, nullptr,
                                                   G_DBUS_SIGNAL_FLAGS_NONE, on_signal, this, nullptr);
  return bus_;
}

std::uint32_t DesktopNotifications::show(const Notice& n) {
  GDBusConnection* connection = bus();
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  if (n.clickable) {
    g_variant_builder_add(&actions, "s", "default");
    g_variant_builder_add(&actions, "s", "Open");
  }
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      connection, kService, kPath, kService, "Notify",
      g_variant_new("(susssasa{sv}i)", app_name_.c_str(), n.replaces, "", n.title.c_str(), n.body.c_str(), &actions,
                    &hints, -1),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
  if (!reply) fail("show a notification", error);
  guint32 id = 0;
  g_variant_get(reply, "(u)", &id);
  g_variant_unref(reply);
  return id;
}

void DesktopNotifications::close(std::uint32_t id) {
  GDBusConnection* connection = bus();
  g_dbus_connection_call(connection, kService, kPath, kService, "CloseNotification", g_variant_new("(u)", id),
                         nullptr, G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, nullptr, nullptr);
}

void DesktopNotifications::on_signal(GDBusConnection*, const char*, const char*, const char*, const char* signal,
                                     GVariant* parameters, gpointer data) {
  auto* self = static_cast<DesktopNotifications*>(data);
  guint32 id = 0;
  const char* action = nullptr;
  if (g_str_equal(signal, "ActionInvoked"))
    g_variant_get(parameters, "(u&s)", &id, &action);
  else
    g_variant_get(parameters, "(uu)", &id, nullptr);
  auto it = self->web_.find(id);
  if (it == self->web_.end()) return;
  WebKitNotification* n = it->second;
  if (action) {
    if (g_str_equal(action, "default")) webkit_notification_clicked(n);
    return;
  }
  self->web_.erase(it);
  g_signal_handlers_disconnect_by_data(n, self);
  webkit_notification_close(n);
  g_object_unref(n);
}

gboolean DesktopNotifications::on_show(WebKitWebView*, WebKitNotification* n, gpointer data) {
  auto* self = static_cast<DesktopNotifications*>(data);
  const char* title = webkit_notification_get_title(n);
  const char* body = webkit_notification_get_body(n);
  std::uint32_t id = 0;
  try {
    id = self->show({title ? title : "", body ? body : "", 0, true});
  } catch (const std::exception& e) {
    g_warning("%s", e.what());
    return TRUE;  // handled: WebKit must not show it a second way
  }
  if (auto old = self->web_.find(id); old != self->web_.end()) {
    g_signal_handlers_disconnect_by_data(old->second, self);
    g_object_unref(old->second);
  }
  self->web_[id] = WEBKIT_NOTIFICATION(g_object_ref(n));
  // The page closed it.
  g_signal_connect(n, "closed", G_CALLBACK(+[](WebKitNotification* closed, gpointer p) {
                     auto* s = static_cast<DesktopNotifications*>(p);
                     for (auto it = s->web_.begin(); it != s->web_.end(); ++it) {
                       if (it->second != closed) continue;
                       const std::uint32_t desktop_id = it->first;
                       s->web_.erase(it);
                       g_signal_handlers_disconnect_by_data(closed, s);
                       g_object_unref(closed);
                       try {
                         s->close(desktop_id);
                       } catch (const std::exception&) {
                       }
                       return;
                     }
                   }),
                   self);
  return TRUE;
}

void DesktopNotifications::attach(WebKitWebView* view) {
  g_signal_connect(view, "show-notification", G_CALLBACK(on_show), this);
  g_signal_connect(view, "permission-request",
                   G_CALLBACK(+[](WebKitWebView*, WebKitPermissionRequest* request, gpointer) -> gboolean {
                     if (!WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return FALSE;
                     webkit_permission_request_allow(request);
                     return TRUE;
                   }),
                   nullptr);
}

void DesktopNotifications::grant_origin(WebKitWebContext* context, const char* origin_uri) {
  WebKitSecurityOrigin* origin = webkit_security_origin_new_for_uri(origin_uri);
  GList allowed{origin, nullptr, nullptr};
  webkit_web_context_initialize_notification_permissions(context, &allowed, nullptr);
  webkit_security_origin_unref(origin);
}

host::CommandTable DesktopNotifications::commands() {
  host::CommandTable t;
  // The desktop asks no permission of its own: a running notification service shows what it is given.
  const auto granted = [](json answer) {
    return host::Command{false, [answer](const host::CallContext&, const json&) { return answer; }};
  };
  t["is_permission_granted"] = granted(true);
  t["permission_state"] = granted("granted");
  t["request_permission"] = granted("granted");
  t["check_permissions"] = granted("granted");
  const auto notify = [this](const json& options) {
    if (!options.is_object()) throw CommandError("invalid args `options` for command `notify`: expected an object");
    Notice notice{text_or(options, "title"), text_or(options, "body")};
    const json id = options.value("id", json());
    if (id.is_number_integer()) {
      std::lock_guard lock(mutex_);
      if (auto it = by_page_id_.find(id.get<std::int64_t>()); it != by_page_id_.end()) notice.replaces = it->second;
    }
    const std::uint32_t shown = show(notice);
    if (id.is_number_integer()) {
      std::lock_guard lock(mutex_);
      by_page_id_[id.get<std::int64_t>()] = shown;
    }
  };
  // Blocking: they wait for the service's answer on a worker, not on the main loop.
  t["notify"] = {true, [notify](const host::CallContext&, const json& args) -> json {
                   notify(args.value("options", json()));
                   return nullptr;
                 }};
  t["show"] = t["notify"];
  t["batch"] = {true, [notify](const host::CallContext&, const json& args) -> json {
                  const json list = args.value("notifications", json());
                  if (!list.is_array())
                    throw CommandError("invalid args `notifications` for command `batch`: expected a list");
                  for (const json& options : list) notify(options);
                  return nullptr;
                }};
  t["cancel"] = {true, [this](const host::CallContext&, const json& args) -> json {
                   const json ids = args.value("notifications", json());
                   if (!ids.is_array())
                     throw CommandError("invalid args `notifications` for command `cancel`: expected a list of ids");
                   for (const json& id : ids) {
                     if (!id.is_number_integer()) continue;
                     std::optional<std::uint32_t> shown;
                     {
                       std::lock_guard lock(mutex_);
                       if (auto it = by_page_id_.find(id.get<std::int64_t>()); it != by_page_id_.end()) {
                         shown = it->second;
                         by_page_id_.erase(it);
                       }
                     }
                     if (shown) close(*shown);
                   }
                   return nullptr;
                 }};
  t["register_action_types"] = unsupported("notification actions");
  t["register_listener"] = unsupported("notification actions");
  t["get_pending"] = unsupported("scheduled notifications");
  t["get_active"] = unsupported("lists of shown notifications");
  t["remove_active"] = unsupported("lists of shown notifications");
  t["create_channel"] = unsupported("notification channels");
  t["delete_channel"] = unsupported("notification channels");
  t["list_channels"] = unsupported("notification channels");
  return t;
}

}  // namespace swk::gtk
