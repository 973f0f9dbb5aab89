/*
 * Converts window geometry between the host's own values and the JSON of the window commands,
 * without calling the toolkit. Monitors leave as JSON in physical pixels; size and position
 * arguments arrive as tagged objects and leave as logical pixels. The pair display_extent measures
 * over the monitors has the form fitted_window_size takes as its upper bound. Nothing is kept
 * between calls: an argument that cannot be read throws CommandError, and an empty monitor list
 * gives an empty optional.
 */
#include "lib/desktop/window_values.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "lib/command_error.hpp"

namespace swk::desktop {

using json = nlohmann::json;

namespace {

json rect_json(const Rect& r) {
  return {{"position", {{"x", r.x}, {"y", r.y}}}, {"size", {{"width", r.width}, {"height", r.height}}}};
}

}  // namespace

json monitor_json(const Monitor& m) {
  json out = rect_json(m.bounds);
  out["name"] = m.name;
  out["workArea"] = rect_json(m.work_area);
  out["scaleFactor"] = m.scale_factor;
  return out;
}

std::optional<Monitor> primary_or_first(const std::vector<Monitor>& monitors, std::optional<size_t> primary) {
  if (monitors.empty()) return std::nullopt;
  // An index at or past the end, such as 2 with two monitors, falls through to the first monitor.
  if (primary && *primary < monitors.size()) return monitors[*primary];
  return monitors.front();
}

std::pair<double, double> logical_pair(const json& value, const char* a, const char* b, double scale, bool positive,
                                       const char* command) {
  const json* inner = nullptr;
  double divide = 1;
  // If both keys are present, Logical wins. With neither, inner stays null, both numbers come back
  // empty and the one error below covers the case.
  if (value.is_object() && value.contains("Logical")) {
    inner = &value["Logical"];
  } else if (value.is_object() && value.contains("Physical")) {
    inner = &value["Physical"];
    // A scale of zero or less counts as 1. At scale 2, a physical 800 becomes 400.
    divide = scale > 0 ? scale : 1;
  }
  const auto number = [&](const char* key) -> std::optional<double> {
    if (!inner || !inner->is_object() || !inner->contains(key) || !(*inner)[key].is_number()) return std::nullopt;
    const double v = (*inner)[key].get<double>();
    // The limits hold for the number as sent, before the division: with positive set, a physical 1
    // at scale 2 passes and yields 0.5.
    if (!std::isfinite(v) || std::fabs(v) > 1e7 || (positive && v < 1)) return std::nullopt;
    return v / divide;
  };
  const auto first = number(a), second = number(b);
  if (!first || !second)
    throw CommandError(std::string("invalid args `value` for command `") + command + "`: expected {Logical: {" + a + ", " +
                       b + "}} or {Physical: {" + a + ", " + b + "}}");
  return {*first, *second};
}

std::string window_target(const json& args, const std::optional<std::string>& caller) {
  const auto it = args.find("target");
  if (it == args.end()) {
    if (!caller) throw CommandError("no window to act on");
    return *caller;
  }
  if (!it->is_string()) throw CommandError("invalid args `target`: expected a window label");
  return it->get<std::string>();
}

std::optional<std::pair<int, int>> display_extent(const std::vector<Monitor>& monitors) {
  if (monitors.empty()) return std::nullopt;
  double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
  for (const Monitor& m : monitors) {
    // Each monitor is divided by its own scale before the union. One 3840 wide at x 0 with scale 2
    // ends at 1920; one 1920 wide at x 3840 with scale 1 ends at 5760, so the width is 5760, the
    // gap included.
    const double scale = m.scale_factor > 0 ? m.scale_factor : 1;
    left = std::min(left, m.bounds.x / scale);
    top = std::min(top, m.bounds.y / scale);
    right = std::max(right, (double(m.bounds.x) + m.bounds.width) / scale);
    bottom = std::max(bottom, (double(m.bounds.y) + m.bounds.height) / scale);
  }
  // Rounding down keeps the side within the measured extent, and clamping before the cast keeps
  // the value in the range of int.
  const auto side = [](double extent) { return static_cast<int>(std::clamp(std::floor(extent), 1.0, double(INT_MAX))); };
  return std::make_pair(side(right - left), side(bottom - top));
}

std::pair<int, int> fitted_window_size(double width, double height, std::optional<std::pair<int, int>> display) {
  const auto [most_w, most_h] = display.value_or(std::make_pair(kLargestWindowSide, kLargestWindowSide));
  const auto side = [](double v, int most) {
    // NaN is caught first because clamp would let it through, and casting it to int is undefined.
    if (std::isnan(v)) return 1;
    // Infinities end at the bounds. The inner max keeps the upper bound from falling below 1,
    // which clamp does not allow.
    return static_cast<int>(std::clamp(std::round(v), 1.0, double(std::max(1, most))));
  };
  return {side(width, most_w), side(height, most_h)};
}

}  // namespace swk::desktop
