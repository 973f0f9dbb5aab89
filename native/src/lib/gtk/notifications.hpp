// The pages' own web notifications, handed to the desktop's notification service along with
// plugin:notification's commands (lib/host/notifications.hpp).
#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <map>
#include <string>

#include "lib/host/notifications.hpp"

namespace swk::gtk {

class DesktopNotifications {
 public:
  explicit DesktopNotifications(std::string app_name);
  ~DesktopNotifications();
  DesktopNotifications(const DesktopNotifications&) = delete;
  DesktopNotifications& operator=(const DesktopNotifications&) = delete;

  host::CommandTable commands() { return service_.commands(); }

  // Hands the web notifications of `view` (and its permission requests) to the desktop. Main loop.
  void attach(WebKitWebView* view);
  // Grants the embedded pages' origin the web notification permission from the start.
  static void grant_origin(WebKitWebContext* context, const char* origin_uri);

 private:
  static gboolean on_show(WebKitWebView*, WebKitNotification* notification, gpointer self);
  static void on_closed_by_page(WebKitNotification* notification, gpointer self);
  void forget(WebKitNotification* notification);

  host::NotificationService service_;
  std::map<std::uint32_t, WebKitNotification*> web_;  // shown web notifications, by the desktop's id
};

}  // namespace swk::gtk
