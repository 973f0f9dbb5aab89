// The one place every call from a page goes through: the origin check, the program's own commands
// by exact name, then the permission check and the plugin command.
#pragma once

#include <array>
#include <functional>
#include <string_view>
#include <vector>
#include <string>

#include <nlohmann/json.hpp>

#include "lib/context/permissions.hpp"
#include "lib/host/plugin.hpp"
#include "lib/host/settings.hpp"
#include "lib/host/worker_pool.hpp"

namespace swk::host {

struct ProgramCommands {
  SystemSettings* settings = nullptr;
  // Installs the offline Bible named by {path, language}; runs on a worker thread and answers the
  // success text or throws CommandError.
  std::function<std::string(const CallContext&, const json& args)> process_offline_bible;
};

class Dispatcher {
 public:
  Dispatcher(const PluginRegistry& registry, const context::PermissionSet& permissions, ProgramCommands program,
             WorkerPool& workers);

  void dispatch(const CallContext& call, const std::string& command, const json& args, Reply reply) const;

  // The program's own commands, by exact, case-sensitive name; false when `command` is not one.
  bool invoke_handler(const CallContext& call, const std::string& command, const json& args,
                      const Reply& reply) const;

 private:
  void run(const CallContext& call, const std::string& command, const Command& handler, const json& args,
           Reply reply) const;
  const PluginRegistry& registry_;
  const context::PermissionSet& permissions_;
  ProgramCommands program_;
  WorkerPool& workers_;
};

// The program's own commands, answered for every window by invoke_handler.
inline constexpr std::array<std::string_view, 5> kProgramCommands = {"quit", "open_popover", "paint_chrome",
                                                                     "taskbar_is_light", "process_offline_bible"};

// The commands a page of ours gets past "not found" and "not allowed" with, sorted: the program's
// own and every granted plugin command that is implemented; apart, the granted ones that only
// answer that the desktop cannot do them.
struct AnsweredCommands {
  std::vector<std::string> implemented;
  std::vector<std::string> unsupported;
};
AnsweredCommands answered_commands(const PluginRegistry& registry, const context::PermissionSet& permissions);

// Runs a command body and folds its failure into the call's error text.
CallResult run_guarded(const std::string& command, const std::function<json()>& body);

}  // namespace swk::host
