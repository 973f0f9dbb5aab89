// Assembly of the application: plugins in their fixed order, the window hooks, the setup step and
// the context thread.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "lib/context/config.hpp"
#include "lib/host/desktop_plugins.hpp"
#include "lib/host/plugin.hpp"

namespace swk::host {

// Registers, in this order: notification, global-shortcut, window-state, window-state-scale,
// single-instance, the window-event hook, fs, os, http, sql, opener, deep-link,
// clipboard-manager, process. Plugins whose work a later layer supplies start empty.
void assemble_plugins(PluginRegistry& registry, const context::AppConfig& config, const DesktopState& desktop);

// Creates the hidden tray popover window, then registers the deep-link schemes. Throws on the
// first failure; start-up then stops with "Failed to setup app: " and its text.
void setup_app(Host& host, const context::AppConfig& config, const std::function<void()>& register_schemes);

// The options of the configured main window.
WindowOptions main_window_options(const context::AppConfig& config);

struct ContextThreadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Runs `build` on a thread of its own with an 8 MiB stack and waits for it. Throws
// ContextThreadError("unable to create thread with 8MiB stack") when the thread cannot start, and
// rethrows whatever `build` threw.
void run_on_context_thread(const std::function<void()>& build);

inline constexpr size_t kContextStackSize = 0x800000;

}  // namespace swk::host
