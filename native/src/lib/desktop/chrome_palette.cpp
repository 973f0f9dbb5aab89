/*
 * Holds the shared dark flag and formats palette colours as CSS text.
 */
#include "lib/desktop/chrome_palette.hpp"

#include <atomic>
#include <cstdio>

namespace swk::desktop {
namespace {
std::atomic<bool> g_chrome_is_dark{false};
}

std::string css_hex(uint32_t colour) {
  // Red is the lowest byte, so 0x00D7D4D2 becomes "#d2d4d7".
  const Rgb c = rgb_of(colour);
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c.r, c.g, c.b);
  return buf;
}

void set_chrome_dark(bool dark) { g_chrome_is_dark.store(dark, std::memory_order_relaxed); }
bool chrome_is_dark() { return g_chrome_is_dark.load(std::memory_order_relaxed); }

}  // namespace swk::desktop
