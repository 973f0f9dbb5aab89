#include "lib/desktop/window_rescale.hpp"

#include <cmath>
#include <exception>

#include <nlohmann/json.hpp>

namespace swk::desktop {

std::optional<LogicalSize> restored_logical_size(const std::optional<std::string>& text,
                                                 std::string_view label, const ScaleAtPoint& scale_at) {
  if (!text) return std::nullopt;
  const auto root = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (root.is_discarded() || !root.is_object()) return std::nullopt;
  const auto entry = root.find(std::string(label));
  if (entry == root.end() || !entry->is_object()) return std::nullopt;

  if (const auto maximized = entry->find("maximized");
      maximized != entry->end() && maximized->is_boolean() && maximized->get<bool>())
    return std::nullopt;

  double values[4];
  const char* keys[4] = {"width", "height", "x", "y"};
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
  return LogicalSize{values[0] / *scale, values[1] / *scale};
}

}  // namespace swk::desktop
