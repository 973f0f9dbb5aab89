// Whether the taskbar (the panel that shows the tray icon) is light. The system's setting is read
// behind a small platform layer; the rules that turn its raw value into the answer are pure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace swk::host {

// A registry value as read: missing (no key, no value, no access), a 32-bit number, or a value
// of another type.
struct RegistryMissing {};
struct RegistryOtherType {};
using RegistryValue = std::variant<RegistryMissing, std::uint32_t, RegistryOtherType>;

// The light-theme value's rule: light only when it is the number 1.
bool taskbar_light_from_registry(const RegistryValue& value);

// The desktop's colour-scheme setting ("prefer-light", "prefer-dark", "default"): light only for
// "prefer-light". Under "default" desktop panels keep their dark look, so it counts as dark;
// no setting at all counts as dark too.
bool taskbar_light_from_color_scheme(const std::optional<std::string>& scheme);

class SystemSettings {
 public:
  virtual ~SystemSettings() = default;
  // Never fails: every failure reads as "not light".
  virtual bool taskbar_is_light() = 0;
};

}  // namespace swk::host
