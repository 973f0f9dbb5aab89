// The notification service's client against a private session bus, with a stand-in for the
// desktop's service that answers, hangs or is gone: nothing waits for it, a hung one costs its
// callers an error after the time limit, and only so many notifications wait at once.
#include <gtest/gtest.h>

#include <gio/gio.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lib/command_error.hpp"
#include "lib/host/notifications.hpp"

namespace swk::host {
namespace {

constexpr const char* kName = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kXml = R"(<node><interface name="org.freedesktop.Notifications">
  <method name="Notify"><arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
    <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
    <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/></method>
  <method name="CloseNotification"><arg type="u" direction="in"/></method>
</interface></node>)";

// The desktop's service on its own connection: records each Notify, then answers it or keeps it
// unanswered.
class FakeService {
 public:
  explicit FakeService(const char* address) {
    connection_ = g_dbus_connection_new_for_address_sync(
        address, GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kXml, nullptr);
    static const GDBusInterfaceVTable vtable{on_call, nullptr, nullptr, {}};
    object_ = g_dbus_connection_register_object(connection_, kPath, node->interfaces[0], &vtable, this, nullptr, nullptr);
    g_dbus_node_info_unref(node);
    request_name("RequestName", g_variant_new("(su)", kName, 0u));
  }
  ~FakeService() {
    for (GDBusMethodInvocation* call : held_) g_object_unref(call);
    g_dbus_connection_unregister_object(connection_, object_);
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
  }
  void leave() { request_name("ReleaseName", g_variant_new("(s)", kName)); }

  bool hangs = false;
  std::vector<std::pair<std::uint32_t, std::string>> notified;  // replaces id, title

 private:
  void request_name(const char* method, GVariant* args) {
    GVariant* reply = g_dbus_connection_call_sync(connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", method, args, nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (reply) g_variant_unref(reply);
  }
  static void on_call(GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant* params,
                      GDBusMethodInvocation* call, gpointer data) {
    auto* self = static_cast<FakeService*>(data);
    if (g_str_equal(method, "CloseNotification")) return g_dbus_method_invocation_return_value(call, nullptr);
    guint32 replaces = 0;
    const char* title = nullptr;
    g_variant_get(params, "(&su&s&s&sasa{sv}i)", nullptr, &replaces, nullptr, &title, nullptr, nullptr, nullptr, nullptr);
    self->notified.emplace_back(replaces, title);
    if (self->hangs) {
      self->held_.push_back(G_DBUS_METHOD_INVOCATION(g_object_ref(call)));
      return;
    }
    g_dbus_method_invocation_return_value(call, g_variant_new("(u)", guint32(self->notified.size())));
  }

  GDBusConnection* connection_ = nullptr;
  guint object_ = 0;
  std::vector<GDBusMethodInvocation*> held_;
};

// Runs the main loop until `done` holds (or a generous deadline passes, failing the test).
void spin_until(const std::function<bool()>& done) {
  bool late = false;
  const guint timer = g_timeout_add(20000, [](gpointer p) -> gboolean { *static_cast<bool*>(p) = true; return G_SOURCE_REMOVE; }, &late);
  while (!done() && !late) g_main_context_iteration(nullptr, TRUE);
  if (!late) g_source_remove(timer);
  ASSERT_FALSE(late) << "the main loop waited in vain";
}

class NotificationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bus_ = g_test_dbus_new(G_TEST_DBUS_NONE);
    g_test_dbus_up(bus_);
    desktop_.emplace(g_test_dbus_get_bus_address(bus_));
    service_.emplace("Scrollwick", NotificationLimits{.reply_ms = 2000, .in_flight = 2});
  }
  void TearDown() override {
    service_.reset();  // lets go of the bus before it goes down
    desktop_.reset();
    g_test_dbus_down(bus_);
    g_object_unref(bus_);
  }

  struct Outcome {
    bool answered = false;
    std::optional<std::uint32_t> id;
    std::string error;
  };
  // Sends one notification; the outcome fills in when the service's answer (or its absence) is known.
  std::shared_ptr<Outcome> show(const std::string& title) {
    auto outcome = std::make_shared<Outcome>();
    service_->show({.title = title, .body = {}}, [outcome](std::optional<std::uint32_t> id, const std::string& error) {
      *outcome = {true, id, error};
    });
    return outcome;
  }

  GTestDBus* bus_ = nullptr;
  std::optional<FakeService> desktop_;
  std::optional<NotificationService> service_;
};

TEST_F(NotificationsTest, AnsweredHungAndAbsentServices) {
  const std::string no_answer = "failed to show a notification: the notification service does not answer";
  auto shown = show("first");
  spin_until([&] { return shown->answered; });
  EXPECT_EQ(shown->id, 1u);

  // Hung: the calls return at once; one beyond the bound fails at once, the others at the limit.
  desktop_->hangs = true;
  auto a = show("a"), b = show("b"), c = show("c");
  EXPECT_FALSE(a->answered);
  EXPECT_TRUE(c->answered) << "over the bound: refused without waiting";
  EXPECT_EQ(c->error, no_answer);
  spin_until([&] { return a->answered && b->answered; });
  EXPECT_EQ(a->error, no_answer);
  EXPECT_EQ(b->error, no_answer);

  // Answering again: the bound is free once more.
  desktop_->hangs = false;
  auto again = show("again");
  spin_until([&] { return again->answered; });
  EXPECT_TRUE(again->id) << again->error;

  desktop_->leave();
  auto gone = show("gone");
  spin_until([&] { return gone->answered; });
  EXPECT_EQ(gone->error, "failed to show a notification: no notification service runs on this desktop");
}

TEST_F(NotificationsTest, CommandsAnswerLaterAndKeepThePagesIds) {
  const CommandTable commands = service_->commands();
  std::vector<CallResult> answers;
  const auto call = [&](const char* name, const json& args) {
    const size_t before = answers.size();
    commands.at(name).start({}, args, [&](CallResult r) { answers.push_back(std::move(r)); });
    spin_until([&] { return answers.size() > before; });
    return answers.back();
  };
  EXPECT_TRUE(call("notify", {{"options", {{"id", 7}, {"title", "Verse of the day"}}}}).ok);
  EXPECT_TRUE(call("notify", {{"options", {{"id", 7}, {"title", "Verse of the day, again"}}}}).ok);
  ASSERT_EQ(desktop_->notified.size(), 2u);
  EXPECT_EQ(desktop_->notified[1], std::make_pair(1u, std::string("Verse of the day, again"))) << "replaces the first";

  desktop_->hangs = true;
  const CallResult hung = call("batch", {{"notifications", {{{"title", "x"}}, {{"title", "y"}}, {{"title", "z"}}}}});
  EXPECT_EQ(hung.error, "failed to show a notification: the notification service does not answer");
  EXPECT_EQ(answers.size(), 3u) << "a batch answers once";
  EXPECT_THROW(commands.at("notify").start({}, {{"options", 5}}, [](CallResult) {}), CommandError);
}

}  // namespace
}  // namespace swk::host
