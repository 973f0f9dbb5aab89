// Tray popover placement: the anchor, the monitor choice, the clamping into the work area and the
// order in which queries run and fail.
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>
#include <vector>

#include "lib/command_error.hpp"
#include "lib/desktop/popover.hpp"
#include "lib/desktop/popover_window.hpp"

namespace swk::desktop {
namespace {

// The ends of the coordinate range, used to show that sums saturate where plain int32_t arithmetic
// would overflow.
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

}  // namespace
// This has to sit in the namespace of Point itself, because GoogleTest finds it by
// argument-dependent lookup, which does not look into the unnamed namespace.
void PrintTo(const Point& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }
namespace {

// Placement depends on the work area, so the bounds may stay empty and the scale is fixed at 1.
Monitor monitor(Rect work, Rect bounds = {}) { return Monitor{"m", bounds, work, 1.0}; }

// Records every call; a call named in `failing` throws with "<name> failed".
class FakeHost : public PopoverHost {
 public:
  bool window = true;
  std::optional<IconRect> icon;
  // Kept apart from `failing` because a failed icon query is tolerated by open_popover, while the
  // failures listed there reach the caller.
  bool icon_query_fails = false;
  std::optional<Monitor> at_point;
  std::optional<Monitor> current;
  Size outer{360, 540};
  std::vector<std::string> failing;
  std::vector<std::string> log;
  std::optional<Point> moved_to;

  // The comma operator logs the call first and then yields the value, so even a query that answers
  // "no" leaves a trace.
  bool tray_window_exists() override { return note("window"), window; }
  std::optional<IconRect> tray_icon_rect() override {
    note("icon");
    if (icon_query_fails) throw CommandError("icon failed");
    return icon;
  }
  std::optional<Monitor> monitor_from_point(Point p) override {
    note("monitor_from_point " + std::to_string(p.x) + "," + std::to_string(p.y));
    return at_point;
  }
  std::optional<Monitor> current_monitor() override { return note("current_monitor"), current; }
  Size outer_size() override { return note("outer_size"), outer; }
  void move_to(Point p) override {
    note("move");
    moved_to = p;
  }
  void show() override { note("show"); }
  void focus() override { note("focus"); }

