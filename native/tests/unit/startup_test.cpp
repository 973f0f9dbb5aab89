/*
 * Checks how the host starts and the small conversions it relies on. Plugins are registered in a
 * fixed order, and their window hooks later run in that same order. Setup creates the tray window
 * through the Host interface and then calls back to register the link schemes. A recording host
 * stands in for the real one, so these steps are compared as a list of text lines and no window is
 * opened. The remaining tests cover the context thread, configuration, environment values, theme
 * settings, locales, origins and event names.
 */
#include <gtest/gtest.h>

#include <pthread.h>

#include <cstdlib>

#include "lib/context/config.hpp"
#include "lib/host/core_plugins.hpp"
#include "lib/host/env.hpp"
#include "lib/host/settings.hpp"
#include "lib/host/startup.hpp"

#include "../fixtures/temp_dir.hpp"

using namespace swk::host;

namespace {

class RecordingHost : public Host {
 public:
  std::vector<std::string> log;
  bool fail_hide = false;
  std::vector<std::string> window_labels() const override { return {"main", "tray"}; }
  void create_window(const WindowOptions& o) override {
    // Visibility is written for each window, while the other flags appear only when they differ
    // from an ordinary window. The expected text in the setup test depends on this exact order and
    // spacing.
    log.push_back("create " + o.label + " " + o.url + (o.visible ? " visible" : " hidden") +
                  (o.decorations ? "" : " undecorated") + (o.always_on_top ? " on-top" : "") +
                  (o.skip_taskbar ? " no-taskbar" : "") + " " + std::to_string(o.width) + "x" + std::to_string(o.height));
  }
  void show_window(std::string_view) override {}
  void hide_window(std::string_view l) override {
    log.push_back("hide " + std::string(l));
    if (fail_hide) throw std::runtime_error("gone");
  }
  void focus_window(std::string_view) override {}
  void emit(const std::optional<std::string>&, const std::string&, const json&, const std::optional<std::string>&) override {}
  void listen(const std::string&, const std::string&, std::int64_t) override {}
  void unlisten(const std::string&, const std::string&, std::int64_t) override {}
  void exit(int) override {}
  // Runs the task at once on the calling thread, so its effects are in the log before the caller
  // goes on.
  void dispatch(std::function<void()> task) override { task(); }
};

}  // namespace

TEST(Startup, PluginsRegisterInTheirFixedOrder) {
  swk::testing::TempDir dir;
  swk::AppFolders folders;
  folders.config = dir.path();
  const auto config = swk::context::build_config();
  PluginRegistry registry;
  assemble_plugins(registry, config, make_desktop_state(config, folders, {"/usr/bin/scrollwick"}));
  // The whole list is compared, so adding or moving a plugin means changing it here as well.
  EXPECT_EQ(registry.order(),
            (std::vector<std::string>{"notification", "global-shortcut", "window-state", "window-state-scale",
                                      "single-instance", kWindowEventHookName, "fs", "os", "http", "sql", "opener",
                                      "deep-link", "clipboard-manager", "process"}));
  // Names are unique: fs is registered already, so a second one throws.
  EXPECT_THROW(registry.add({.name = "fs"}), std::logic_error);
}

TEST(Startup, HooksRunInRegistrationOrderAndSwallowFailures) {
  PluginRegistry registry;
  std::vector<std::string> seen;
  registry.add({.name = "restore", .window_ready = [&](Host&, const std::string& l) { seen.push_back("restore " + l); }});
  // Placed between the two working hooks, so the result shows that its exception neither stops the
  // later hook nor reaches the caller.
  registry.add({.name = "broken", .window_ready = [&](Host&, const std::string&) { throw std::runtime_error("x"); }});
  registry.add({.name = "rescale", .window_ready = [&](Host&, const std::string& l) { seen.push_back("rescale " + l); }});
  RecordingHost host;
  registry.run_window_ready(host, "bible-1");
  EXPECT_EQ(seen, (std::vector<std::string>{"restore bible-1", "rescale bible-1"}));
}

TEST(Startup, SetupCreatesTheHiddenTrayWindowThenRegistersTheSchemes) {
  RecordingHost host;
  // The callback writes to the same log as the host, so one comparison covers the order of both
  // steps.
  setup_app(host, swk::context::build_config(), [&] { host.log.push_back("schemes"); });
  EXPECT_EQ(host.log, (std::vector<std::string>{"create tray tray.html hidden undecorated on-top no-taskbar 360x540",
                                                "schemes"}));
}

TEST(Startup, ContextThreadHasAnEightMebibyteStackAndPassesFailuresOn) {
  // If the assertion in the thread fails, it leaves only the lambda. The size then stays 0 and the
  // check after the call fails too.
  size_t stack = 0;
  run_on_context_thread([&] {
    pthread_attr_t attr;
    ASSERT_EQ(pthread_getattr_np(pthread_self(), &attr), 0);
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
  });
  EXPECT_GE(stack, kContextStackSize);
  // An exception that leaves a thread's function would normally end the process, so it has to be
  // carried over and thrown again in the caller.
  EXPECT_THROW(run_on_context_thread([] { throw std::runtime_error("bad context"); }), std::runtime_error);
}

