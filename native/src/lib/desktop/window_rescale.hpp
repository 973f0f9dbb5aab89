// Restored-size correction: a window is set again to its saved size converted to logical pixels
// with the scale factor of the monitor at its saved position, so a window that opens on a monitor
// with another scale factor keeps its logical size. Every missing or odd input means "leave the
// window as restored".
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace swk::desktop {

struct LogicalSize {
  double width = 0;
  double height = 0;
  bool operator==(const LogicalSize&) const = default;
};

// The scale factor of the monitor that holds the physical point; none when no monitor holds it.
// A failing query throws.
using ScaleAtPoint = std::function<std::optional<double>(double x, double y)>;

// The size to set, from the state file's text (none when it could not be read) and the window's
// label; none to leave the window alone.
std::optional<LogicalSize> restored_logical_size(const std::optional<std::string>& state_file_text,
                                                 std::string_view label, const ScaleAtPoint& scale_at);

// The window-ready hook: reads the state file in `config_folder` and, when the rules allow, sets
// the window's logical size through `set_size`. Every failure is swallowed.
void rescale_restored_window(const std::filesystem::path& config_folder, std::string_view label,
                             const ScaleAtPoint& scale_at,
                             const std::function<void(LogicalSize)>& set_size);

}  // namespace swk::desktop
