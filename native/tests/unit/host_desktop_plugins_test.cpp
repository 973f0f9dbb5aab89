// The desktop plugins as the host runs them: which window events save and what ends up in the
// state file, restore before rescale for a ready window, the current deep link across starts,
// the chrome flag, and the monitor that holds a point.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>

#include "../fixtures/temp_dir.hpp"
#include "lib/context/config.hpp"
#include "lib/desktop/chrome_palette.hpp"
#include "lib/host/desktop_plugins.hpp"
#include "lib/host/startup.hpp"

namespace swk::host {
namespace {

using desktop::Monitor;

// Stands in for the real host: the public fields set what it answers, and calls that act on
// windows or emit events are written to log as text. Tests compare the whole log, so a missing,
// extra or reordered call fails.
class DesktopHost : public Host {
 public:
  std::vector<std::string> windows = {"main", "tray"};
  std::map<std::string, bool> visible = {{"main", true}, {"tray", false}};
  std::vector<Monitor> screens;
  std::optional<desktop::WindowTheme> theme;
  bool theme_fails = false;
  bool snapshot_fails = false;
  int snapshots = 0;
  std::vector<std::string> log;

  std::vector<std::string> window_labels() const override { return windows; }
  void create_window(const WindowOptions& o) override { windows.push_back(o.label); }
  void show_window(std::string_view l) override { log.push_back("show " + std::string(l)); }
  void hide_window(std::string_view l) override { log.push_back("hide " + std::string(l)); }
  void focus_window(std::string_view l) override { log.push_back("focus " + std::string(l)); }
  void emit(const std::optional<std::string>& target, const std::string& event, const json& payload,
            const std::optional<std::string>&) override {
    log.push_back("emit " + target.value_or("*") + " " + event + " " + payload.dump());
  }
  void listen(const std::string&, const std::string&, std::int64_t) override {}
  void unlisten(const std::string&, const std::string&, std::int64_t) override {}
  void exit(int) override {}
  // Runs the task at once, so its effects are in the log before the call under test returns.
  void dispatch(std::function<void()> task) override { task(); }

  std::optional<desktop::WindowSnapshot> window_snapshot(std::string_view label) override {
    // Counted before the throw, so a failed attempt still shows as an attempt to save.
    ++snapshots;
    if (snapshot_fails) throw std::runtime_error("gone");
    desktop::WindowSnapshot s;
    s.label = std::string(label);
    s.inner_size = label == "main" ? desktop::Size{700, 520} : desktop::Size{360, 540};
    s.outer_position = {40, 30};
    return s;
  }
  // A part the plan leaves out is logged as "-", so a size without a position reads "restore main
  // 1400x1040 -".
  void restore_window(std::string_view label, const desktop::RestorePlan& plan) override {
    log.push_back("restore " + std::string(label) + " " +
                  (plan.inner_size ? std::to_string(plan.inner_size->width) + "x" + std::to_string(plan.inner_size->height)
                                   : "-") +
                  " " + (plan.outer_position ? std::to_string(plan.outer_position->x) + "," + std::to_string(plan.outer_position->y) : "-"));
  }
  std::vector<Monitor> monitors() override { return screens; }
  void set_logical_size(std::string_view label, double w, double h) override {
    log.push_back("size " + std::string(label) + " " + std::to_string(int(w)) + "x" + std::to_string(int(h)));
  }
  // A label missing from the map counts as hidden, because operator[] inserts false for it.
  bool is_visible(std::string_view label) override { return visible[std::string(label)]; }
  std::optional<desktop::WindowTheme> window_theme(std::string_view) override {
    if (theme_fails) throw std::runtime_error("no theme");
    return theme;
  }
  void apply_window_chrome(std::string_view label, bool dark) override {
    log.push_back("chrome " + std::string(label) + (dark ? " dark" : " light"));
  }
};

Monitor screen(int32_t x, int32_t y, uint32_t w, uint32_t h, double scale = 1) {
  return {.name = "m", .bounds = {x, y, w, h}, .work_area = {x, y, w, h}, .scale_factor = scale};
}

// Gives each test its own config folder and a full set of assembled plugins. The folder is
// declared first and so destroyed last, after the registry and the state that were set up with it.
struct Fixture {
  testing::TempDir dir;
  context::AppConfig config = context::build_config();
  DesktopHost host;
  PluginRegistry registry;
  DesktopState state;

