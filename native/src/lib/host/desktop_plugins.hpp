// The desktop plugins of the host: window-state persistence, the restored-size correction, the
// single-instance hand-over, deep links, and the program's popover and chrome commands. Each
// adapts a rule of lib/desktop to the Host; the rules decide, the Host carries out.
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/context/config.hpp"
#include "lib/desktop/window_state_store.hpp"
#include "lib/folders.hpp"
#include "lib/host/plugin.hpp"

namespace swk::host {

// The deep link the program currently answers and the schemes a link may use. The first start's
// arguments decide the first link; a later start's link replaces it. Main loop's thread only.
class DeepLinks {
 public:
  DeepLinks(std::vector<std::string> schemes, const std::vector<std::string>& start_args);
  DeepLinks(const DeepLinks&) = delete;
  DeepLinks& operator=(const DeepLinks&) = delete;

  std::span<const std::string_view> schemes() const { return views_; }
  const std::optional<std::string>& current() const { return current_; }
  void set_current(std::string url) { current_ = std::move(url); }

 private:
  std::vector<std::string> schemes_;
  std::vector<std::string_view> views_;  // over schemes_
  std::optional<std::string> current_;
};

// What the desktop plugins share for the whole run.
struct DesktopState {
  std::shared_ptr<desktop::WindowStateStore> window_state;  // loaded from the file at start
  std::shared_ptr<DeepLinks> deep_links;
  std::filesystem::path config_folder;  // where the state file lies
  // Registers the deep-link schemes with the desktop for the current user; throws on failure.
  std::function<void()> register_schemes;
};

// The state file in the configuration folder, the schemes of the configuration, and on Linux the
// desktop entry and the user's default handlers as the scheme registration.
DesktopState make_desktop_state(const context::AppConfig& config, const AppFolders& folders,
                                const std::vector<std::string>& start_args);

// Restores a window that is ready from the state file (never "tray"); saves every window at exit.
Plugin window_state_plugin(const DesktopState& state);
// Sets a restored window to its saved size in logical pixels of the monitor at its saved
// position; runs after the window-state restore because it is registered after it.
Plugin window_state_scale_plugin(const DesktopState& state);
// The hand-over itself is served by the channel the process entry claims (handle_second_instance).
Plugin single_instance_plugin();
// plugin:deep-link|get_current: a list holding the current link, or null.
Plugin deep_link_plugin(const DesktopState& state);

// Records every open window in the store and rewrites the file. A window whose state cannot be
// read keeps its earlier entry.
void save_window_state(Host& host, desktop::WindowStateStore& store);

// The window-event hook: saves on a close request and on a focus loss, and turns closing "main"
// into hiding it.
void handle_window_event(Host& host, desktop::WindowStateStore& store, const std::string& label,
                         WindowEvent& event);

// A later start's arguments in the running instance: the deep link to every window (a list of
// one URL), "main" back unless another window but "tray" is visible, and the line on `out`.
void handle_second_instance(Host& host, DeepLinks& links, const std::vector<std::string>& args,
                            std::FILE* out = stdout);

// The program's commands. open_popover throws CommandError when a query or operation fails.
void open_popover(Host& host);
void paint_chrome(Host& host, std::string_view window);

}  // namespace swk::host
