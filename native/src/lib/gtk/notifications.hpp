// System notifications through the desktop's notification service (org.freedesktop.Notifications
// on the session bus): plugin:notification's commands, and the pages' own web notifications,
// which every window's view hands over here.
#pragma once

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "lib/host/core_plugins.hpp"

namespace swk::gtk {

struct Notice {
  std::string title;
  std::string body;
  std::uint32_t replaces = 0;  // the desktop's id of a notification this one replaces
  bool clickable = false;      // offers the default action (a click on the notification)
};

class DesktopNotifications {
 public:
  explicit DesktopNotifications(std::string app_name) : app_name_(std::move(app_name)) {}
  ~DesktopNotifications();
  DesktopNotifications(const DesktopNotifications&) = delete;
  DesktopNotifications& operator=(const DesktopNotifications&) = delete;

  // Shows a notification and answers the desktop's id for it; throws CommandError with the
  // service's reason. Callable from any thread (it waits for the service's answer).
  std::uint32_t show(const Notice& notice);
  // Closes a notification shown before; best effort.
  void close(std::uint32_t id);

  // The commands keep the page's own notification ids: a later notification with the same id
  // replaces the earlier one, and cancel closes it.
  host::CommandTable commands();

  // Hands the web notifications of `view` (and its permission requests) to the desktop. Main loop.
  void attach(WebKitWebView* view);
  // Grants the embedded pages' origin the web notification permission from the start.
  static void grant_origin(WebKitWebContext* context, const char* origin_uri);

 private:
  GDBusConnection* bus();  // connects on first use; throws CommandError
  static void on_signal(GDBusConnection*, const char*, const char*, const char*, const char* signal,
                        GVariant* parameters, gpointer self);
  static gboolean on_show(WebKitWebView*, WebKitNotification* notification, gpointer self);

  std::string app_name_;
  std::mutex mutex_;
  GDBusConnection* bus_ = nullptr;
  guint closed_sub_ = 0, action_sub_ = 0;
  std::map<std::int64_t, std::uint32_t> by_page_id_;  // the page's id -> the desktop's id
  std::map<std::uint32_t, WebKitNotification*> web_;  // shown web notifications (main loop only)
};

}  // namespace swk::gtk
