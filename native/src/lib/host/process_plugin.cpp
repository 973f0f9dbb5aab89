/*
 * Builds a table of two commands that both end by telling the host to exit, one with a code the
 * caller may choose.
 */
#include "lib/host/process_plugin.hpp"

namespace swk::host {

CommandTable process_commands(std::function<void()> restart) {
  CommandTable t;
  t["exit"] = {false, [](const CallContext& c, const json& args) -> json {
                 const json code = args.value("code", json(0));
                 // A code of 2.5 or a text "3" is not an integer, so it exits with 0.
                 c.host->exit(code.is_number_integer() ? code.get<int>() : 0);
                 return nullptr;
               }};
  t["restart"] = {false, [restart = std::move(restart)](const CallContext& c, const json&) -> json {
                    restart();
                    c.host->exit(0);
                    return nullptr;
                  }};
  return t;
}

}  // namespace swk::host
