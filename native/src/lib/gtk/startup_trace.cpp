/*
 * Picks the trace's destination once, on first use, and keeps it for the process's lifetime; both
 * the enabled check and each mark go through that choice.
 */
#include "lib/gtk/startup_trace.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace swk::gtk {
namespace {

std::FILE* trace_file() {
  static std::FILE* const file = [] {
    const char* where = std::getenv("SWK_TRACE_STARTUP");
    if (!where) return static_cast<std::FILE*>(nullptr);
    // A relative path, or a file that cannot be opened, falls back to standard error.
    std::FILE* f = where[0] == '/' ? std::fopen(where, "a") : nullptr;
    if (f) std::setvbuf(f, nullptr, _IOLBF, 0);
    return f ? f : stderr;
  }();
  return file;
}

}  // namespace

bool trace_enabled() { return trace_file() != nullptr; }

void trace_mark(std::string_view what) {
  std::FILE* f = trace_file();
  if (!f) return;
  // Wall clock, so that the parent that noted when it started the process can subtract.
  const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  // Microseconds become milliseconds: 1234567 prints as 1234.567. The explicit length is needed
  // because a string_view may lack a terminating zero.
  std::fprintf(f, "swk-trace %.3f %.*s\n", static_cast<double>(now.count()) / 1000.0, static_cast<int>(what.size()),
               what.data());
}

}  // namespace swk::gtk
