// Applies the navigation rule of lib/desktop/navigation_policy to a window's view.
#pragma once

#include <functional>
#include <string>

#include <webkit2/webkit2.h>

namespace swk::gtk {

// Called with an address the user asked to open outside the program.
using ExternalOpener = std::function<void(const std::string& uri)>;

// `open` must outlive the view.
void attach_navigation_policy(WebKitWebView* view, const ExternalOpener* open);

// The address of ours the view showed last (moves within its document included); null before its
// first page.
const char* last_own_uri(WebKitWebView* view);

}  // namespace swk::gtk
