/*
 * Reduces raw desktop settings to light or not by exact comparison; a missing or differently typed
 * value gives false.
 */
#include "lib/host/settings.hpp"

namespace swk::host {

bool taskbar_light_from_registry(const RegistryValue& value) {
  const auto* number = std::get_if<std::uint32_t>(&value);
  return number && *number == 1;
}

bool taskbar_light_from_color_scheme(const std::optional<std::string>& scheme) {
  return scheme && *scheme == "prefer-light";
}

}  // namespace swk::host
