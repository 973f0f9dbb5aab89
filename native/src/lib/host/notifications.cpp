/*
 * Sends notifications to the desktop's service over D-Bus without blocking and maps page commands
 * onto that. A command turns its arguments into a Notice and passes it to show(), whose callback
 * later carries the desktop's id or an error text back to the page's reply. The id map and the
 * count of waiting calls have no lock, so all of it belongs to one thread. Destroying the object
 * drops its signal subscriptions and expires self_, which tells late replies to touch nothing.
 */
#include "lib/host/notifications.hpp"

#include <vector>

#include "lib/command_error.hpp"

namespace swk::host {
namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";

// Takes ownership of `error` and frees it, so a caller must not use it afterwards. A null error
// reads "no answer"; an unknown service gives, for example, "failed to show a notification: no
// notification service runs on this desktop".
std::string failure(const char* action, GError* error) {
  std::string reason = error ? error->message : "no answer";
  if (error && g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN))
    reason = "no notification service runs on this desktop";
  else if (error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT))
    reason = "the notification service does not answer";
  if (error) g_error_free(error);
  return std::string("failed to ") + action + ": " + reason;
}

std::string text_or(const json& o, const char* key) {
  auto it = o.find(key);
  return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

Command unsupported(const std::string& what) {
  return unsupported_command(what + " are not supported by the notification service of this desktop");
}

// State of one Notify call. `in_flight` points into the service object, so it may be followed only
// once `owner` is found alive.
struct PendingShow {
  std::weak_ptr<NotificationService*> owner;
  unsigned* in_flight;
  NotificationService::Shown done;
};

}  // namespace

NotificationService::NotificationService(std::string app_name, NotificationLimits limits)
    : app_name_(std::move(app_name)), limits_(limits), self_(std::make_shared<NotificationService*>(this)) {}

NotificationService::~NotificationService() {
  // Calls still under way are not cancelled; their callbacks run later and find this expired.
  self_.reset();
  if (!bus_) return;
  g_dbus_connection_signal_unsubscribe(bus_, closed_sub_);
  g_dbus_connection_signal_unsubscribe(bus_, action_sub_);
  g_object_unref(bus_);
}

// Signals arrive in the main context of the thread that subscribes, so the first use must come
// from the main loop's thread. A failed attempt leaves bus_ null, and the next call tries again.
GDBusConnection* NotificationService::bus() {
  if (bus_) return bus_;
  GError* error = nullptr;
  // The toolkit connected to the session bus at start: this finds that connection.
  bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus_) throw CommandError(failure("reach the session bus", error));
  closed_sub_ = g_dbus_connection_signal_subscribe(bus_, kService, kService, "NotificationClosed", kPath, nullptr,
                                                   G_DBUS_SIGNAL_FLAGS_NONE, on_bus_signal, this, nullptr);
  action_sub_ = g_dbus_connection_signal_subscribe(bus_, kService, kService, "ActionInvoked", kPath, nullptr,
                                                   G_DBUS_SIGNAL_FLAGS_NONE, on_bus_signal, this, nullptr);
  return bus_;
}

void NotificationService::show(const Notice& n, Shown done) {
  GDBusConnection* connection = nullptr;
  try {
    connection = bus();
  } catch (const CommandError& e) {
    return done(std::nullopt, e.what());
  }
  // With the default limit of 8, a ninth notification fails here while eight still wait.
  if (in_flight_ >= limits_.in_flight)
    return done(std::nullopt, "failed to show a notification: the notification service does not answer");
  ++in_flight_;
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  if (n.clickable) {
    g_variant_builder_add(&actions, "s", "default");
    g_variant_builder_add(&actions, "s", "Open");
  }
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  // g_variant_new consumes both builders and the call takes over the floating variant, so none of
  // them needs freeing here.
  g_dbus_connection_call(
      connection, kService, kPath, kService, "Notify",
      g_variant_new("(susssasa{sv}i)", app_name_.c_str(), n.replaces, "", n.title.c_str(), n.body.c_str(), &actions,
                    &hints, -1),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, limits_.reply_ms, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        // GIO runs this callback once, be it for a reply, an error or the timeout, so the
        // unique_ptr frees the PendingShow in each case.
        std::unique_ptr<PendingShow> pending(static_cast<PendingShow*>(data));
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        if (!pending->owner.lock()) {  // the service object is gone, and its callers with it
          if (reply) g_variant_unref(reply);
          if (error) g_error_free(error);
          return;
        }
        // Lowered before `done` runs, so that `done` may send another notification into the freed
        // slot.
        --*pending->in_flight;
        if (!reply) return pending->done(std::nullopt, failure("show a notification", error));
        guint32 id = 0;
        g_variant_get(reply, "(u)", &id);
        g_variant_unref(reply);
        pending->done(id, {});
      },
      new PendingShow{self_, &in_flight_, std::move(done)});
}

void NotificationService::close(std::uint32_t id) {
  // No callback is given, so the outcome is dropped; bus() can still throw when the session bus is
  // out of reach.
  g_dbus_connection_call(bus(), kService, kPath, kService, "CloseNotification", g_variant_new("(u)", id), nullptr,
                         G_DBUS_CALL_FLAGS_NONE, limits_.reply_ms, nullptr, nullptr, nullptr);
}

