/*
 * Works out a window's logical size from the saved state text and hands it to the caller's setter.
 * The state file is read, parsed and checked first, then the scale is looked up at the saved
 * position, and the setter runs only if all of that succeeded.
 */
#include "lib/desktop/window_rescale.hpp"

#include <cmath>
#include <exception>

#include <nlohmann/json.hpp>

#include "lib/desktop/file_io.hpp"
#include "lib/desktop/window_state_store.hpp"

namespace swk::desktop {

std::optional<LogicalSize> restored_logical_size(const std::optional<std::string>& text,
                                                 std::string_view label, const ScaleAtPoint& scale_at) {
  if (!text) return std::nullopt;
  const auto root = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (root.is_discarded() || !root.is_object()) return std::nullopt;
  const auto entry = root.find(std::string(label));
  if (entry == root.end() || !entry->is_object()) return std::nullopt;

  // A missing or non-boolean flag counts as not maximized, and the size is still computed.
  if (const auto maximized = entry->find("maximized");
      maximized != entry->end() && maximized->is_boolean() && maximized->get<bool>())
    return std::nullopt;

  double values[4];
  const char* keys[4] = {"width", "height", "x", "y"};
  // All four numbers are required: x and y are not returned, but they choose the monitor whose
  // scale divides the size.
  for (int i = 0; i < 4; ++i) {
    const auto it = entry->find(keys[i]);
    if (it == entry->end() || !it->is_number()) return std::nullopt;
    values[i] = it->get<double>();
  }

  std::optional<double> scale;
  try {
    scale = scale_at(values[2], values[3]);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  // A scale that is not a positive number would turn the size into infinity or nonsense.
  if (!scale || !std::isfinite(*scale) || *scale <= 0) return std::nullopt;
  // A saved width of 1600 at scale 2 gives 800 logical pixels.
  return LogicalSize{values[0] / *scale, values[1] / *scale};
}

void rescale_restored_window(const std::filesystem::path& config_folder, std::string_view label,
                             const ScaleAtPoint& scale_at,
                             const std::function<void(LogicalSize)>& set_size) {
  const auto size =
      restored_logical_size(try_read_file(config_folder / std::string(kWindowStateFileName)), label, scale_at);
  if (!size) return;
  try {
    set_size(*size);
  } catch (const std::exception&) {
  }
}

}  // namespace swk::desktop
