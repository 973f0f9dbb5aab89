// plugin:opener|open_url {url}: hands a web address to the desktop's default browser. Only
// absolute http(s) addresses are accepted, so a page can never start a program or open a file.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "lib/host/core_plugins.hpp"

namespace swk::host {

// An absolute http or https address with a host and no whitespace or control characters.
bool is_openable_url(std::string_view url);

// The launcher receives only addresses that passed the check; it throws on failure.
using UrlLauncher = std::function<void(const std::string& url)>;

CommandTable opener_commands(UrlLauncher launch);

// Starts xdg-open with the address as its one argument (no shell); does not wait for it.
void launch_with_xdg_open(const std::string& url);

}  // namespace swk::host
