/*
 * Checks which addresses and folders the opener commands hand on to the desktop. The commands get
 * a guard and two callbacks, and here the callbacks only append to lists, so nothing is really
 * opened. A refused call must throw CommandError and leave its list untouched.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lib/command_error.hpp"
#include "lib/ops/opener.hpp"

using json = nlohmann::json;

namespace {

struct Case {
  const char* url;
  bool opened;
};

TEST(Opener, OpensOnlyWebMailPhoneAndStoreAddressesTheScopeAllows) {
  std::vector<std::string> launched;
  // The scope of the permission set: everything but one host.
  auto guard = [](std::string_view command, const std::string& url) {
    return command == "open_url" && url.find("blocked.example") == std::string::npos;
  };
  std::vector<std::string> revealed;
  // Both lists are captured by reference and must outlive the commands.
  auto commands = swk::ops::opener_commands(guard, [&](const std::string& url) { launched.push_back(url); },
                                            [&](const std::filesystem::path& p) { revealed.push_back(p.string()); });
  // The commands are taken by index below, so a wrong count has to end the test here.
  ASSERT_EQ(commands.size(), 2u);
  const auto& open = commands[0];
  EXPECT_EQ(open.name, "open_url");

  const Case cases[] = {
      {"https://example.org/a?b=c", true},
      {"HTTP://example.org", true},
      {"mailto:someone@example.org", true},
      {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},
      {"tel:+15555550123", true},
      {"market://details?id=scroll.wick.app", true},
      {"data:text/html,x", false},
      {"swk://app/index.html", false},
      {"https://example.org/a b", false},
      {"https://example.org/\n", false},
      {"https://", false},
      {"https://blocked.example/", false},
  };
  for (const Case& c : cases) {
    // Cleared for each row, so the comparison proves exactly one launch with the URL unchanged,
    // upper-case scheme included.
    launched.clear();
    if (c.opened) {
      EXPECT_NO_THROW(open.run(json{{"url", c.url}})) << c.url;
      EXPECT_EQ(launched, std::vector<std::string>{c.url}) << c.url;
    } else {
      EXPECT_THROW(open.run(json{{"url", c.url}}), swk::CommandError) << c.url;
      EXPECT_TRUE(launched.empty()) << c.url;
    }
  }
  EXPECT_THROW(open.run(json{{"url", 3}}), swk::CommandError);
  launched.clear();
  // The address alone would pass; the extra argument is what makes the call fail.
  EXPECT_THROW(open.run(json{{"url", "https://example.org/"}, {"with", "firefox"}}), swk::CommandError);
  EXPECT_TRUE(launched.empty());

  // Folders: only absolute paths of what exists reach the handler.
  const auto& reveal = commands[1];
  EXPECT_EQ(reveal.name, "reveal_item_in_dir");
  reveal.run(json{{"paths", {"/tmp"}}});
  EXPECT_THROW(reveal.run(json{{"paths", {"tmp"}}}), swk::CommandError);
  EXPECT_THROW(reveal.run(json{{"path", "/no/such/file/anywhere"}}), swk::CommandError);
  EXPECT_THROW(reveal.run(json::object()), swk::CommandError);
  // The relative path, the missing file and the call without arguments all failed before the
  // callback ran.
  EXPECT_EQ(revealed, std::vector<std::string>{"/tmp"});
}

}  // namespace
