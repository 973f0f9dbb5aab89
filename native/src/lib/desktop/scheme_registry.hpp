// The per-user registry entries that make Windows start the program for a URL of one of its
// schemes. Kept as data so the platform layer only has to carry the writes out, and so the keys
// and values are checked without a registry.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace swk::desktop {

// Keys are opened or created below the current user's hive with read and write access.
inline constexpr uint32_t kSchemeKeyAccess = 0x2001F;

struct RegistryWrite {
  std::string key;         // below the current user's hive, e.g. "Software\Classes\bible"
  std::string value_name;  // empty for the key's default value
  std::string data;        // a string value
  bool operator==(const RegistryWrite&) const = default;
};

// The writes for every scheme, in scheme order; `program_path` is the executable's full path.
std::vector<RegistryWrite> scheme_registry_writes(std::span<const std::string_view> schemes,
                                                  std::string_view identifier,
                                                  std::string_view program_path);

}  // namespace swk::desktop
