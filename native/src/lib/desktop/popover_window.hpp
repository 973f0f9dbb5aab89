// The hidden tray popover window that the setup step creates once, and the setup step itself:
// the window first, then the URL schemes; the first failure stops start-up.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace swk::desktop {

struct PopoverWindowSettings {
  std::string_view label = "tray";
  std::string_view page = "tray.html";
  uint32_t width = 360;   // inner size, logical pixels
  uint32_t height = 540;
  bool resizable = false;
  bool visible = false;       // created hidden; open_popover shows it
  bool decorated = false;     // no caption, no border
  bool always_on_top = true;
  bool skip_taskbar = true;
};

inline constexpr PopoverWindowSettings kPopoverWindow{};

// Creates the popover window, then registers the URL schemes. The first failure propagates
// unchanged and the second step is not taken; start-up reports it with its one prefix.
void setup_app(const std::function<void(const PopoverWindowSettings&)>& create_window,
               const std::function<void()>& register_schemes);

}  // namespace swk::desktop
