// The URL schemes that open the application, in registration order, and the names under which
// they are registered with the desktop.
#pragma once

#include <array>
#include <string_view>

namespace swk::desktop {

inline constexpr std::array<std::string_view, 3> kDeepLinkSchemes = {"bible", "swk", "scrollwick"};

// The desktop-entry file name (its desktop id): the application identifier plus ".desktop".
inline constexpr std::string_view kDesktopEntryName = "scroll.wick.app.desktop";

}  // namespace swk::desktop
