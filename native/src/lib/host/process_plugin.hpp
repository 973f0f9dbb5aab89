// plugin:process: ending and restarting the program.
#pragma once

#include <functional>

#include "lib/host/core_plugins.hpp"

namespace swk::host {

// exit {code?}: ends the event loop with the code (0 when missing or not an integer).
// restart {}: ends the event loop with 0 after `restart` was called; the process entry then
// starts the program again once this instance has let go of its single-instance claim.
CommandTable process_commands(std::function<void()> restart);

}  // namespace swk::host
