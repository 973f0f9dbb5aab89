#include "lib/desktop/popover_window.hpp"

#include <exception>
#include <string>

#include "lib/command_error.hpp"

namespace swk::desktop {

void setup_app(const std::function<void(const PopoverWindowSettings&)>& create_window,
               const std::function<void()>& register_schemes) {
  try {
    create_window(kPopoverWindow);
    register_schemes();
  } catch (const std::exception& e) {
    throw CommandError(std::string("Failed to setup app: ") + e.what());
  }
}

}  // namespace swk::desktop
