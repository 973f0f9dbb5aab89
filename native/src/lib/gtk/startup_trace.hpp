// Start-up timing for performance work: with SWK_TRACE_STARTUP set, each mark writes one line
// "swk-trace <wall clock ms> <what>", appended to the file the variable names when it is an
// absolute path, else to standard error. Silent and nearly free when the variable is unset.
#pragma once

#include <string_view>

namespace swk::gtk {

bool trace_enabled();
// May be called from any thread.
void trace_mark(std::string_view what);

}  // namespace swk::gtk
