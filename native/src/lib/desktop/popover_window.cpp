/*
 * Runs both callbacks in order, so an exception from window creation leaves the schemes
 * unregistered.
 */
#include "lib/desktop/popover_window.hpp"

namespace swk::desktop {

void setup_app(const std::function<void(const PopoverWindowSettings&)>& create_window,
               const std::function<void()>& register_schemes) {
  create_window(kPopoverWindow);
  register_schemes();
}

}  // namespace swk::desktop
