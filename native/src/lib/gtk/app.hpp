// Process start: the entry, the environment step and the assembly of the application.
#pragma once

#include <functional>

namespace swk::gtk {

class GtkHost;

// Called once the main window exists and setup has run (test builds attach their tools here).
using StartedHook = std::function<void(GtkHost&)>;

int process_entry(int argc, char** argv, StartedHook started = {});
int app_main(int argc, char** argv, const StartedHook& started);
// Returns only when the event loop has ended: the process's exit code.
int run_app(int argc, char** argv, const StartedHook& started);

}  // namespace swk::gtk
