// plugin:clipboard-manager over the X clipboard (the CLIPBOARD selection). The text stays
// available while the program runs; a clipboard manager, where one runs, keeps it after.
#pragma once

#include "lib/host/core_plugins.hpp"

namespace swk::gtk {

// write_text {text, label?}, write_html {html, altText?}, clear {}.
host::CommandTable clipboard_commands();

}  // namespace swk::gtk