  explicit Fixture(std::vector<std::string> args = {"/usr/bin/scrollwick"}, const std::string& state_file = "") {
    // Written before the state is made, so a saved file is already in place at start, as after an
    // earlier run.
    if (!state_file.empty()) std::ofstream(dir.path() / ".window-state.json") << state_file;
    AppFolders folders;
    folders.config = dir.path();
    state = make_desktop_state(config, folders, args);
    assemble_plugins(registry, config, state);
  }
  // A missing file gives null and a malformed one a discarded value; parsing does not throw
  // because exceptions are switched off.
  json file() const {
    std::ifstream in(dir.path() / ".window-state.json");
    return in ? json::parse(in, nullptr, false) : json();
  }
  // The plugins receive the event by reference and may set close_prevented on it, so the event is
  // returned for the test to inspect.
  WindowEvent event(const std::string& label, WindowEventKind kind) {
    WindowEvent e{kind};
    registry.run_window_event(host, label, e);
    return e;
  }
};

TEST(DesktopPlugins, WindowEventsSaveOnCloseRequestAndFocusLossOnly) {
  struct Case {
    const char* label;
    WindowEventKind kind;
    bool saves, prevented;
    std::vector<std::string> log;
  };
  // Closing main is turned into hiding it, while another window saves and is left to close.
  const Case cases[] = {
      {"main", WindowEventKind::CloseRequested, true, true, {"hide main"}},
      {"bible-1", WindowEventKind::CloseRequested, true, false, {}},
      {"tray", WindowEventKind::Blurred, true, false, {}},
      {"main", WindowEventKind::Blurred, true, false, {}},
      {"main", WindowEventKind::Focused, false, false, {}},
      {"main", WindowEventKind::Resized, false, false, {}},
      {"main", WindowEventKind::Destroyed, false, false, {}},
  };
  for (const Case& c : cases) {
    // A fresh fixture for each row keeps snapshots, log lines and the state file from carrying
    // over.
    Fixture f;
    const WindowEvent e = f.event(c.label, c.kind);
    EXPECT_EQ(f.host.snapshots > 0, c.saves) << c.label << int(c.kind);
    EXPECT_EQ(e.close_prevented, c.prevented) << c.label << int(c.kind);
    EXPECT_EQ(f.host.log, c.log) << c.label << int(c.kind);
    if (c.saves) {
      // Every open window is recorded except the tray, whatever window the event was for.
      EXPECT_EQ(f.file()["main"]["width"], 700);
      // contains is also false when there is no file at all, so this check needs the width check
      // before it.
      EXPECT_FALSE(f.file().contains("tray"));
    }
  }
}

TEST(DesktopPlugins, UnreadableWindowsKeepTheirEntriesAndNeverBlockTheClose) {
  Fixture f({"/p"}, R"({"main": {"width": 900, "height": 700, "x": 5, "y": 6}, "tray": {"width": 1}})");
  f.host.snapshot_fails = true;
  const WindowEvent e = f.event("main", WindowEventKind::CloseRequested);
  EXPECT_TRUE(e.close_prevented);
  EXPECT_EQ(f.host.log, std::vector<std::string>{"hide main"});
  // The width is 900 from the seeded file, not the 700 a working snapshot would give, so the old
  // entry was kept.
  EXPECT_EQ(f.file()["main"]["width"], 900);
  EXPECT_FALSE(f.file().contains("tray"));  // a hand-written tray entry is dropped, not kept
}

TEST(DesktopPlugins, ReadyWindowIsRestoredThenRescaledByTheMonitorAtItsSavedPosition) {
  const char* saved = R"({"main": {"width": 1400, "height": 1040, "x": -1900, "y": 30, "maximized": false},
                          "tray": {"width": 360, "height": 540, "x": 0, "y": 0}})";
  {
    Fixture f({"/p"}, saved);
    // The second screen covers x from -1920 to -1, so the saved x of -1900 lies on it. Its scale
    // of 2 turns the saved 1400x1040 into a logical 700x520. The tray has a saved entry too, but
    // adds nothing to the log.
    f.host.screens = {screen(0, 0, 1920, 1080), screen(-1920, 0, 1920, 1080, 2)};
    f.registry.run_window_ready(f.host, "main");
    f.registry.run_window_ready(f.host, "tray");
    EXPECT_EQ(f.host.log, (std::vector<std::string>{"restore main 1400x1040 -1900,30", "size main 700x520"}));
  }
  {
    // The screen at the saved position is gone: the position is not restored, the size is, and
    // there is no scale to correct it with.
    Fixture f({"/p"}, saved);
    f.host.screens = {screen(0, 0, 1920, 1080)};
    f.registry.run_window_ready(f.host, "main");
    EXPECT_EQ(f.host.log, (std::vector<std::string>{"restore main 1400x1040 -"}));
  }
}

