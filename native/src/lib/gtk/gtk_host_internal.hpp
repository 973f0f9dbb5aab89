// What the files of GtkHost share and nothing outside them sees: the record of a window and the
// conversions between GTK's logical pixels and the physical ones that the host's rules use.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "lib/desktop/geometry.hpp"
#include "lib/gtk/gtk_host.hpp"

namespace swk::gtk {

struct GtkHost::View {
  GtkHost* host = nullptr;
  std::string label;
  GtkWindow* window = nullptr;
  WebKitWebView* web = nullptr;
  WebKitUserContentManager* content = nullptr;
  std::string token;  // proves that a message comes from the script the host injected
  std::map<std::string, std::set<std::int64_t>, std::less<>> listeners;
  int x = INT_MIN, y = INT_MIN, width = -1, height = -1;
  // Size and position (logical) when the window was last seen on screen: a hidden window reports
  // these, since GTK's own answers for an unmapped window are guesses.
  std::optional<GdkRectangle> last_on_screen;
  // Its maximized, minimized and full-screen state then: a window the desktop has withdrawn no
  // longer reports it.
  GdkWindowState last_state = GdkWindowState(0);
  // Size and position (logical) when it was last neither maximized, full screen nor minimized.
  std::optional<GdkRectangle> last_normal;
  bool always_on_top = false;
  bool destroyed = false;
  // The page a hidden window loads once the first window's page has loaded (empty: none waits).
  std::string deferred_uri;
  // A window opened beside others shows once its page has loaded, or when this timer fires (0:
  // nothing pending). Shown at once, its still empty view makes GTK's drawing wait for the page's
  // first frame, up to half a second, on the main loop that also serves that page's files and
  // answers its navigation: the window would stay blank meanwhile and its page start late.
  guint reveal_timer = 0;
  bool reveal_focus = false;

  bool listens(std::string_view event) const {
    auto it = listeners.find(event);
    return it != listeners.end() && !it->second.empty();
  }
};

// ensure_ascii keeps U+2028/2029 and every other non-ASCII character escaped, so the text is safe
// inside script as well as JSON; broken UTF-8 from a page is replaced rather than fatal.
inline std::string to_json_text(const host::json& value) {
  return value.dump(-1, ' ', true, host::json::error_handler_t::replace);
}

inline int floor_div(int value, int by) { return value >= 0 ? value / by : -((-value + by - 1) / by); }

inline desktop::Rect physical(const GdkRectangle& r, int scale) {
  return {desktop::clamp_to_i32(int64_t{r.x} * scale), desktop::clamp_to_i32(int64_t{r.y} * scale),
          static_cast<uint32_t>(std::max(0, r.width)) * static_cast<uint32_t>(scale),
          static_cast<uint32_t>(std::max(0, r.height)) * static_cast<uint32_t>(scale)};
}

inline int scale_of(GtkWindow* w) { return std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(w))); }

}  // namespace swk::gtk
