// Caption and menu-bar painting: both palettes, the process-wide flag, the repaint steps, the dpi
// arithmetic, per-item colours and rectangles, the record fields and the Linux style sheet.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "lib/desktop/chrome_css.hpp"
#include "lib/desktop/chrome_paint.hpp"
#include "lib/desktop/chrome_palette.hpp"

namespace swk::desktop {
namespace {

// Compares the stored colour numbers with red, green and blue written out in decimal, so a change
// to a palette has to be made here too. The style sheet and paint tests expect the same colours in
// other notations.
TEST(ChromePalette, BothPalettesAsRgb) {
  struct Case {
    const char* use;
    uint32_t dark, light;
    Rgb dark_rgb, light_rgb;
  };
  const Case cases[] = {
      {"caption", kDarkChrome.caption, kLightChrome.caption, {29, 32, 39}, {210, 212, 215}},
      {"caption text", kDarkChrome.caption_text, kLightChrome.caption_text, {255, 255, 255}, {29, 32, 39}},
      {"menu bar", kDarkChrome.menu_bar, kLightChrome.menu_bar, {31, 41, 55}, {229, 231, 235}},
      {"hot item", kDarkChrome.item_hot, kLightChrome.item_hot, {46, 55, 68}, {210, 212, 215}},
      {"item text", kDarkChrome.item_text, kLightChrome.item_text, {255, 255, 255}, {29, 32, 39}},
      {"disabled text", kDarkChrome.item_disabled, kLightChrome.item_disabled, {129, 131, 137}, {129, 131, 137}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rgb_of(c.dark), c.dark_rgb) << c.use;
    EXPECT_EQ(rgb_of(c.light), c.light_rgb) << c.use;
  }
  // The same menu bar colour as {31, 41, 55} above: 31 is 1f, 41 is 29 and 55 is 37, with red
  // first as CSS wants it.
  EXPECT_EQ(css_hex(kDarkChrome.menu_bar), "#1f2937");
  EXPECT_EQ(css_hex(kLightChrome.caption), "#d2d4d7");
  EXPECT_TRUE(chrome_dark_for(WindowTheme::dark));
  EXPECT_FALSE(chrome_dark_for(WindowTheme::light));
  EXPECT_FALSE(chrome_dark_for(std::nullopt));  // an unreadable theme paints light
}

// Stands in for a real window: each call adds one line of text with its arguments, so a single
// vector comparison checks the calls, their values and their order.
class RecordingTarget : public ChromeTarget {
 public:
  std::vector<std::string> log;
  void set_caption_attribute(uint32_t a, uint32_t c) override {
    log.push_back("attr " + std::to_string(a) + "=" + std::to_string(c));
  }
  void remove_menu_bar_subclass(uintptr_t id) override { log.push_back("remove " + std::to_string(id)); }
  void install_menu_bar_subclass(uintptr_t id) override { log.push_back("install " + std::to_string(id)); }
  void recompute_frame(uint32_t flags) override { log.push_back("frame " + std::to_string(flags)); }
  void redraw_menu_bar() override { log.push_back("redraw"); }
};

// The colours go out as numbers with red in the lowest byte: 0x0027201D is red 0x1D (29), green
// 0x20 (32) and blue 0x27 (39), the dark caption. Attribute 35 receives the caption colour and 36
// the caption text colour. The subclass is removed before it is installed under the same id, and
// the redraw comes last, after the frame has been recomputed.
TEST(ChromePaint, ApplySetsFlagAndRunsStepsInOrder) {
  RecordingTarget first, second;
  apply_window_chrome(first, true);
  EXPECT_TRUE(chrome_is_dark());
  EXPECT_EQ(first.log, (std::vector<std::string>{"attr 35=" + std::to_string(0x0027201D),
                                                  "attr 36=" + std::to_string(0x00FFFFFF),
                                                  "remove 7567211", "install 7567211", "frame 55", "redraw"}));
  // The last paint decides the menu-bar palette of every window.
  apply_window_chrome(second, false);
  // The flag is shared by the process, so painting the second window light turns it off although
  // the first was painted dark. This test leaves it off when it ends.
  EXPECT_FALSE(chrome_is_dark());
  EXPECT_EQ(second.log[0], "attr 35=" + std::to_string(0x00D7D4D2));
}

// The extra height is 4 pixels at 96 dpi and scales with the dpi, rounded down: 100 * 4 / 96 is
// 4.17 and gives 4. The largest dpi gives 178956970.6, cut to 178956970; multiplying by 4 in 32
// bits would overflow before the division.
TEST(ChromePaint, DpiArithmetic) {
  const std::pair<uint32_t, int32_t> cases[] = {{96, 4}, {120, 5}, {144, 6}, {168, 7}, {192, 8},
                                                {72, 3}, {100, 4}, {0, 0},   {4294967295u, 178956970}};
  for (const auto& [dpi, extra] : cases) EXPECT_EQ(menu_item_extra_height(dpi), extra) << dpi;
  // 19 pixels from the system plus 6 extra at 144 dpi.
  EXPECT_EQ(measured_item_height(19, 144), 25);
  // The sum stops at the largest 32-bit value instead of wrapping to a negative height.
  EXPECT_EQ(measured_item_height(2147483647, 96), 2147483647);
}

// The state is a set of bits, and fill and text colour are chosen independently of each other: an
// item both disabled and hot gets the hot fill with the disabled text colour. Hot and selected
// share one fill, grayed and disabled share one text colour.
TEST(ChromePaint, MenuItemColoursAndRectangles) {
  const PixelRect item{10, 20, 60, 40};
  struct Case {
    uint32_t state;
    bool dark;
    uint32_t fill, text, format;
  };
  constexpr uint32_t centred = kTextCentre | kTextVerticalCentre | kTextSingleLine;
  const Case cases[] = {
      {0, true, kDarkChrome.menu_bar, kDarkChrome.item_text, centred},
      {kItemHot, true, kDarkChrome.item_hot, kDarkChrome.item_text, centred},
      {kItemSelected, false, kLightChrome.item_hot, kLightChrome.item_text, centred},
      {kItemGrayed, false, kLightChrome.menu_bar, kLightChrome.item_disabled, centred},
      {kItemDisabled | kItemHot, true, kDarkChrome.item_hot, kDarkChrome.item_disabled, centred},
      {kItemNoAccelerators, false, kLightChrome.menu_bar, kLightChrome.item_text, centred | kTextHidePrefix},
  };
  for (const auto& c : cases) {
    const auto paint = menu_item_paint(item, c.state, 144, chrome_palette(c.dark), u"&File");
    // The result is optional, so the test has to stop here before the lines below dereference it.
    ASSERT_TRUE(paint);
    EXPECT_EQ(paint->rect, (PixelRect{10, 26, 60, 40})) << c.state;  // 6 pixels lower at 144 dpi
    EXPECT_EQ(paint->fill, c.fill) << c.state;
    EXPECT_EQ(paint->text_colour, c.text) << c.state;
    EXPECT_EQ(paint->text_format, c.format) << c.state;
    // The ampersand stays in the text. Hiding the accelerator mark is left to the format bit
    // kTextHidePrefix.
    EXPECT_EQ(paint->text, u"&File");
  }
  EXPECT_FALSE(menu_item_paint(item, 0, 96, kDarkChrome, std::nullopt));  // unreadable text: nothing
}

// Screen coordinates become window coordinates by subtracting the window's corner: -1912 - (-1920)
// is 8 and -1112 - (-1920) is 808. The client area starts at 160 - 100 = 60, and the separator is
// the one pixel row above it, 59 to 60. The negative corner covers a window on a monitor left of
// the main one.
TEST(ChromePaint, BarRectanglesRelativeToTheWindow) {
  // Window at (-1920, 100); client area's top at screen y 160.
  EXPECT_EQ(menu_bar_separator_line({-1912, 160, -1112, 760}, {-1920, 100}), (PixelRect{8, 59, 808, 60}));
  // The top, 139 - 100 = 39, is raised by one pixel to 38. The bottom, 59, is where the separator
  // line begins, so the two rectangles meet without overlapping.
  EXPECT_EQ(menu_bar_background({-1912, 139, -1112, 159}, {-1920, 100}), (PixelRect{8, 38, 808, 59}));
}

// Builds a record byte by byte at the offsets the reader expects, so a changed offset shows up as
// a wrong field. Values are copied with memcpy because a byte buffer is no object of those types.
TEST(ChromePaint, RecordFields) {
  std::vector<std::byte> record(kMenuItemRecordSize);
  const auto put = [&](size_t offset, auto value) { std::memcpy(record.data() + offset, &value, sizeof value); };
  put(0x10, uint32_t{kItemHot | kItemNoAccelerators});
  // A negative left edge shows that the rectangle's fields are read as signed numbers.
  put(0x28, int32_t{-5});
  put(0x2C, int32_t{20});
  put(0x30, int32_t{60});
  put(0x34, int32_t{41});
  put(0x40, uint64_t{0xABCDEF});
  put(0x48, uint64_t{0x1234});
  put(0x58, int32_t{3});
  const auto r = read_menu_item_record(record);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->state, kItemHot | kItemNoAccelerators);
  EXPECT_EQ(r->item, (PixelRect{-5, 20, 60, 41}));
  EXPECT_EQ(r->menu, 0xABCDEFu);
  EXPECT_EQ(r->device_context, 0x1234u);
  EXPECT_EQ(r->position, 3);
  // One byte less than the full record is refused as a whole; no partly filled result comes back.
  EXPECT_FALSE(read_menu_item_record(std::span(record).first(kMenuItemRecordSize - 1)));

