// How a window's caption and menu bar are painted to match its theme on Windows: the caption
// attributes, the order of the repaint steps, and for each menu-bar message what is filled and
// drawn where. The platform layer reads the system's records and carries these instructions out;
// everything here is arithmetic on plain numbers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "lib/desktop/chrome_palette.hpp"
#include "lib/desktop/geometry.hpp"

namespace swk::desktop {

inline constexpr uint32_t kCaptionColourAttribute = 35;
inline constexpr uint32_t kCaptionTextColourAttribute = 36;
inline constexpr uintptr_t kMenuBarSubclassId = 0x73776B;
// Frame recalculation without size, move, z-order change or activation.
inline constexpr uint32_t kFrameChangedFlags = 0x37;

inline constexpr uint32_t kMsgNonClientPaint = 0x85;
inline constexpr uint32_t kMsgNonClientActivate = 0x86;
inline constexpr uint32_t kMsgMenuBarBackground = 0x91;
inline constexpr uint32_t kMsgMenuBarItem = 0x92;
inline constexpr uint32_t kMsgMenuBarMeasure = 0x94;

inline constexpr uint32_t kItemSelected = 0x0001;
inline constexpr uint32_t kItemGrayed = 0x0002;
inline constexpr uint32_t kItemDisabled = 0x0004;
inline constexpr uint32_t kItemHot = 0x0040;
inline constexpr uint32_t kItemNoAccelerators = 0x0100;

// Text drawing format bits.
inline constexpr uint32_t kTextCentre = 0x00000001;
inline constexpr uint32_t kTextVerticalCentre = 0x00000004;
inline constexpr uint32_t kTextSingleLine = 0x00000020;
inline constexpr uint32_t kTextHidePrefix = 0x00100000;

struct PixelRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const PixelRect&) const = default;
};

struct CaptionAttribute {
  uint32_t attribute;
  uint32_t colour;
  bool operator==(const CaptionAttribute&) const = default;
};
std::array<CaptionAttribute, 2> caption_attributes(bool dark);

// The window operations a chrome paint performs, in order.
class ChromeTarget {
 public:
  virtual ~ChromeTarget() = default;
  virtual void set_caption_attribute(uint32_t attribute, uint32_t colour) = 0;
  virtual void remove_menu_bar_subclass(uintptr_t id) = 0;
  virtual void install_menu_bar_subclass(uintptr_t id) = 0;
  virtual void recompute_frame(uint32_t flags) = 0;
  virtual void redraw_menu_bar() = 0;
};

// Sets the process-wide flag, both caption colours, replaces the menu-bar subclass (so there is
// always exactly one), recomputes the frame and redraws the bar.
void apply_window_chrome(ChromeTarget& window, bool dark);

// How much taller a menu-bar item is than the system measures it, and how far its text moves
// down: 4 pixels at 96 dpi, in whole pixels (integer division).
int32_t menu_item_extra_height(uint32_t dpi);

// The one-pixel line under the menu bar, relative to the window: the client area (in screen
// coordinates) shifted by the window's top-left corner, the row just above its top.
PixelRect menu_bar_separator_line(PixelRect client_on_screen, Point window_top_left);

// The bar's background, relative to the window and one pixel taller upward.
PixelRect menu_bar_background(PixelRect bar_on_screen, Point window_top_left);

struct ItemPaint {
  PixelRect rect;        // filled, and the text centred in it
  uint32_t fill;
  uint32_t text_colour;
  uint32_t text_format;  // the text is drawn with a transparent background
  std::u16string text;
  bool operator==(const ItemPaint&) const = default;
};

// One menu-bar item; none (draw nothing) when its text could not be read.
std::optional<ItemPaint> menu_item_paint(PixelRect item, uint32_t state, uint32_t dpi,
                                         const ChromePalette& palette,
                                         std::optional<std::u16string> text);

// The system's measured item height with the extra added.
int32_t measured_item_height(int32_t system_height, uint32_t dpi);

// The fields of the system's menu-bar records (64-bit layout) that painting uses.
struct MenuItemRecord {
  uint32_t state;
  PixelRect item;
  uint64_t menu;
  uint64_t device_context;
  int32_t position;
};
inline constexpr size_t kMenuItemRecordSize = 0x5C;
inline constexpr size_t kMenuBackgroundDcOffset = 0x08;
inline constexpr size_t kMeasureHeightOffset = 0x10;

std::optional<MenuItemRecord> read_menu_item_record(std::span<const std::byte> record);
std::optional<uint64_t> read_menu_background_dc(std::span<const std::byte> record);
std::optional<int32_t> read_measured_height(std::span<const std::byte> record);
bool write_measured_height(std::span<std::byte> record, int32_t height);

}  // namespace swk::desktop
