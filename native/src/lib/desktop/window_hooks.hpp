// The window-event hook every window passes through: window state is saved whenever a window is
// asked to close or loses the focus, and closing "main" hides it instead, so the application
// keeps running behind its tray icon and can bring "main" back.
#pragma once

#include <string_view>

namespace swk::desktop {

inline constexpr std::string_view kMainLabel = "main";

enum class WindowEvent { close_requested, focus_gained, focus_lost, other };

// Saving on focus loss only: a focus change between two windows saves once.
bool window_event_saves_state(WindowEvent event);

// What the hook does to the window and the state file. Failures (exceptions) are ignored.
class WindowEventHost {
 public:
  virtual ~WindowEventHost() = default;
  virtual void save_window_state() = 0;  // all tracked windows, whole file rewritten
  virtual void cancel_close() = 0;       // keeps the window that was asked to close
  virtual void hide() = 0;               // hides the window of the event
};

void handle_window_event(WindowEventHost& host, std::string_view label, WindowEvent event);

}  // namespace swk::desktop