  // The item record holds 0x1234 as its device context at 0x48. The 0 here shows that the
  // background's handle is not taken from that place.
  EXPECT_EQ(read_menu_background_dc(record), 0u);

  // Measuring at 144 dpi: the system's 19 pixels become 25.
  std::vector<std::byte> measure(0x18);
  const int32_t system_height = 19;
  std::memcpy(measure.data() + kMeasureHeightOffset, &system_height, 4);
  // The height is read from the buffer, enlarged and written back to the same place: 19 + 6 = 25.
  ASSERT_TRUE(write_measured_height(measure, measured_item_height(*read_measured_height(measure), 144)));
  EXPECT_EQ(read_measured_height(measure), 25);
  // A buffer too short for the height gives no value, so callers have to check the result before
  // using it.
  EXPECT_FALSE(read_measured_height(std::span(measure).first(0x13)));
}

// The searches match the sheet's text exactly, including the line break and the two-space indent,
// so a change in its layout fails here even when the colours are right.
TEST(ChromeCss, UsesTheFlagForMenuBarsAndClassesForCaptions) {
  const std::string dark = chrome_css(true), light = chrome_css(false);
  EXPECT_NE(dark.find("menubar, menubar:backdrop {\n  background-color: #1f2937;"), std::string::npos);
  EXPECT_NE(dark.find("menubar > menuitem:hover {\n  background-color: #2e3744;"), std::string::npos);
  EXPECT_NE(light.find("menubar, menubar:backdrop {\n  background-color: #e5e7eb;"), std::string::npos);
  // #818389 is the disabled text colour {129, 131, 137}, which both palettes share.
  EXPECT_NE(light.find("color: #818389;"), std::string::npos);
  // Both caption palettes are present whatever the flag, keyed by the window's class.
  for (const auto& css : {dark, light}) {
    EXPECT_NE(css.find("window.swk-chrome-dark headerbar, "), std::string::npos);
    EXPECT_NE(css.find("background-color: #1d2027;"), std::string::npos);
    EXPECT_NE(css.find("window.swk-chrome-light headerbar, "), std::string::npos);
    EXPECT_NE(css.find("background-color: #d2d4d7;"), std::string::npos);
  }
  // The name has to equal the class in the "window.swk-chrome-dark" selector, otherwise the
  // caption rules would not reach the window.
  EXPECT_STREQ(chrome_window_class(true), "swk-chrome-dark");
}

}  // namespace
}  // namespace swk::desktop
