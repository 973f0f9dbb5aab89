#include "lib/desktop/window_values.hpp"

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
  if (primary && *primary < monitors.size()) return monitors[*primary];
  return monitors.front();
}

std::pair<double, double> logical_pair(const json& value, const char* a, const char* b, double scale, bool positive,
                                       const char* command) {
  const json* inner = nullptr;
  double divide = 1;
  if (value.is_object() && value.contains("Logical")) {
    inner = &value["Logical"];
  } else if (value.is_object() && value.contains("Physical")) {
    inner = &value["Physical"];
    divide = scale > 0 ? scale : 1;
  }
  const auto number = [&](const char* key) -> std::optional<double> {
    if (!inner || !inner->is_object() || !inner->contains(key) || !(*inner)[key].is_number()) return std::nullopt;
    const double v = (*inner)[key].get<double>();
    if (!std::isfinite(v) || std::fabs(v) > 1e7 || (positive && v < 1)) return std::nullopt;
    return v / divide;
  };
  const auto first = number(a), second = number(b);
  if (!first || !second)
    throw CommandError(std::string("invalid args `value` for command `") + command + "`: expected {Logical: {" + a + ", " +
                       b + "}} or {Physical: {" + a + ", " + b + "}}");
  return {*first, *second};
}

}  // namespace swk::desktop
