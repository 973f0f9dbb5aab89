// The theme colours of captions and menu bars as a GTK style sheet, so the Linux windows match
// the interface's theme the way painted Windows captions do. One sheet serves the whole process:
// header bars take the palette of the class their window carries (each window keeps the colours
// of its own last paint), menu bars the palette of the process-wide flag.
#pragma once

#include <string>

namespace swk::desktop {

// The style class a window carries after a paint: "swk-chrome-dark" or "swk-chrome-light".
const char* chrome_window_class(bool dark);

// The whole sheet; `menu_dark` is the process-wide flag at the time of the paint.
std::string chrome_css(bool menu_dark);

}  // namespace swk::desktop