 private:
  // The call is logged before it can throw, so a failing step is the last entry in the log.
  // Arguments after the first space are cut off for the comparison, which lets `failing` name
  // "monitor_from_point" without its coordinates.
  void note(const std::string& call) {
    log.push_back(call);
    const std::string name = call.substr(0, call.find(' '));
    for (const auto& f : failing)
      if (f == name) throw CommandError(name + " failed");
  }
};

// The popover is centred on the anchor and then pulled into the work area. For the first row x is
// 1812 - 180 = 1632, but the right edge allows at most 1920 - 360 = 1560; y is 1060 - 270 = 790,
// limited to 1040 - 540 = 500. When the popover is larger than the work area, the left and top
// edges win.
TEST(Popover, PlacementTable) {
  const Rect full_hd_work{0, 0, 1920, 1040};
  struct Case {
    const char* name;
    std::optional<Point> anchor;
    Rect work;
    Size outer;
    Point expected;
  };
  const Case cases[] = {
      // Icon in a bottom-right task bar: bottom edge on the work area's bottom, moved left.
      {"bottom right icon", Point{1812, 1060}, full_hd_work, {360, 540}, {1560, 500}},
      // Icon in the middle of a top bar: centred horizontally, top edge on the work area's top.
      {"top bar icon", Point{960, 12}, Rect{0, 28, 1920, 1052}, {360, 540}, {780, 28}},
      // No icon: top-right corner of the work area.
      {"no anchor", std::nullopt, full_hd_work, {360, 540}, {1560, 0}},
      // Monitor left of and above the primary one.
      {"negative origin", Point{-100, -50}, Rect{-1920, -1080, 1920, 1040}, {360, 540}, {-360, -580}},
      {"negative origin no anchor", std::nullopt, Rect{-1920, -1080, 1920, 1040}, {360, 540}, {-360, -1080}},
      // Work area narrower and lower than the popover: its left and top edges.
      {"narrow work area", Point{150, 300}, Rect{10, 20, 300, 400}, {360, 540}, {10, 20}},
      // Odd outer size: the halving truncates toward zero.
      {"odd size", Point{500, 500}, full_hd_work, {361, 541}, {320, 230}},
      // Extreme coordinates saturate instead of wrapping.
      {"huge work area", Point{kMax, kMax}, Rect{kMax - 10, kMax - 10, 4000000000u, 4000000000u}, {360, 540}, {kMax - 10, kMax - 10}},
      {"most negative", Point{kMin, kMin}, Rect{kMin, kMin, 100, 100}, {360, 540}, {kMin, kMin}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(popover_position(c.anchor, c.work, c.outer), c.expected) << c.name;
  }
}

// The anchor is the origin plus half the size. Logical values are rounded one by one before that:
// 10.5 becomes 11 and 20.4 becomes 20, giving 21; -10.5 becomes -11 and 20.6 becomes 21, whose
// half is 10, giving -1. Physical origins are clamped to the int32_t range first, so the far
// negative one ends at kMin + 5.
TEST(Popover, AnchorFromIconRectangle) {
  struct Case {
    const char* name;
    IconRect rect;
    Point expected;
  };
  const Case cases[] = {
      {"physical", PhysicalIconRect{1800, 1045, 24, 30}, {1812, 1060}},
      {"odd sizes truncate", PhysicalIconRect{10, 10, 25, 31}, {22, 25}},
      {"negative size truncates toward zero", PhysicalIconRect{10, 10, -25, -3}, {-2, 9}},
      {"negative origin", PhysicalIconRect{-1000, -40, 20, 20}, {-990, -30}},
      {"physical out of range clamps", PhysicalIconRect{int64_t{1} << 40, -(int64_t{1} << 40), 10, 10},
       {kMax, kMin + 5}},
      {"sum saturates", PhysicalIconRect{kMax - 1, 0, 100, 0}, {kMax, 0}},
      {"logical rounds halves away from zero", LogicalIconRect{10.5, -10.5, 20.4, 20.6}, {21, -1}},
      {"logical rounds negative half", LogicalIconRect{-2.5, 2.49, 0, 0}, {-3, 2}},
      {"logical out of range", LogicalIconRect{1e12, -1e12, 0, 0}, {kMax, kMin}},
  };
  for (const auto& c : cases) EXPECT_EQ(icon_anchor(c.rect), c.expected) << c.name;
}

TEST(Popover, UsesAnchorMonitorAndQueriesInOrder) {
  FakeHost host;
  host.icon = PhysicalIconRect{1800, 1045, 24, 30};
  host.at_point = monitor({0, 0, 1920, 1040});
  host.current = monitor({1920, 0, 1280, 1000});  // asked, but the anchor's monitor wins
  open_popover(host);
  // The current monitor is asked for even though the anchor already found one, so its failure can
  // still reject the call.
  EXPECT_EQ(host.log, (std::vector<std::string>{"window", "icon", "monitor_from_point 1812,1060",
                                                 "current_monitor", "outer_size", "move", "show",
                                                 "focus"}));
  EXPECT_EQ(host.moved_to, (Point{1560, 500}));
}

TEST(Popover, AnchorOnNoMonitorUsesCurrentMonitor) {
  FakeHost host;
  // at_point stays empty, so no monitor claims the anchor at -4990,-4990. Had the anchor been
  // thrown away as well, the popover would land in the top-right corner at 1560,0 instead of 0,0.
  host.icon = PhysicalIconRect{-5000, -5000, 20, 20};
  host.current = monitor({0, 0, 1920, 1040});
  open_popover(host);
  // The anchor still centres the popover; the work area pulls it back on screen.
  EXPECT_EQ(host.moved_to, (Point{0, 0}));
}

// Both ways of having no icon must look the same from outside. Without an anchor there is no point
// to look up, so monitor_from_point is missing from the log, and x is 1920 - 360 = 1560.
TEST(Popover, MissingIconOrFailingIconQueryUsesWorkAreaCorner) {
  for (bool fails : {false, true}) {
    FakeHost host;
    host.icon_query_fails = fails;
    host.current = monitor({0, 0, 1920, 1040});
    open_popover(host);
    EXPECT_EQ(host.log, (std::vector<std::string>{"window", "icon", "current_monitor", "outer_size",
                                                   "move", "show", "focus"}));
    EXPECT_EQ(host.moved_to, (Point{1560, 0}));
  }
}

// A missing window is a normal answer, not an error: the call returns after the first query and
// never asks for the icon.
TEST(Popover, MissingWindowAnswersWithoutTouchingAnything) {
  FakeHost host;
  host.window = false;
  open_popover(host);
  EXPECT_EQ(host.log, std::vector<std::string>{"window"});
}

// Without a work area there is nothing to place against, so the size is not asked for and the
// window is shown where it is.
TEST(Popover, NoMonitorShowsAndFocusesWithoutMoving) {
  FakeHost host;
  host.icon = PhysicalIconRect{10, 10, 10, 10};
  open_popover(host);
  EXPECT_EQ(host.log, (std::vector<std::string>{"window", "icon", "monitor_from_point 15,15",
                                                 "current_monitor", "show", "focus"}));
}

// Each expected log ends with the call that fails, which proves that nothing later runs and that
// nothing is undone. A failing focus therefore leaves the window moved and shown.
TEST(Popover, FailuresRejectInOrderAndEarlierStepsStayDone) {
  struct Case {
    std::string failing;
    std::vector<std::string> log;
  };
  const std::vector<Case> cases = {
      {"monitor_from_point", {"window", "icon", "monitor_from_point 15,15"}},
      {"current_monitor", {"window", "icon", "monitor_from_point 15,15", "current_monitor"}},
      {"outer_size", {"window", "icon", "monitor_from_point 15,15", "current_monitor", "outer_size"}},
      {"move", {"window", "icon", "monitor_from_point 15,15", "current_monitor", "outer_size", "move"}},
      {"show", {"window", "icon", "monitor_from_point 15,15", "current_monitor", "outer_size", "move", "show"}},
      {"focus", {"window", "icon", "monitor_from_point 15,15", "current_monitor", "outer_size", "move", "show", "focus"}},
  };
  for (const auto& c : cases) {
    FakeHost host;
    host.icon = PhysicalIconRect{10, 10, 10, 10};
    host.at_point = monitor({0, 0, 800, 600});
    host.failing = {c.failing};
    try {
      open_popover(host);
      // ADD_FAILURE records the miss without leaving the test, so the log is still compared and
      // the remaining rows still run.
      ADD_FAILURE() << c.failing << " did not reject";
    } catch (const CommandError& e) {
      EXPECT_EQ(std::string(e.what()), c.failing + " failed");
    }
    EXPECT_EQ(host.log, c.log) << c.failing;
  }
}

// The path without a monitor skips the move but does not swallow errors: show still rejects, and
// focus is not tried.
TEST(Popover, NoMonitorStillReportsShowFailure) {
  FakeHost host;
  host.failing = {"show"};
  EXPECT_THROW(open_popover(host), CommandError);
  EXPECT_EQ(host.log, (std::vector<std::string>{"window", "icon", "current_monitor", "show"}));
}

}  // namespace
}  // namespace swk::desktop

namespace swk::desktop {
namespace {

// setup_app takes the two start-up steps as callbacks, so their order and their errors can be
// checked without a display.
TEST(PopoverSetup, CreatesHiddenWindowThenRegistersAndStopsAtTheFirstError) {
  std::vector<std::string> log;
  setup_app(
      [&](const PopoverWindowSettings& s) {
        EXPECT_EQ(s.label, "tray");
        EXPECT_EQ(s.page, "tray.html");
        EXPECT_EQ(s.width, 360u);
        EXPECT_EQ(s.height, 540u);
        // One check over three flags joined by "or": it passes when all of them are false. The
        // next one needs both of its flags true.
        EXPECT_FALSE(s.visible || s.resizable || s.decorated);
        EXPECT_TRUE(s.always_on_top && s.skip_taskbar);
        log.emplace_back("window");
      },
      [&] { log.emplace_back("schemes"); });
  EXPECT_EQ(log, (std::vector<std::string>{"window", "schemes"}));

  bool registered = false;
  try {
    // The window step throws, so the registration callback must not run and the message must
    // arrive unchanged.
    setup_app([](const PopoverWindowSettings&) { throw CommandError("no display"); },
              [&] { registered = true; });
    FAIL();
  } catch (const CommandError& e) {
    EXPECT_STREQ(e.what(), "no display");  // start-up adds its one prefix
  }
  EXPECT_FALSE(registered);
  // An error in the second step reaches the caller too, after the window step has succeeded.
  EXPECT_THROW(setup_app([](const PopoverWindowSettings&) {}, [] { throw CommandError("x"); }), CommandError);
}

}  // namespace
}  // namespace swk::desktop
