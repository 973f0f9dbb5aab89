// The values of the window commands: monitors as the interface reads them, and the size and
// position arguments in logical or physical pixels.
#pragma once

#include <optional>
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

}  // namespace swk::desktop