void NotificationService::on_bus_signal(GDBusConnection*, const char*, const char*, const char*, const char* signal,
                                        GVariant* parameters, gpointer data) {
  // The subscriptions hold this raw pointer, which is why the destructor must unsubscribe both.
  auto* self = static_cast<NotificationService*>(data);
  if (!self->signal_handler_) return;
  guint32 id = 0;
  if (g_str_equal(signal, "ActionInvoked")) {
    const char* action = nullptr;
    // "&s" borrows the text from `parameters`, so the handler is given a std::string copy.
    g_variant_get(parameters, "(u&s)", &id, &action);
    self->signal_handler_(id, std::string(action ? action : ""));
  } else {
    g_variant_get(parameters, "(uu)", &id, nullptr);
    self->signal_handler_(id, std::nullopt);
  }
}

// The commands capture `this`, so the table must not be used after the service object is
// destroyed.
CommandTable NotificationService::commands() {
  CommandTable t;
  // The desktop asks no permission of its own: a running notification service shows what it is given.
  const auto granted = [](json answer) {
    return Command{false, [answer](const CallContext&, const json&) { return answer; }};
  };
  t["is_permission_granted"] = granted(true);
  t["permission_state"] = granted("granted");
  t["request_permission"] = granted("granted");
  t["check_permissions"] = granted("granted");

  const auto notice_of = [](const json& options, const char* command) {
    if (!options.is_object())
      throw CommandError(std::string("invalid args `options` for command `") + command + "`: expected an object");
    return Notice{text_or(options, "title"), text_or(options, "body")};
  };
  // Sends one notification; `done` gets the error text, empty once the service showed it.
  const auto notify = [this](const json& options, Notice notice, std::function<void(const std::string&)> done) {
    const json page_id = options.value("id", json());
    // If the desktop numbers the page's notification 7 as 42, the map holds 7 -> 42 and the next
    // one with id 7 is sent with replaces = 42. Without an integer id nothing is looked up or
    // stored.
    if (page_id.is_number_integer())
      if (auto it = by_page_id_.find(page_id.get<std::int64_t>()); it != by_page_id_.end()) notice.replaces = it->second;
    show(notice, [this, page_id, done = std::move(done)](std::optional<std::uint32_t> shown, const std::string& error) {
      if (shown && page_id.is_number_integer()) by_page_id_[page_id.get<std::int64_t>()] = *shown;
      done(shown ? std::string() : error);
    });
  };
  const auto answer = [](const Reply& reply) {
    return [reply](const std::string& error) {
      reply(error.empty() ? CallResult::success(nullptr) : CallResult::failure(error));
    };
  };
  t["notify"].start = [notify, notice_of, answer](const CallContext&, const json& args, Reply reply) {
    const json options = args.value("options", json());
    // notice_of runs first and rejects anything but an object, which the lookup of "id" inside
    // notify relies on.
    notify(options, notice_of(options, "notify"), answer(reply));
  };
  t["show"] = t["notify"];
  t["batch"].start = [notify, notice_of, answer](const CallContext&, const json& args, Reply reply) {
    const json list = args.value("notifications", json());
    if (!list.is_array()) throw CommandError("invalid args `notifications` for command `batch`: expected a list");
    std::vector<Notice> notices;
    // All entries are checked before the first is sent, so a malformed third entry leaves nothing
    // shown.
    for (const json& options : list) notices.push_back(notice_of(options, "batch"));
    // An empty list would otherwise get no answer, since only a notification's callback lowers the
    // counter.
    if (notices.empty()) return reply(CallResult::success(nullptr));
    // Answered once every notification has its reply, with the first failure.
    struct Batch {
      size_t waiting;
      std::string error;
      Reply reply;
    };
    // The count is complete before anything is sent, because notify may answer at once. If the
    // first of three fails immediately, the count goes from 3 to 2 and the reply still waits for
    // the other two.
    auto batch = std::make_shared<Batch>(Batch{notices.size(), {}, reply});
    for (size_t i = 0; i < notices.size(); ++i)
      notify(list[i], notices[i], [batch, answer](const std::string& error) {
        // The first failure is the first to arrive, which need not be the first in the list.
        if (batch->error.empty()) batch->error = error;
        if (--batch->waiting == 0) answer(batch->reply)(batch->error);
      });
  };
  // Runs on the main loop and not on a worker, because it changes by_page_id_. Ids that are not
  // integers or are not in the map are passed over.
  t["cancel"] = {false, [this](const CallContext&, const json& args) -> json {
                   const json ids = args.value("notifications", json());
                   if (!ids.is_array())
                     throw CommandError("invalid args `notifications` for command `cancel`: expected a list of ids");
                   for (const json& id : ids) {
                     if (!id.is_number_integer()) continue;
                     auto it = by_page_id_.find(id.get<std::int64_t>());
                     if (it == by_page_id_.end()) continue;
                     // Copied before the erase invalidates the iterator. An entry exists only
                     // after a notification was shown, so close() finds the bus already connected.
                     const std::uint32_t shown = it->second;
                     by_page_id_.erase(it);
                     close(shown);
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

}  // namespace swk::host
