// Where a navigation in one of our windows may go. Our own pages stay in the window; a page
// never leaves our origin. A link the user follows to an outside address (one the system has a
// handler for) is handed to the desktop instead; everything else that would leave is dropped.
#pragma once

#include <string_view>

namespace swk::desktop {

struct NavigationRequest {
  std::string_view uri;
  bool new_window = false;    // a target "_blank" link or window.open
  bool link_click = false;    // the user clicked (or activated) a link
  bool user_gesture = false;  // started by a click or key press of the user
  unsigned mouse_button = 0;  // 1 left, 2 middle, 3 right; 0 for the keyboard
  bool ctrl = false, shift = false, alt = false, meta = false;
};

enum class NavigationDecision {
  stay,           // load it in this window
  open_external,  // drop it here and open the address with the desktop's handler
  drop,           // drop it
};

// Whether the scheme is one the desktop opens for us: http, https, mailto, tel.
bool is_external_scheme(std::string_view uri);

// `own_origin` is the origin of the embedded pages ("swk://app").
NavigationDecision decide_navigation(const NavigationRequest& request, std::string_view own_origin);

}  // namespace swk::desktop
