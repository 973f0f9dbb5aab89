// The web view's own context menu, cut down to what acts on the page's text: the pages are the
// program, so the browser's navigation (Back, Forward, Stop, Reload) and its ways of opening or
// saving links, images and media must not be offered. The interface pops up native menus of its
// own where it has any (window links, sheets) and suppresses this one there.
#pragma once

#include <webkit2/webkit2.h>

namespace swk::gtk {

void attach_context_menu_filter(WebKitWebView* view);

}  // namespace swk::gtk
