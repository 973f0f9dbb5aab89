// Plugins in registration order: each has a name (the prefix of its commands), its commands and
// its hooks. Hooks run in registration order.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/host/host.hpp"
#include "lib/ops/op.hpp"

namespace swk::host {

// Who is calling: injected by the host from the web view the call came through, never read from
// the call's arguments.
struct CallContext {
  Host* host = nullptr;
  std::optional<std::string> window;  // the calling window's label
  std::string origin;                 // the calling page's origin
};

struct CallResult {
  bool ok = true;
  json value;         // the answer when ok
  std::string error;  // the error text otherwise
  static CallResult success(json v) { return {true, std::move(v), {}}; }
  static CallResult failure(std::string text) { return {false, nullptr, std::move(text)}; }
};
// Always called on the main loop's thread, exactly once per call.
using Reply = std::function<void(CallResult)>;

struct Command {
  bool blocking = false;  // true: runs on a worker thread, never on the main loop
  std::function<json(const CallContext&, const json& args)> run;
  // Always answers an error that says the desktop cannot do it; such a command is not counted
  // among the implemented ones.
  bool unsupported = false;
  // In place of `run`, for a command that waits on a service without holding a thread: starts on
  // the main loop and answers later through the reply. It throws only before it has answered.
  std::function<void(const CallContext&, const json& args, Reply reply)> start;

  bool implemented() const { return run || start; }
};

enum class WindowEventKind { CloseRequested, Focused, Blurred, Moved, Resized, Destroyed, ThemeChanged };

struct WindowEvent {
  WindowEventKind kind;
  bool close_prevented = false;  // a hook that cancels a close request sets it
};

struct Plugin {
  std::string name{};
  std::map<std::string, Command, std::less<>> commands{};
  std::function<void(Host&)> setup{};
  std::function<void(Host&, const std::string& label)> window_ready{};
  std::function<void(Host&, const std::string& label, WindowEvent&)> window_event{};
  // Runs once when the event loop has ended, while the windows still exist.
  std::function<void(Host&)> exit{};
};

// A command the desktop cannot carry out: it always answers `reason` as its error.
Command unsupported_command(std::string reason);

class PluginRegistry {
 public:
  // Throws std::logic_error for a name registered twice.
  void add(Plugin plugin);
  // The application's own window-event hook, in its place among the plugins.
  void add_window_event_hook(std::function<void(Host&, const std::string&, WindowEvent&)> hook);

  // Adds commands to a registered plugin (the framework's own modules are filled by the adapter).
  void add_commands(std::string_view plugin, std::map<std::string, Command, std::less<>> commands);

  const Command* find(std::string_view module, std::string_view command) const;
  // Every command of every plugin, in registration order.
  void for_each_command(const std::function<void(const std::string& plugin, const std::string& name,
                                                 const Command& command)>& visit) const;
  bool has_plugin(std::string_view name) const;

  // Names in registration order; the window-event hook appears as "(window-event hook)".
  std::vector<std::string> order() const;

  // A failing setup hook stops start-up: its exception propagates.
  void run_setup(Host& host) const;
  // Exit hooks ignore their failures: the process ends either way.
  void run_exit(Host& host) const;
  // Window hooks ignore every failure of their window operations.
  void run_window_ready(Host& host, const std::string& label) const;
  void run_window_event(Host& host, const std::string& label, WindowEvent& event) const;

 private:
  struct Entry {
    bool is_hook = false;
    Plugin plugin;
  };
  std::vector<Entry> entries_;
  Plugin* find_plugin(std::string_view name);
};

// Turns an operation module's table into the commands `plugin:<module>|<name>` of a registered
// plugin; blocking operations run on workers.
void register_operation_module(PluginRegistry& registry, const std::string& module,
                               std::vector<ops::OpCommand> table);

inline constexpr const char* kWindowEventHookName = "(window-event hook)";

}  // namespace swk::host
