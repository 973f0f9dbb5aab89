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
};

}  // namespace swk::host
