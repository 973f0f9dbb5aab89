/*
 * Checks which addresses is_openable_url accepts, and that the open_url command applies such a
 * check before it hands an address on. The launcher is a lambda that records addresses, so nothing
 * is opened.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/command_error.hpp"
#include "lib/host/opener.hpp"

namespace swk::host {
namespace {

TEST(Opener, OnlyWebAddressesAreOpenable) {
  // The scheme matches in either case, a host is required, and a blank or line break anywhere
  // rules the address out.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"https://example.org/radio", true},
      {"http://example.org:8080/a?b=c#d", true},
      {"HTTPS://Example.org/", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"mailto:a@example.org", false},
      {"-x https://example.org", false},
      {"https://example.org/a b", false},
      {"https://example.org/\n", false},
      {"https:///nohost", false},
      {"", false},
  };
  for (const auto& [url, openable] : cases) EXPECT_EQ(is_openable_url(url), openable) << url;
}

TEST(Opener, OpenUrlLaunchesCheckedAddressesAndRefusesOthers) {
  std::vector<std::string> launched;
  auto commands = opener_commands([&](const std::string& url) { launched.push_back(url); });
  const Command& open = commands.at("open_url");
  EXPECT_TRUE(open.blocking);
  open.run({}, {{"url", "https://example.org/radio"}});
  EXPECT_THROW(open.run({}, {{"url", "file:///etc/passwd"}}), CommandError);
  EXPECT_THROW(open.run({}, {{"url", 5}}), CommandError);
  EXPECT_THROW(open.run({}, json::object()), CommandError);
  // The three refused calls threw before reaching the launcher, so the first address is the only
  // one recorded.
  EXPECT_EQ(launched, std::vector<std::string>{"https://example.org/radio"});
}

}  // namespace
}  // namespace swk::host
