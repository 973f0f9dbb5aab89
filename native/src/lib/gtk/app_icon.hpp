// The program's icon (lib/desktop/app_icons.hpp) as every window's default icon: title bars, task
// lists and the About dialog show it.
#pragma once

namespace swk::gtk {

// Needs gtk_init to have run; an icon that cannot be decoded is left out.
void use_app_icon();

}  // namespace swk::gtk
