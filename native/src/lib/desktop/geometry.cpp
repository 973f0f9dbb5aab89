#include "lib/desktop/geometry.hpp"

#include <cmath>
#include <limits>

namespace swk::desktop {

std::optional<Monitor> monitor_at(const std::vector<Monitor>& monitors, Point p) {
  for (const Monitor& m : monitors) {
    const Rect& b = m.bounds;
    // 64-bit sums: a screen at the far edge of the coordinate range must not wrap around.
    if (p.x >= b.x && int64_t{p.x} < int64_t{b.x} + b.width && p.y >= b.y &&
        int64_t{p.y} < int64_t{b.y} + b.height)
      return m;
  }
  return std::nullopt;
}

int32_t clamp_to_i32(int64_t value) {
  constexpr int64_t lo = std::numeric_limits<int32_t>::min();
  constexpr int64_t hi = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value < lo ? lo : value > hi ? hi : value);
}

int32_t round_logical_to_pixel(double value) {
  if (std::isnan(value)) return 0;
  const double rounded = std::round(value);  // halves away from zero
  if (rounded <= static_cast<double>(std::numeric_limits<int32_t>::min()))
    return std::numeric_limits<int32_t>::min();
  if (rounded >= static_cast<double>(std::numeric_limits<int32_t>::max()))
    return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(rounded);
}

}  // namespace swk::desktop
