// Monitors as the interface reads them, and the size and position arguments of window commands.
#include <gtest/gtest.h>

#include <string>

#include "lib/command_error.hpp"
#include "lib/desktop/window_values.hpp"

namespace swk::desktop {
namespace {

using nlohmann::json;

TEST(WindowValues, MonitorInPhysicalPixelsWithItsWorkArea) {
  const Monitor m{"HDMI-1", {1920, 0, 3840, 2160}, {1920, 64, 3840, 2096}, 2.0};
  EXPECT_EQ(monitor_json(m), json::parse(R"({"name": "HDMI-1", "position": {"x": 1920, "y": 0},
    "size": {"width": 3840, "height": 2160}, "workArea": {"position": {"x": 1920, "y": 64},
    "size": {"width": 3840, "height": 2096}}, "scaleFactor": 2.0})"));
}

TEST(WindowValues, PrimaryOrElseTheFirstMonitor) {
  const std::vector<Monitor> two{{"a", {}, {}, 1}, {"b", {}, {}, 1}};
  EXPECT_EQ(primary_or_first(two, 1)->name, "b");
  EXPECT_EQ(primary_or_first(two, std::nullopt)->name, "a");
  EXPECT_EQ(primary_or_first(two, 7)->name, "a");
  EXPECT_FALSE(primary_or_first({}, 0));
}

TEST(WindowValues, SizeArgumentsInLogicalOrPhysicalPixels) {
  EXPECT_EQ(logical_pair(json::parse(R"({"Physical": {"width": 960, "height": 1050}})"), "width", "height", 2, true, "set_size"),
            std::make_pair(480.0, 525.0));
  EXPECT_EQ(logical_pair(json::parse(R"({"Logical": {"x": -640, "y": 0}})"), "x", "y", 2, false, "set_position"),
            std::make_pair(-640.0, 0.0));
  for (const char* bad : {R"(null)", R"({"Physical": {"width": 0, "height": 10}})", R"({"Logical": {"width": "1"}})",
                          R"({"Logical": {"width": 1e9, "height": 10}})", R"({"Pixels": {"width": 1, "height": 1}})"}) {
    EXPECT_THROW(logical_pair(json::parse(bad), "width", "height", 1, true, "set_size"), CommandError) << bad;
  }
}

}  // namespace
}  // namespace swk::desktop
