// Monitors as the interface reads them, and the size and position arguments of window commands.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "lib/command_error.hpp"
#include "lib/desktop/window_values.hpp"

namespace swk::desktop {
namespace {

using nlohmann::json;

TEST(WindowValues, MonitorInPhysicalPixelsWithItsWorkArea) {
  // The work area begins 64 pixels below the monitor's top and is 64 shorter (2160 - 64 = 2096).
  // None of the numbers is divided by the scale of 2.0.
  const Monitor m{"HDMI-1", {1920, 0, 3840, 2160}, {1920, 64, 3840, 2096}, 2.0};
  EXPECT_EQ(monitor_json(m), json::parse(R"({"name": "HDMI-1", "position": {"x": 1920, "y": 0},
    "size": {"width": 3840, "height": 2160}, "workArea": {"position": {"x": 1920, "y": 64},
    "size": {"width": 3840, "height": 2096}}, "scaleFactor": 2.0})"));
}

TEST(WindowValues, PrimaryOrElseTheFirstMonitor) {
  const std::vector<Monitor> two{{"a", {}, {}, 1}, {"b", {}, {}, 1}};
  EXPECT_EQ(primary_or_first(two, 1)->name, "b");
  EXPECT_EQ(primary_or_first(two, std::nullopt)->name, "a");
  // Index 7 lies past the end of a list of two, so it counts as no primary and the first monitor
  // is taken.
  EXPECT_EQ(primary_or_first(two, 7)->name, "a");
  // An empty list has no first monitor to fall back on, so even index 0 gives no result.
  EXPECT_FALSE(primary_or_first({}, 0));
}

TEST(WindowValues, SizeArgumentsInLogicalOrPhysicalPixels) {
  EXPECT_EQ(logical_pair(json::parse(R"({"Physical": {"width": 960, "height": 1050}})"), "width", "height", 2, true, "set_size"),
            std::make_pair(480.0, 525.0));
  // Logical values pass undivided although the scale is 2. With the flag false a negative and a
  // zero value are accepted, while the size calls pass true and have a width of 0 refused.
  EXPECT_EQ(logical_pair(json::parse(R"({"Logical": {"x": -640, "y": 0}})"), "x", "y", 2, false, "set_position"),
            std::make_pair(-640.0, 0.0));
  for (const char* bad : {R"(null)", R"({"Physical": {"width": 0, "height": 10}})", R"({"Logical": {"width": "1"}})",
                          R"({"Logical": {"width": 1e9, "height": 10}})", R"({"Pixels": {"width": 1, "height": 1}})"}) {
    EXPECT_THROW(logical_pair(json::parse(bad), "width", "height", 1, true, "set_size"), CommandError) << bad;
  }
}

TEST(WindowValues, TheTargetIsTheNamedWindowOrTheCallerNeverAGuess) {
  const std::optional<std::string> caller = "main";
  EXPECT_EQ(window_target(json::object(), caller), "main");
  EXPECT_EQ(window_target({{"target", "bible-2"}}, caller), "bible-2");
  EXPECT_EQ(window_target({{"target", "nowhere"}}, caller), "nowhere") << "the host says it names no window";
  // A target that is present but not a string throws although a caller is at hand; falling back to
  // the caller would act on a window the page did not name.
  for (const char* bad : {R"({"target": 5})", R"({"target": null})", R"({"target": {"label": "main"}})",
                          R"({"target": ["main"]})", R"({"target": true})"}) {
    EXPECT_THROW(window_target(json::parse(bad), caller), CommandError) << bad;
  }
  EXPECT_THROW(window_target(json::object(), std::nullopt), CommandError) << "no target and no calling window";
}

TEST(WindowValues, WindowSizesStayWithinWhatTheDisplayHolds) {
  // Two screens side by side at scale 2: 1280 + 1920 logical pixels wide, as high as the taller.
  const std::vector<Monitor> screens{{"a", {0, 0, 2560, 1600}, {}, 2}, {"b", {2560, 0, 3840, 2160}, {}, 2}};
  const auto display = display_extent(screens);
  ASSERT_TRUE(display);
  EXPECT_EQ(*display, std::make_pair(3200, 1080));
  EXPECT_FALSE(display_extent({}));

  struct Case {
    double width, height;
    std::pair<int, int> fitted;
  };
  // Each side comes out as the nearest whole number between 1 and the display's side: 799.5 gives
  // 800, -5 gives 1, infinity gives 1080. NaN compares false with any bound and has to end as 1.
  for (const Case& c : std::vector<Case>{
           {800, 600, {800, 600}},
           {799.5, 600.4, {800, 600}},
           {32000, 32000, {3200, 1080}},  // a page asking for this once ended the web process
           {1 << 20, 1e7, {3200, 1080}},
           {0, -5, {1, 1}},
           {NAN, INFINITY, {1, 1080}},
       }) {
    EXPECT_EQ(fitted_window_size(c.width, c.height, display), c.fitted) << c.width << " x " << c.height;
  }
  EXPECT_EQ(fitted_window_size(1e9, 1e9, std::nullopt), std::make_pair(kLargestWindowSide, kLargestWindowSide));
}

}  // namespace
}  // namespace swk::desktop
