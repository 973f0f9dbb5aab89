// Identity of the program, shared by the host's configuration and its tests.
#pragma once

namespace swk {

inline constexpr const char* kProductName = "Scrollwick";
inline constexpr const char* kIdentifier = "scroll.wick.app";
inline constexpr const char* kVersion = "3.8.2";

const char* product_name();

}  // namespace swk
