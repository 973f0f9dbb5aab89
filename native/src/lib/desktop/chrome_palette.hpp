// The colours of window captions and menu bars for the light and dark themes, and the one
// process-wide choice between them that every painted menu bar follows the next time it paints.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace swk::desktop {

// Colours as Windows colour values, 0x00BBGGRR.
struct ChromePalette {
  uint32_t caption;        // caption background
  uint32_t caption_text;
  uint32_t menu_bar;       // the bar and the line under it
  uint32_t item_hot;       // an item that is hot or selected
  uint32_t item_text;
  uint32_t item_disabled;  // text of a disabled or grayed item
};

inline constexpr ChromePalette kDarkChrome{0x0027201D, 0x00FFFFFF, 0x0037291F,
                                           0x0044372E, 0x00FFFFFF, 0x00898381};
inline constexpr ChromePalette kLightChrome{0x00D7D4D2, 0x0027201D, 0x00EBE7E5,
                                            0x00D7D4D2, 0x0027201D, 0x00898381};

inline constexpr const ChromePalette& chrome_palette(bool dark) { return dark ? kDarkChrome : kLightChrome; }

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};
inline constexpr Rgb rgb_of(uint32_t colour) {
  return {static_cast<uint8_t>(colour & 0xFF), static_cast<uint8_t>((colour >> 8) & 0xFF),
          static_cast<uint8_t>((colour >> 16) & 0xFF)};
}
// "#rrggbb".
std::string css_hex(uint32_t colour);

enum class WindowTheme { light, dark };

// Dark only for a window whose theme is dark; a theme that cannot be read paints light.
inline constexpr bool chrome_dark_for(std::optional<WindowTheme> theme) {
  return theme == WindowTheme::dark;
}

// The process-wide flag: set by every chrome paint, read whenever a menu bar paints. Starts light.
void set_chrome_dark(bool dark);
bool chrome_is_dark();

}  // namespace swk::desktop
