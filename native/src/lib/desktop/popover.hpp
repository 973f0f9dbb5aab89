// Placement of the tray popover next to the notification-area icon: the anchor taken from the
// icon, the monitor chosen for it, and the position that centres the popover on the anchor while
// keeping it inside the monitor's work area. The window system is reached through PopoverHost so
// the order of queries and failures holds for every adapter and runs against fakes in tests.
#pragma once

#include <cstdint>
#include <optional>
#include <variant>

#include "lib/desktop/geometry.hpp"

namespace swk::desktop {

inline constexpr const char* kTrayLabel = "tray";
inline constexpr const char* kTrayIconId = "swk-tray";

// The icon's rectangle as the window system reports it: physical pixels, or logical units that
// are rounded to whole pixels.
struct PhysicalIconRect {
  int64_t x = 0, y = 0, width = 0, height = 0;
};
struct LogicalIconRect {
  double x = 0, y = 0, width = 0, height = 0;
};
using IconRect = std::variant<PhysicalIconRect, LogicalIconRect>;

// What open_popover asks of the window system, always about the window "tray". A failing query
// or operation throws swk::CommandError with the system's text.
class PopoverHost {
 public:
  virtual ~PopoverHost() = default;
  virtual bool tray_window_exists() = 0;
  // The rectangle of the icon "swk-tray"; none when there is no icon or it has no rectangle.
  virtual std::optional<IconRect> tray_icon_rect() = 0;
  // The monitor that holds the physical point; none when no monitor holds it.
  virtual std::optional<Monitor> monitor_from_point(Point physical) = 0;
  // The monitor the window is on; none when the system knows of none.
  virtual std::optional<Monitor> current_monitor() = 0;
  virtual Size outer_size() = 0;
  virtual void move_to(Point physical) = 0;
  virtual void show() = 0;
  virtual void focus() = 0;
};

// The icon's centre; each halving truncates toward zero, the sums saturate.
Point icon_anchor(const IconRect& rect);

// The popover's top-left corner: centred on `anchor` (the work area's top-right corner when there
// is none) and kept inside the work area; a popover larger than the work area sits at its left or
// top edge.
Point popover_position(std::optional<Point> anchor, const Rect& work_area, Size outer);

// Positions, shows and focuses the popover. Answers nothing; throws swk::CommandError when a
// monitor or size query, the move, the show or the focus fails (the steps before stay done). A
// missing window is no failure; a missing icon or a failing icon query only removes the anchor.
void open_popover(PopoverHost& host);

}  // namespace swk::desktop
