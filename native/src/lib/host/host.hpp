// What commands and hooks see of the window system. The GTK adapter implements it; the tests
// use a fake. Every member runs on the main loop's thread unless it says otherwise.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/desktop/chrome_palette.hpp"
#include "lib/desktop/geometry.hpp"
#include "lib/desktop/popover.hpp"
#include "lib/desktop/window_state_store.hpp"

namespace swk::host {

using json = nlohmann::json;

struct WindowOptions {
  std::string label;
  std::string url = "index.html";  // a path of the embedded interface
  std::string title;
  int width = 800, height = 600;
  int min_width = 0, min_height = 0;
  bool resizable = true, decorations = true, visible = true, focus = true;
  bool always_on_top = false, skip_taskbar = false;
};

class Host {
 public:
  virtual ~Host() = default;

  virtual std::vector<std::string> window_labels() const = 0;
  bool has_window(std::string_view label) const;

  // Window operations throw CommandError with the host's text ("window x not found", ...).
  virtual void create_window(const WindowOptions& options) = 0;
  virtual void show_window(std::string_view label) = 0;
  virtual void hide_window(std::string_view label) = 0;
  virtual void focus_window(std::string_view label) = 0;

  // Delivers an event to the windows whose pages listen to it: every window, or only `target`.
  // `source` is the sending window's label, none for the host itself.
  virtual void emit(const std::optional<std::string>& target, const std::string& event, const json& payload,
                    const std::optional<std::string>& source) = 0;
  virtual void listen(const std::string& window, const std::string& event, std::int64_t id) = 0;
  virtual void unlisten(const std::string& window, const std::string& event, std::int64_t id) = 0;

  // Asks the event loop to end the process with `code`.
  virtual void exit(int code) = 0;

  // Runs `task` on the main loop's thread; callable from any thread.
  virtual void dispatch(std::function<void()> task) = 0;

  // Desktop operations of the window-state, popover, hand-over and chrome rules; coordinates and
  // sizes are physical pixels. A host without a window system keeps the defaults, which throw
  // CommandError (the rules treat that as the query or operation failing).

  // What the window-state plugin records for the window; none when there is nothing to record
  // yet (a window that was never on screen).
  virtual std::optional<desktop::WindowSnapshot> window_snapshot(std::string_view label);
  // Applies a restore plan to a window that has just been created.
  virtual void restore_window(std::string_view label, const desktop::RestorePlan& plan);
  virtual std::vector<desktop::Monitor> monitors();
  // The monitor the window is on; none when the system knows of none.
  virtual std::optional<desktop::Monitor> current_monitor(std::string_view label);
  virtual desktop::Size outer_size(std::string_view label);
  virtual void move_window(std::string_view label, desktop::Point outer_position);
  // Sets the inner size in logical pixels; the host converts it with the scale factor of the
  // monitor the window is on now.
  virtual void set_logical_size(std::string_view label, double width, double height);
  virtual bool is_visible(std::string_view label);
  // The rectangle of the notification-area icon `id`; none when there is no such icon.
  virtual std::optional<desktop::IconRect> tray_icon_rect(std::string_view id);
  // The window's theme; none when it cannot be read.
  virtual std::optional<desktop::WindowTheme> window_theme(std::string_view label);
  // Paints the window's caption and menu bar in the palette of `dark`; the process-wide flag has
  // been set already.
  virtual void apply_window_chrome(std::string_view label, bool dark);
};

}  // namespace swk::host