TEST(Startup, ConfigurationValues) {
  swk::context::AppConfig c = swk::context::build_config();
  EXPECT_EQ(c.identifier, "scroll.wick.app");
  EXPECT_EQ(c.version.major, 3u);
  EXPECT_EQ(c.version.minor, 8u);
  EXPECT_EQ(c.version.patch, 2u);
  EXPECT_EQ(c.main_window.label, "main");
  EXPECT_EQ(c.main_window.url, "index.html");
  EXPECT_EQ(c.main_window.min_width, 360);
  EXPECT_EQ(c.main_window.min_height, 480);
  EXPECT_EQ(c.deep_link_schemes, (std::vector<std::string>{"bible", "swk", "scrollwick"}));
  EXPECT_EQ(c.plugins["deep-link"]["mobile"].size(), 3u);

  EXPECT_TRUE(swk::context::parse_semver("10.0.1-beta+7"));
  // Exactly three numeric parts are required, and a leading zero as in 03 is refused.
  for (const char* bad : {"", "3.8", "3.8.2.1", "03.8.2", "3..2", "a.b.c", "3.8.x"})
    EXPECT_FALSE(swk::context::parse_semver(bad)) << bad;
}

TEST(Environment, RefreshKeepsValuesAndSkipsUnsetOrInvalid) {
  // The variable may exist in the environment the tests were started from, so it is removed first.
  unsetenv("SWK_TEST_UNSET");
  setenv("SWK_TEST_SET", "/usr/bin:/bin", 1);
  // The byte e9 opens a three-byte UTF-8 sequence that never continues, so this value is invalid.
  // The refresh leaves it as it was and still reports success.
  setenv("SWK_TEST_BAD", "caf\xe9", 1);
  EXPECT_TRUE(refresh_env_vars({"SWK_TEST_UNSET", "SWK_TEST_SET", "SWK_TEST_BAD"}));
  EXPECT_EQ(std::getenv("SWK_TEST_UNSET"), nullptr);
  EXPECT_STREQ(std::getenv("SWK_TEST_SET"), "/usr/bin:/bin");
  EXPECT_STREQ(std::getenv("SWK_TEST_BAD"), "caf\xe9");
  EXPECT_TRUE(is_valid_utf8("Gen\xc3\xa8se \xe2\x80\xa8 \xf0\x9f\x93\x96"));
  // In order: a sequence cut short, an overlong form of the slash, a surrogate, a code point above
  // U+10FFFF, and a byte that UTF-8 never uses.
  for (const char* bad : {"\xc3", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xff"}) EXPECT_FALSE(is_valid_utf8(bad));
}

TEST(Settings, RegistryAndColourSchemeRules) {
  EXPECT_TRUE(taskbar_light_from_registry(std::uint32_t{1}));
  // Only the number 1 means light. Other numbers, a missing value and a value of another type
  // count as dark.
  for (RegistryValue v : {RegistryValue{std::uint32_t{0}}, RegistryValue{std::uint32_t{2}}, RegistryValue{RegistryMissing{}},
                          RegistryValue{RegistryOtherType{}}})
    EXPECT_FALSE(taskbar_light_from_registry(v));
  EXPECT_TRUE(taskbar_light_from_color_scheme("prefer-light"));
  EXPECT_FALSE(taskbar_light_from_color_scheme("prefer-dark"));
  EXPECT_FALSE(taskbar_light_from_color_scheme("default"));
  EXPECT_FALSE(taskbar_light_from_color_scheme(std::nullopt));
}

TEST(HostValues, OsAndOrigin) {
  EXPECT_EQ(os_release_version("NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n"), "12");
  // A file without VERSION_ID gives no value, not an empty string.
  EXPECT_EQ(os_release_version("ID=arch\n"), std::nullopt);
  // The encoding is cut off and the underscore becomes a hyphen. The C locale names no language,
  // so it has no tag.
  EXPECT_EQ(locale_to_bcp47("en_US.UTF-8"), "en-US");
  EXPECT_EQ(locale_to_bcp47("C.UTF-8"), std::nullopt);
  EXPECT_EQ(origin_of("swk://app/index.html?x#y"), "swk://app");
  // The host is lowered and the port kept, because origins are compared as text.
  EXPECT_EQ(origin_of("https://Evil.example:8443/"), "https://evil.example:8443");
  EXPECT_EQ(origin_of("about:blank"), "null");
  EXPECT_FALSE(is_valid_event_name(""));
  EXPECT_FALSE(is_valid_event_name("a b"));
  EXPECT_TRUE(is_valid_event_name("host://close-requested"));
}
