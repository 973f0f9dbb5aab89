// Where a navigation in one of our windows may go. A link the user follows to an outside address
// (one the system has a handler for) is handed to the desktop; our own pages load in place; a
// page itself never leaves our origin. Frames inside a page load what they load: the engine tells
// frames apart only once an answer arrives, so the page's own origin is held at that point.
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
  load,           // let it load; its answer is checked by keeps_document
  open_external,  // drop it here and open the address with the desktop's handler
  drop,           // drop it
};

// Whether the scheme is one the desktop opens for us: http, https, mailto, tel.
bool is_external_scheme(std::string_view uri);

// Whether the address is answered by a network request (http, https), which the engine lets the
// host judge before its answer becomes a document.
bool is_network_scheme(std::string_view uri);

// `own_origin` is the origin of the embedded pages ("swk://app").
NavigationDecision decide_navigation(const NavigationRequest& request, std::string_view own_origin);

// Whether an answer may become the document it was asked for: false for a page's own document
// (not a frame's) from another origin.
bool keeps_document(std::string_view uri, bool page_document, std::string_view own_origin);

}  // namespace swk::desktop
