/*
 * Keeps plugins, their commands and their hooks in one ordered list, and gives Host default
 * answers for window and monitor features. A plugin is added first and can then be given more
 * commands by name; find() resolves a call to its command, and the run_ methods walk the same list
 * to call the hooks.
 */
#include "lib/host/plugin.hpp"

#include <stdexcept>

#include "lib/command_error.hpp"

namespace swk::host {

bool Host::has_window(std::string_view label) const {
  for (const std::string& l : window_labels())
    if (l == label) return true;
  return false;
}

namespace {
[[noreturn]] void unsupported(std::string_view what) {
  throw CommandError(std::string(what) + " is not supported by this host");
}
}  // namespace

// These defaults fall into two groups: most throw, while the last three return nothing or do
// nothing, so a caller can carry on without the feature.
std::optional<desktop::WindowSnapshot> Host::window_snapshot(std::string_view) { unsupported("window state"); }
void Host::restore_window(std::string_view, const desktop::RestorePlan&) { unsupported("window state"); }
std::vector<desktop::Monitor> Host::monitors() { unsupported("monitor query"); }
std::optional<desktop::Monitor> Host::current_monitor(std::string_view) { unsupported("monitor query"); }
desktop::Size Host::outer_size(std::string_view) { unsupported("window size"); }
void Host::move_window(std::string_view, desktop::Point) { unsupported("window move"); }
void Host::set_logical_size(std::string_view, double, double) { unsupported("window size"); }
bool Host::is_visible(std::string_view) { unsupported("window visibility"); }
std::optional<desktop::IconRect> Host::tray_icon_rect(std::string_view) { return std::nullopt; }
std::optional<desktop::WindowTheme> Host::window_theme(std::string_view) { return std::nullopt; }
void Host::apply_window_chrome(std::string_view, bool) {}

Command unsupported_command(std::string reason) {
  // The trailing true marks the command as unsupported; implemented() alone would not show it,
  // since `run` is set.
  return {false, [reason = std::move(reason)](const CallContext&, const json&) -> json { throw CommandError(reason); },
          true};
}

void PluginRegistry::add(Plugin plugin) {
  if (has_plugin(plugin.name)) throw std::logic_error("plugin " + plugin.name + " registered twice");
  entries_.push_back({false, std::move(plugin)});
}

void PluginRegistry::add_window_event_hook(std::function<void(Host&, const std::string&, WindowEvent&)> hook) {
  // Marked as a hook so that find_plugin, find and has_plugin pass it over, while order() and the
  // run_ methods still see it.
  Entry entry{true, {}};
  entry.plugin.name = kWindowEventHookName;
  entry.plugin.window_event = std::move(hook);
  entries_.push_back(std::move(entry));
}

// The pointer leads into entries_, and a later add may move the entries, so it must not be kept.
Plugin* PluginRegistry::find_plugin(std::string_view name) {
  for (Entry& e : entries_)
    if (!e.is_hook && e.plugin.name == name) return &e.plugin;
  return nullptr;
}

void PluginRegistry::add_commands(std::string_view plugin, std::map<std::string, Command, std::less<>> commands) {
  Plugin* p = find_plugin(plugin);
  if (!p) throw std::logic_error("no plugin " + std::string(plugin));
  // A command whose name the plugin already has replaces the earlier one.
  for (auto& [name, command] : commands) p->commands[name] = std::move(command);
}

const Command* PluginRegistry::find(std::string_view module, std::string_view command) const {
  for (const Entry& e : entries_) {
    if (e.is_hook || e.plugin.name != module) continue;
    auto it = e.plugin.commands.find(command);
    // Plugin names are unique, so a missing command ends the search here.
    return it == e.plugin.commands.end() ? nullptr : &it->second;
  }
  return nullptr;
}

void PluginRegistry::for_each_command(
    const std::function<void(const std::string&, const std::string&, const Command&)>& visit) const {
  for (const Entry& e : entries_)
    for (const auto& [name, command] : e.plugin.commands) visit(e.plugin.name, name, command);
}

bool PluginRegistry::has_plugin(std::string_view name) const {
  for (const Entry& e : entries_)
    if (!e.is_hook && e.plugin.name == name) return true;
  return false;
}

std::vector<std::string> PluginRegistry::order() const {
  std::vector<std::string> names;
  for (const Entry& e : entries_) names.push_back(e.plugin.name);
  return names;
}

void PluginRegistry::run_setup(Host& host) const {
  // Nothing is caught, so a throwing setup also keeps the setups after it from running.
  for (const Entry& e : entries_)
    if (e.plugin.setup) e.plugin.setup(host);
}

void PluginRegistry::run_exit(Host& host) const {
  for (const Entry& e : entries_) {
    if (!e.plugin.exit) continue;
    // Caught for each entry, so one failing exit hook does not keep the later ones from running.
    // Exceptions not derived from std::exception still propagate.
    try {
      e.plugin.exit(host);
    } catch (const std::exception&) {
    }
  }
}

void PluginRegistry::run_window_ready(Host& host, const std::string& label) const {
  for (const Entry& e : entries_) {
    if (!e.plugin.window_ready) continue;
    try {
      e.plugin.window_ready(host, label);
    } catch (const std::exception&) {
    }
  }
}

void PluginRegistry::run_window_event(Host& host, const std::string& label, WindowEvent& event) const {
  for (const Entry& e : entries_) {
    if (!e.plugin.window_event) continue;
    try {
      // The hooks share one event object: a later hook sees close_prevented as an earlier one left
      // it, and setting it does not end the walk.
      e.plugin.window_event(host, label, event);
    } catch (const std::exception&) {
    }
  }
}

// The module's plugin must be registered beforehand, or add_commands throws std::logic_error.
// Operations receive the arguments alone; the caller's context is dropped in the wrapper.
void register_operation_module(PluginRegistry& registry, const std::string& module,
                               std::vector<ops::OpCommand> table) {
  std::map<std::string, Command, std::less<>> commands;
  for (ops::OpCommand& op : table) {
    auto run = std::move(op.run);
    commands[op.name] = Command{op.blocking, [run = std::move(run)](const CallContext&, const json& args) {
                                  return run(args);
                                }};
  }
  registry.add_commands(module, std::move(commands));
}

}  // namespace swk::host
