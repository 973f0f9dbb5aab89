// The values of the window commands: monitors as the interface reads them, and the size and
// position arguments in logical or physical pixels.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/desktop/geometry.hpp"

namespace swk::desktop {

// {name, position: {x, y}, size: {width, height}, workArea: {position, size}, scaleFactor},
// physical pixels.
nlohmann::json monitor_json(const Monitor& monitor);

// The primary monitor when the system names one, else the first; none without monitors.
std::optional<Monitor> primary_or_first(const std::vector<Monitor>& monitors, std::optional<size_t> primary);

// A size or position argument {"Logical": {a, b}} or {"Physical": {a, b}} as logical pixels
// (physical ones divided by `scale`). Throws CommandError naming `command` for anything else: a
// missing or non-finite number, a value beyond ten million, or (with `positive`) one below 1.
std::pair<double, double> logical_pair(const nlohmann::json& value, const char* a, const char* b, double scale,
                                       bool positive, const char* command);

// The window a window command acts on: the label in the arguments' `target`, or the calling
// window when they name none. A target that is present but not a text (null included) is
// refused with CommandError, never read as the caller: a command meant for another window must
// not act on this one. Whether the label names a window is the host's to say.
std::string window_target(const nlohmann::json& args, const std::optional<std::string>& caller);

// Width and height of what the display holds, logical pixels: the extent of all its monitors
// together; none without monitors.
std::optional<std::pair<int, int>> display_extent(const std::vector<Monitor>& monitors);

// A window's inner size as the window system gets it, logical pixels: each side whole and between 1
// and the display's extent (kLargestWindowSide without one). A view far larger than any screen
// holds nothing more for the user, and its drawing surface can cost the web process its life.
inline constexpr int kLargestWindowSide = 16384;
std::pair<int, int> fitted_window_size(double width, double height, std::optional<std::pair<int, int>> display);

}  // namespace swk::desktop
