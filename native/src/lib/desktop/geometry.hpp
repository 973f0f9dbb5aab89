// Screen geometry shared by the desktop host's window rules: physical-pixel points, sizes and
// monitors, and the conversions that keep every result inside the 32-bit range the windowing
// system accepts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace swk::desktop {

struct Point {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const Point&) const = default;
};

struct Size {
  uint32_t width = 0;
  uint32_t height = 0;
  bool operator==(const Size&) const = default;
};

// A rectangle as position and size, physical pixels.
struct Rect {
  int32_t x = 0;
  int32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  bool operator==(const Rect&) const = default;
};

struct Monitor {
  std::string name;
  Rect bounds;     // the whole screen
  Rect work_area;  // the screen less panels and task bars
  double scale_factor = 1.0;
};

// The first monitor whose screen holds the physical point (left and top edges inside, right and
// bottom edges outside); none when the point lies between or beyond the screens.
std::optional<Monitor> monitor_at(const std::vector<Monitor>& monitors, Point physical);

// Saturates a 64-bit intermediate result to the signed 32-bit range.
int32_t clamp_to_i32(int64_t value);

// A logical-unit coordinate used as a pixel: rounded to the nearest whole number, halves away
// from zero, then clamped to the signed 32-bit range. NaN counts as 0.
int32_t round_logical_to_pixel(double value);

}  // namespace swk::desktop
