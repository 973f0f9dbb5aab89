// The window-event hook (which events save, "main" hides on close) and the restored-size
// correction with each of its stopping rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/command_error.hpp"
#include "lib/desktop/window_hooks.hpp"
#include "lib/desktop/window_rescale.hpp"

namespace swk::desktop {
namespace {

class FakeEvents : public WindowEventHost {
 public:
  std::vector<std::string> log;
  bool fail = false;
  void save_window_state() override { record("save"); }
  void cancel_close() override { record("cancel"); }
  void hide() override { record("hide"); }

 private:
  // The entry is added before the throw. With fail set, the log therefore still lists each step
  // that was tried.
  void record(const char* what) {
    log.emplace_back(what);
    if (fail) throw CommandError(std::string(what) + " failed");
  }
};

TEST(WindowHooks, WhatEachEventDoes) {
  struct Case {
    const char* label;
    WindowEvent event;
    std::vector<std::string> log;
  };
  // Only main is kept alive on close: its state is saved, the close is cancelled and the window
  // hidden, in that order. Other windows save and are then allowed to close.
  const Case cases[] = {
      {"main", WindowEvent::close_requested, {"save", "cancel", "hide"}},
      {"main", WindowEvent::focus_lost, {"save"}},
      {"main", WindowEvent::focus_gained, {}},
      {"main", WindowEvent::other, {}},
      {"bible-k2x", WindowEvent::close_requested, {"save"}},
      {"tray", WindowEvent::focus_lost, {"save"}},
      {"tray", WindowEvent::focus_gained, {}},
      {"Main", WindowEvent::close_requested, {"save"}},  // the label must match exactly
  };
  for (const auto& c : cases) {
    // The same log is expected with and without failures. For main's close this means that each
    // step is guarded by itself: a single guard around all three would end the log at "save" when
    // the save throws, and the window would really close.
    for (bool fail : {false, true}) {
      FakeEvents host;
      host.fail = fail;  // failures are swallowed and change nothing in what is attempted
      EXPECT_NO_THROW(handle_window_event(host, c.label, c.event));
      EXPECT_EQ(host.log, c.log) << c.label << " " << static_cast<int>(c.event) << " fail=" << fail;
    }
  }
}

TEST(WindowRescale, StoppingRulesAndConversion) {
  // The lookups stand for the ways a monitor query can end: a scale, no monitor at that point, an
  // error, and a scale that cannot be divided by.
  const ScaleAtPoint at_scale_2 = [](double, double) { return std::optional<double>(2.0); };
  const ScaleAtPoint no_monitor = [](double, double) { return std::optional<double>(); };
  const ScaleAtPoint failing = [](double, double) -> std::optional<double> { throw CommandError("no"); };
  const ScaleAtPoint zero_scale = [](double, double) { return std::optional<double>(0.0); };
  // At scale 2 the size 1600 x 1201 becomes 800 x 600.5. The odd height is there to show that the
  // result is not rounded.
  const std::string good = R"({"main":{"width":1600,"height":1201,"x":-10,"y":20,"maximized":false}})";
  struct Case {
    const char* name;
    std::optional<std::string> text;
    ScaleAtPoint lookup;
    std::optional<LogicalSize> expected;
  };
  // Width, height, x and y must all be JSON numbers: text, null, a boolean or a missing field
  // stops the correction. The maximized field is treated the other way round, since only a real
  // true stops it, and a missing field or the number 1 does not. No result means that the window
  // keeps the size it has.
  const Case cases[] = {
      {"converted", good, at_scale_2, LogicalSize{800, 600.5}},
      {"fractional numbers", R"({"main":{"width":1000.5,"height":10,"x":0.5,"y":1}})", at_scale_2, LogicalSize{500.25, 5}},
      {"maximized missing counts as not", R"({"main":{"width":10,"height":10,"x":0,"y":0}})", at_scale_2, LogicalSize{5, 5}},
      {"maximized not boolean counts as not", R"({"main":{"width":10,"height":10,"x":0,"y":0,"maximized":1}})", at_scale_2, LogicalSize{5, 5}},
      {"no file", std::nullopt, at_scale_2, std::nullopt},
      {"not json", "{main:", at_scale_2, std::nullopt},
      {"json but not an object", "[1,2]", at_scale_2, std::nullopt},
      {"no entry", R"({"bible-1":{"width":10,"height":10,"x":0,"y":0}})", at_scale_2, std::nullopt},
      {"entry not an object", R"({"main":7})", at_scale_2, std::nullopt},
      {"maximized", R"({"main":{"width":10,"height":10,"x":0,"y":0,"maximized":true}})", at_scale_2, std::nullopt},
      {"width text", R"({"main":{"width":"10","height":10,"x":0,"y":0}})", at_scale_2, std::nullopt},
      {"height null", R"({"main":{"width":10,"height":null,"x":0,"y":0}})", at_scale_2, std::nullopt},
      {"x missing", R"({"main":{"width":10,"height":10,"y":0}})", at_scale_2, std::nullopt},
      {"y boolean", R"({"main":{"width":10,"height":10,"x":0,"y":true}})", at_scale_2, std::nullopt},
      {"no monitor", good, no_monitor, std::nullopt},
      {"lookup fails", good, failing, std::nullopt},
      {"zero scale", good, zero_scale, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(restored_logical_size(c.text, "main", c.lookup), c.expected) << c.name;
}

TEST(WindowRescale, AsksForTheMonitorAtTheSavedPosition) {
  // Both start at zero, which differs from the saved values, so the test also fails when the
  // lookup is never called.
  double asked_x = 0, asked_y = 0;
  // A negative x is normal for a monitor to the left of the primary one. The position must reach
  // the lookup as it was saved, with sign and fraction, because the scale to divide by is not
  // known before the answer.
  restored_logical_size(R"({"main":{"width":10,"height":10,"x":-1920,"y":35.5}})", "main",
                        [&](double x, double y) {
                          asked_x = x, asked_y = y;
                          return std::optional<double>(1.0);
                        });
  EXPECT_EQ(asked_x, -1920);
  EXPECT_EQ(asked_y, 35.5);
}

}  // namespace
}  // namespace swk::desktop
