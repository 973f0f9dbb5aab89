#include "lib/desktop/window_hooks.hpp"

#include <exception>

namespace swk::desktop {

bool window_event_saves_state(WindowEvent event) {
  return event == WindowEvent::close_requested || event == WindowEvent::focus_lost;
}

void handle_window_event(WindowEventHost& host, std::string_view label, WindowEvent event) {
  if (window_event_saves_state(event)) {
    try {
      host.save_window_state();
    } catch (const std::exception&) {
      // A state file that cannot be written must never keep a window from closing.
    }
  }
  if (label == kMainLabel && event == WindowEvent::close_requested) {
    try {
      host.cancel_close();
    } catch (const std::exception&) {
    }
    try {
      host.hide();
    } catch (const std::exception&) {
    }
  }
}

}  // namespace swk::desktop
