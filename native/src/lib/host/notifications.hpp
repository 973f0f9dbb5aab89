// Notifications through the desktop's notification service (org.freedesktop.Notifications on the
// session bus), and plugin:notification's commands over it.
//
// Nothing here waits for the service: each notification is sent without blocking and answered
// when the service replies, within a time limit, and only so many may wait for a reply at once.
// A service that hangs costs its callers an error, never the main loop or a worker thread.
// Main loop's thread only.
#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "lib/host/core_plugins.hpp"

namespace swk::host {

struct Notice {
  std::string title;
  std::string body;
  std::uint32_t replaces = 0;  // the desktop's id of a notification this one replaces
  bool clickable = false;      // offers the default action (a click on the notification)
};

struct NotificationLimits {
  int reply_ms = 5000;     // how long a notification waits for the service's reply
  unsigned in_flight = 8;  // notifications waiting for a reply at once; one more fails at once
};

class NotificationService {
 public:
  explicit NotificationService(std::string app_name, NotificationLimits limits = {});
  ~NotificationService();
  NotificationService(const NotificationService&) = delete;
  NotificationService& operator=(const NotificationService&) = delete;

  // The desktop's id of a shown notification, or the error text.
  using Shown = std::function<void(std::optional<std::uint32_t> id, const std::string& error)>;
  // Sends the notification; `done` runs later on the main loop, or at once when the service is
  // out of reach or too many notifications wait already.
  void show(const Notice& notice, Shown done);
  // Closes a notification shown before; best effort, nothing waits.
  void close(std::uint32_t id);

  // What the service says of a notification: `action` is the invoked action's key, or none when
  // the notification was closed.
  using SignalHandler = std::function<void(std::uint32_t id, const std::optional<std::string>& action)>;
  void on_signal(SignalHandler handler) { signal_handler_ = std::move(handler); }

  // The commands keep the page's own notification ids: a later notification with the same id
  // replaces the earlier one, and cancel closes it.
  CommandTable commands();

 private:
  GDBusConnection* bus();  // connects on first use; throws CommandError
  static void on_bus_signal(GDBusConnection*, const char*, const char*, const char*, const char* signal,
                            GVariant* parameters, gpointer self);

  std::string app_name_;
  NotificationLimits limits_;
  GDBusConnection* bus_ = nullptr;
  guint closed_sub_ = 0, action_sub_ = 0;
  unsigned in_flight_ = 0;
  // Replies that arrive after the service object is gone find this expired.
  std::shared_ptr<NotificationService*> self_;
  SignalHandler signal_handler_;
  std::map<std::int64_t, std::uint32_t> by_page_id_;  // the page's id -> the desktop's id
};

}  // namespace swk::host
