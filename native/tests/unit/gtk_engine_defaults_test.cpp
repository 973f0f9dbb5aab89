#include <map>
#include <string>

#include <gtest/gtest.h>

#include "lib/gtk/engine_defaults.hpp"

namespace {

TEST(EngineDefaults, FillOnlyWhatTheUserLeftUnset) {
  const swk::gtk::EnvDefault defaults[] = {{"A", "1"}, {"B", "2"}, {"C", "3"}};
  // The user set B to a value of their own and C to nothing; both stand.
  std::map<std::string, std::string> env = {{"B", "9"}, {"C", ""}};
  swk::gtk::apply_env_defaults(
      defaults, [&](const char* name) { return env.contains(name) ? env[name].c_str() : nullptr; },
      [&](const char* name, const char* value) { env[name] = value; });
  EXPECT_EQ(env, (std::map<std::string, std::string>{{"A", "1"}, {"B", "9"}, {"C", ""}}));
}

}  // namespace