TEST(DesktopPlugins, CurrentDeepLinkFollowsTheFirstStartThenEachHandedOverLink) {
  // Looks the command up by plugin and name and runs it through the registry, with main as the
  // calling window.
  const auto current = [](Fixture& f) {
    return f.registry.find("deep-link", "get_current")->run(CallContext{&f.host, "main", "swk://app"}, json::object());
  };
  Fixture plain;
  EXPECT_EQ(current(plain), json());
  // Two links on one command line count as none; a single argument is needed.
  Fixture two({"/p", "bible://a", "bible://b"});
  EXPECT_EQ(current(two), json());

  Fixture f({"/p", "SWK://plans/today"});
  // The scheme is lowered to "swk" and the rest of the link is kept.
  EXPECT_EQ(current(f), json::array({"swk://plans/today"}));
  std::FILE* out = std::tmpfile();
  // Main starts hidden behind a visible tray, and the log must still show main being brought
  // forward.
  f.host.visible = {{"main", false}, {"tray", true}};
  handle_second_instance(f.host, *f.state.deep_links, {"/p", "bible://john/3/16"}, out);
  EXPECT_EQ(current(f), json::array({"bible://john/3/16"}));
  // The link is emitted before the window is shown and focused.
  EXPECT_EQ(f.host.log, (std::vector<std::string>{R"(emit * deep-link://new-url ["bible://john/3/16"])", "show main",
                                                  "focus main"}));
  // A start without a link leaves the current one.
  handle_second_instance(f.host, *f.state.deep_links, {"/p"}, out);
  EXPECT_EQ(current(f), json::array({"bible://john/3/16"}));
  std::fclose(out);
}

TEST(DesktopPlugins, ChromeFlagFollowsTheCallingWindowsThemeAndFallsBackToLight) {
  DesktopHost host;
  // Dark comes first, so the later light result is a real change of the flag, which outlives a
  // single call.
  host.theme = desktop::WindowTheme::dark;
  paint_chrome(host, "main");
  EXPECT_TRUE(desktop::chrome_is_dark());
  host.theme_fails = true;
  paint_chrome(host, "bible-1");
  EXPECT_FALSE(desktop::chrome_is_dark());
  host.theme_fails = false;
  // No theme at all is a separate case from a failing lookup. The flag is already light by now, so
  // only the log line proves the repaint.
  host.theme.reset();
  paint_chrome(host, "main");
  EXPECT_EQ(host.log, (std::vector<std::string>{"chrome main dark", "chrome bible-1 light", "chrome main light"}));
}

TEST(DesktopPlugins, MonitorAtAPoint) {
  // The first screen covers x -1920 to -1 and y -200 to 879, the second x 0 to 1279 and y 0 to
  // 799. Left and top edges are inside.
  const std::vector<Monitor> screens = {screen(-1920, -200, 1920, 1080), screen(0, 0, 1280, 800)};
  struct Case {
    desktop::Point p;
    std::optional<int32_t> left;
  };
  const Case cases[] = {
      {{-1920, -200}, -1920}, {{-1, 879}, -1920}, {{-1, 880}, std::nullopt},  // bottom edge is outside
      {{0, 0}, 0},           {{1279, 799}, 0},    {{1280, 0}, std::nullopt},  // right edge is outside
      {{0, -1}, std::nullopt},                                                   // the gap above the second
  };
  for (const Case& c : cases) {
    const auto m = desktop::monitor_at(screens, c.p);
    // The left edges differ, so the x of the bounds is enough to tell which screen was found.
    EXPECT_EQ(m ? std::optional<int32_t>(m->bounds.x) : std::nullopt, c.left) << c.p.x << "," << c.p.y;
  }
  // Guards against 32-bit wrap-around: the point's distance from the left edge would wrap to 11,
  // which is below the width of 100 and would look like a hit.
  EXPECT_FALSE(desktop::monitor_at({screen(INT32_MAX - 10, 0, 100, 100)}, {INT32_MIN, 0}));
}

}  // namespace
}  // namespace swk::host
