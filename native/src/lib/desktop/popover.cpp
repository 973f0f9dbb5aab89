/*
 * Turns the tray icon's rectangle into a centre point, and that point with a work area into the
 * popover's top-left corner. open_popover feeds both steps from the host and then moves, shows and
 * focuses the window in that order. Sums run in 64 bits and are clamped to 32, so extreme
 * coordinates saturate instead of wrapping.
 */
#include "lib/desktop/popover.hpp"

#include <algorithm>
#include <exception>

namespace swk::desktop {
namespace {

int32_t centre(int32_t start, int32_t length) {
  // Both operands are 32-bit values; the division truncates toward zero.
  return clamp_to_i32(int64_t{start} + int64_t{length / 2});
}

// With anchor 1900, a work area from 0 to 1920 and a popover 360 wide, t is 1720 and hi is 1560,
// so the result is 1560.
int32_t place_axis(int32_t anchor, int32_t work_start, uint32_t work_length, uint32_t outer) {
  const int64_t outer_i32 = clamp_to_i32(int64_t{outer});
  const int64_t t = int64_t{anchor} - outer_i32 / 2;
  const int64_t lo = work_start;
  // For a popover larger than the work area the difference falls below lo; raising hi to lo pins
  // it to the start edge.
  const int64_t hi = std::max(lo, lo + int64_t{clamp_to_i32(work_length)} - outer_i32);
  return clamp_to_i32(t < lo ? lo : std::min(t, hi));
}

}  // namespace

Point icon_anchor(const IconRect& rect) {
  struct Whole {
    int32_t x, y, width, height;
  };
  const Whole r = std::visit(
      [](const auto& v) -> Whole {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, PhysicalIconRect>) {
          return {clamp_to_i32(v.x), clamp_to_i32(v.y), clamp_to_i32(v.width), clamp_to_i32(v.height)};
        } else {
          return {round_logical_to_pixel(v.x), round_logical_to_pixel(v.y),
                  round_logical_to_pixel(v.width), round_logical_to_pixel(v.height)};
        }
      },
      rect);
  return {centre(r.x, r.width), centre(r.y, r.height)};
}

Point popover_position(std::optional<Point> anchor, const Rect& work, Size outer) {
  const Point a = anchor.value_or(
      Point{clamp_to_i32(int64_t{work.x} + int64_t{work.width}), work.y});
  return {place_axis(a.x, work.x, work.width, outer.width),
          place_axis(a.y, work.y, work.height, outer.height)};
}

void open_popover(PopoverHost& host) {
  if (!host.tray_window_exists()) return;

  std::optional<Point> anchor;
  try {
    if (auto rect = host.tray_icon_rect()) anchor = icon_anchor(*rect);
  } catch (const std::exception&) {
    // Without the icon's rectangle the popover goes to the work area's corner.
  }

  std::optional<Monitor> monitor;
  if (anchor) monitor = host.monitor_from_point(*anchor);
  // Asked even when the anchor already gave a monitor, so a failing query propagates in both
  // cases.
  std::optional<Monitor> current = host.current_monitor();
  if (!monitor) monitor = std::move(current);

  // Without a monitor there is no work area to place against, so the window is shown unmoved.
  if (!monitor) {
    host.show();
    host.focus();
    return;
  }

  const Size outer = host.outer_size();
  host.move_to(popover_position(anchor, monitor->work_area, outer));
  host.show();
  host.focus();
}

}  // namespace swk::desktop
