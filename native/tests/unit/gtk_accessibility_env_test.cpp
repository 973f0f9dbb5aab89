/*
 * Runs a table of made-up environments and socket paths through the check for a reachable
 * accessibility bus. Two lambdas stand in for the environment and the file system, so the result
 * does not depend on the machine running the test.
 */
#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "lib/gtk/accessibility_env.hpp"

namespace {

struct Case {
  const char* name;
  std::map<std::string, std::string> env;
  std::set<std::string> sockets;
  bool reachable;
};

TEST(AccessibilityEnv, BusReachableOnlyThroughAnAddressOrAUserBus) {
  // The relative folder row lists "run/bus" as a socket, so its false result comes from refusing
  // the path, not from a missing socket.
  const Case cases[] = {
      {"nothing set", {}, {}, false},
      {"a11y address", {{"AT_SPI_BUS_ADDRESS", "unix:path=/run/a11y"}}, {}, true},
      {"session address", {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/0/bus"}}, {}, true},
      {"empty addresses count as unset", {{"AT_SPI_BUS_ADDRESS", ""}, {"DBUS_SESSION_BUS_ADDRESS", ""}}, {}, false},
      {"user bus socket", {{"XDG_RUNTIME_DIR", "/run/user/0"}}, {"/run/user/0/bus"}, true},
      {"runtime folder without a bus", {{"XDG_RUNTIME_DIR", "/run/user/0"}}, {}, false},
      {"relative runtime folder is ignored", {{"XDG_RUNTIME_DIR", "run"}}, {"run/bus"}, false},
  };
  for (const Case& c : cases) {
    const auto env = [&](const char* name) -> const char* {
      auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    };
    const auto is_socket = [&](const std::string& path) { return c.sockets.count(path) > 0; };
    EXPECT_EQ(swk::gtk::accessibility_bus_reachable(env, is_socket), c.reachable) << c.name;
  }
}

}  // namespace
