/*
 * Checks a web address that a page sends and passes it to a launcher. The open_url command applies
 * is_openable_url before it calls the launcher; launch_with_xdg_open does no check of its own.
 */
#include "lib/host/opener.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "lib/context/permissions.hpp"
#include "lib/command_error.hpp"

extern char** environ;

namespace swk::host {

bool is_openable_url(std::string_view url) {
  // The unsigned type matters for bytes from 0x80 up: as signed chars they would be negative and
  // count as <= 0x20.
  for (unsigned char c : url) {
    if (c <= 0x20 || c == 0x7f) return false;
  }
  auto parsed = context::parse_url(url);
  if (!parsed || !parsed->hierarchical || parsed->host.empty()) return false;
  return parsed->scheme == "http" || parsed->scheme == "https";
}

CommandTable opener_commands(UrlLauncher launch) {
  CommandTable t;
  // Marked blocking, so the launch runs on a worker thread.
  t["open_url"] = {true, [launch](const CallContext&, const json& args) -> json {
                     const json* url = args.contains("url") ? &args["url"] : nullptr;
                     if (!url || !url->is_string()) throw CommandError("invalid args `url` for command `open_url`: expected a string");
                     const std::string text = url->get<std::string>();
                     if (!is_openable_url(text)) throw CommandError("only http and https addresses can be opened");
                     launch(text);
                     return nullptr;
                   }};
  return t;
}

void launch_with_xdg_open(const std::string& url) {
  std::string program = "xdg-open";
  char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
  pid_t pid = 0;
  // The error number is the return value, not errno. It covers only the start: the exit status of
  // xdg-open is discarded below.
  int rc = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ);
  if (rc != 0) throw CommandError(std::string("could not start the browser: ") + std::strerror(rc));
  // Reaped in the background so no zombie is left.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

}  // namespace swk::host
