/*
 * Routes a page's call to its handler and makes sure the outcome comes back through the reply.
 * dispatch checks the origin and the argument shape, offers the call to the program's own
 * commands, and only then applies the permission check and looks up a plugin command. Slow work
 * goes to the worker pool, and its reply returns to the main loop's thread through Host::dispatch.
 * run_guarded turns exceptions into failure results along the way.
 */
#include "lib/host/dispatch.hpp"

#include <algorithm>

#include "lib/command_error.hpp"
#include "lib/host/desktop_plugins.hpp"

namespace swk::host {

// The order of the handlers matters: json::exception derives from std::exception, so the general
// case placed first would swallow it and lose the command name in the text.
CallResult run_guarded(const std::string& command, const std::function<json()>& body) {
  try {
    return CallResult::success(body());
  } catch (const CommandError& e) {
    return CallResult::failure(e.what());
  } catch (const json::exception& e) {
    return CallResult::failure("invalid args for command " + command + ": " + e.what());
  } catch (const std::exception& e) {
    return CallResult::failure(e.what());
  }
}

AnsweredCommands answered_commands(const PluginRegistry& registry, const context::PermissionSet& permissions) {
  AnsweredCommands out;
  // These names must match the ones invoke_handler compares against, since they are listed here
  // without a permission check.
  out.implemented.assign(kProgramCommands.begin(), kProgramCommands.end());
  registry.for_each_command([&](const std::string& plugin, const std::string& name, const Command& command) {
    const std::string key = "plugin:" + plugin + "|" + name;
    // Every grant applies to every window, so the main window stands for all.
    if (!command.implemented() || !permissions.check(key, "main", context::kAppOrigin)) return;
    (command.unsupported ? out.unsupported : out.implemented).push_back(key);
  });
  std::sort(out.implemented.begin(), out.implemented.end());
  std::sort(out.unsupported.begin(), out.unsupported.end());
  return out;
}

// Registry, permissions and worker pool are kept by reference and must outlive the dispatcher.
Dispatcher::Dispatcher(const PluginRegistry& registry, const context::PermissionSet& permissions,
                       ProgramCommands program, WorkerPool& workers)
    : registry_(registry), permissions_(permissions), program_(std::move(program)), workers_(workers) {}

void Dispatcher::dispatch(const CallContext& call, const std::string& command, const json& args,
                          Reply reply) const {
  // Content that is not ours reaches nothing, not even the program's own commands.
  if (call.origin != context::kAppOrigin) return reply(CallResult::failure(command + " not allowed"));
  // Handlers look arguments up by key, and the JSON library throws when value() is used on
  // anything but an object.
  if (!args.is_object())
    return reply(CallResult::failure("invalid args for command " + command + ": expected a JSON object"));
  if (invoke_handler(call, command, args, reply)) return;

  if (!command.starts_with("plugin:") || command.find('|') == std::string::npos)
    return reply(CallResult::failure("command " + command + " not found"));
  // The permission check precedes the lookup, so a command that is not granted gets the same
  // answer whether it exists or not.
  if (!call.window || !permissions_.check(command, *call.window, call.origin))
    return reply(CallResult::failure(command + " not allowed"));
  // In "plugin:os|platform" the bar is at 9, so the plugin is the 2 characters from 7, "os", and
  // the command starts at 10. The prefix holds no bar, so bar - 7 cannot go below zero.
  const size_t bar = command.find('|');
  const Command* handler = registry_.find(std::string_view(command).substr(7, bar - 7), command.substr(bar + 1));
  if (!handler || !handler->implemented()) return reply(CallResult::failure("command " + command + " not found"));
  run(call, command, *handler, args, std::move(reply));
}

void Dispatcher::run(const CallContext& call, const std::string& command, const Command& handler, const json& args,
                     Reply reply) const {
  if (handler.start) {
    try {
      // A command with `start` replies by itself, possibly later. The reply is not moved in,
      // because the catch below may still need it.
      handler.start(call, args, reply);
    } catch (...) {
      // The bare throw raises the exception being handled once more, inside run_guarded, which
      // gives it the same error text as any other command.
      reply(run_guarded(command, [] () -> json { throw; }));
    }
    return;
  }
  if (!handler.blocking) return reply(run_guarded(command, [&] { return handler.run(call, args); }));
  // Call, command and arguments are copied because the caller's references may be gone when a
  // worker gets to them. The handler stays a reference into the registry, which must therefore
  // live until queued work is done.
  workers_.post([call, command, &handler, args, reply = std::move(reply)]() mutable {
    CallResult result = run_guarded(command, [&] { return handler.run(call, args); });
    call.host->dispatch([reply = std::move(reply), result = std::move(result)]() mutable { reply(std::move(result)); });
  });
}

// True means the reply was sent or will be sent from a worker; false leaves it unused, so dispatch
// can go on with it.
bool Dispatcher::invoke_handler(const CallContext& call, const std::string& command, const json& args,
                                const Reply& reply) const {
  Host& host = *call.host;
  if (command == "quit") {
    host.exit(0);
    reply(CallResult::success(nullptr));
  } else if (command == "open_popover") {
    reply(run_guarded(command, [&]() -> json {
      open_popover(host);
      return nullptr;
    }));
  } else if (command == "paint_chrome") {
    if (!call.window) {
      reply(CallResult::failure("invalid args `window` for command `paint_chrome`: the call comes from no window"));
    } else {
      paint_chrome(host, *call.window);
      reply(CallResult::success(nullptr));
    }
  } else if (command == "taskbar_is_light") {
    // Without a settings object the answer is false, not an error.
    reply(CallResult::success(program_.settings && program_.settings->taskbar_is_light()));
  } else if (command == "process_offline_bible") {
    if (!program_.process_offline_bible) {
      reply(CallResult::failure("process_offline_bible is not available"));
      return true;
    }
    // A copy of the function, so the queued task does not reach back into the dispatcher.
    auto install = program_.process_offline_bible;
    workers_.post([call, args, install, reply]() {
      CallResult result = run_guarded("process_offline_bible", [&] { return json(install(call, args)); });
      call.host->dispatch([reply, result = std::move(result)]() mutable { reply(std::move(result)); });
    });
  } else {
    return false;
  }
  return true;
}

}  // namespace swk::host
