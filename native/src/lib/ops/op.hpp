// The shape of the host's plugin operations (files, paths, SQL, HTTP) as the command dispatcher
// sees them. Each module builds a table of commands from its dependencies; the dispatcher checks
// the permission set first, then runs the handler (on a worker thread when it blocks).
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace swk::ops {

using json = nlohmann::json;

// Answers whether the permission set lets `command` (e.g. "mkdir") reach `path`, an absolute,
// normalised path with every existing link resolved. The operations call it before they touch
// anything and refuse with a CommandError when it says no.
using PathGuard = std::function<bool(std::string_view command, const std::filesystem::path& path)>;

// Answers whether the permission set lets `command` (e.g. "fetch") reach the parsed URL.
using UrlGuard = std::function<bool(std::string_view command, const std::string& url)>;

// One command of a plugin module: JSON arguments in, JSON answer out; failures throw
// swk::CommandError with the text the interface receives.
struct OpCommand {
  std::string name;  // the command's name within its module, e.g. "exists"
  bool blocking;     // true: run on a worker thread, never on the main loop
  std::function<json(const json& args)> run;
};

}  // namespace swk::ops
