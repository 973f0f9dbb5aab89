// Opening addresses outside the application (the opener module's "open_url"): only web and mail
// addresses, and only those the permission set's scope allows, reach the system's handler.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/ops/op.hpp"

namespace swk::ops {

// Whether `url` is an address the program opens: "http", "https" or "mailto" (any case), with
// no control characters or spaces.
bool is_openable_url(std::string_view url);

// `launch` hands a checked address to the system (the desktop's default handler).
std::vector<OpCommand> opener_commands(UrlGuard guard, std::function<void(const std::string&)> launch);

}  // namespace swk::ops
