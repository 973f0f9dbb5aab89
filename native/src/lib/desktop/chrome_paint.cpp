/*
 * Turns a theme, a DPI value and raw system records into the colours, rectangles and call order
 * that painting a window's chrome needs. The read functions lift numbers out of a record and
 * return none when it is too short; the paint functions turn such numbers into drawing
 * instructions. Coordinates are widened to 64 bits before they are shifted and clamped on return,
 * so extreme values cannot wrap. The only shared state touched here is the process-wide dark flag,
 * which apply_window_chrome sets.
 */
#include "lib/desktop/chrome_paint.hpp"

#include <cstring>

namespace swk::desktop {
namespace {

template <class T>
T read_le(std::span<const std::byte> record, size_t offset) {
  // Copying the bytes avoids reading through a cast, possibly misaligned pointer. Callers must
  // already have checked that offset plus sizeof(T) fits in the record.
  T value{};
  // The records are produced by the system in the machine's (little-endian) order.
  std::memcpy(&value, record.data() + offset, sizeof(T));
  return value;
}

}  // namespace

std::array<CaptionAttribute, 2> caption_attributes(bool dark) {
  const auto& p = chrome_palette(dark);
  return {{{kCaptionColourAttribute, p.caption}, {kCaptionTextColourAttribute, p.caption_text}}};
}

void apply_window_chrome(ChromeTarget& window, bool dark) {
  // The flag must be set before the redraw below, because a menu bar takes its palette from it
  // when it paints.
  set_chrome_dark(dark);
  for (const auto& a : caption_attributes(dark)) window.set_caption_attribute(a.attribute, a.colour);
  window.remove_menu_bar_subclass(kMenuBarSubclassId);
  window.install_menu_bar_subclass(kMenuBarSubclassId);
  window.recompute_frame(kFrameChangedFlags);
  window.redraw_menu_bar();
}

int32_t menu_item_extra_height(uint32_t dpi) {
  // At 144 dpi this gives 576 / 96 = 6, at 120 dpi 480 / 96 = 5.
  return clamp_to_i32(int64_t{4} * int64_t{dpi} / 96);
}

PixelRect menu_bar_separator_line(PixelRect client, Point origin) {
  const int64_t left = int64_t{client.left} - origin.x;
  const int64_t right = int64_t{client.right} - origin.x;
  const int64_t top = int64_t{client.top} - origin.y;
  // With the client top at 151 and the window top at 100, the line runs from 50 to 51.
  return {clamp_to_i32(left), clamp_to_i32(top - 1), clamp_to_i32(right), clamp_to_i32(top)};
}

PixelRect menu_bar_background(PixelRect bar, Point origin) {
  return {clamp_to_i32(int64_t{bar.left} - origin.x), clamp_to_i32(int64_t{bar.top} - origin.y - 1),
          clamp_to_i32(int64_t{bar.right} - origin.x), clamp_to_i32(int64_t{bar.bottom} - origin.y)};
}

std::optional<ItemPaint> menu_item_paint(PixelRect item, uint32_t state, uint32_t dpi,
                                         const ChromePalette& palette,
                                         std::optional<std::u16string> text) {
  if (!text) return std::nullopt;
  ItemPaint paint;
  paint.rect = item;
  // Only the top moves. measured_item_height adds the same amount, so an item measured that way
  // keeps the system's own height for its fill and text.
  paint.rect.top = clamp_to_i32(int64_t{item.top} + menu_item_extra_height(dpi));
  paint.fill = (state & (kItemSelected | kItemHot)) ? palette.item_hot : palette.menu_bar;
  // Chosen independently of the fill: a disabled item under the pointer gets the hot background
  // with disabled text.
  paint.text_colour = (state & (kItemGrayed | kItemDisabled)) ? palette.item_disabled : palette.item_text;
  paint.text_format = kTextCentre | kTextVerticalCentre | kTextSingleLine |
                      ((state & kItemNoAccelerators) ? kTextHidePrefix : 0);
  paint.text = std::move(*text);
  return paint;
}

int32_t measured_item_height(int32_t system_height, uint32_t dpi) {
  return clamp_to_i32(int64_t{system_height} + menu_item_extra_height(dpi));
}

std::optional<MenuItemRecord> read_menu_item_record(std::span<const std::byte> r) {
  // The last field read starts at 0x58 and ends at 0x5C, so this one check covers every read
  // below.
  if (r.size() < kMenuItemRecordSize) return std::nullopt;
  MenuItemRecord record;
  record.state = read_le<uint32_t>(r, 0x10);
  record.item = {read_le<int32_t>(r, 0x28), read_le<int32_t>(r, 0x2C), read_le<int32_t>(r, 0x30),
                 read_le<int32_t>(r, 0x34)};
  record.menu = read_le<uint64_t>(r, 0x40);
  record.device_context = read_le<uint64_t>(r, 0x48);
  record.position = read_le<int32_t>(r, 0x58);
  return record;
}

std::optional<uint64_t> read_menu_background_dc(std::span<const std::byte> r) {
  if (r.size() < kMenuBackgroundDcOffset + 8) return std::nullopt;
  return read_le<uint64_t>(r, kMenuBackgroundDcOffset);
}

std::optional<int32_t> read_measured_height(std::span<const std::byte> r) {
  if (r.size() < kMeasureHeightOffset + 4) return std::nullopt;
  return read_le<int32_t>(r, kMeasureHeightOffset);
}

bool write_measured_height(std::span<std::byte> r, int32_t height) {
  if (r.size() < kMeasureHeightOffset + 4) return false;
  std::memcpy(r.data() + kMeasureHeightOffset, &height, sizeof height);
  return true;
}

}  // namespace swk::desktop
