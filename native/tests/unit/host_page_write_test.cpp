/*
 * Covers the two steps before a page's write is accepted: is_write_endpoint matches the address,
 * and read_write_request turns method, token and resource id into either the id as a number or an
 * error text. The request table gives each input its one expected verdict, and rows with two
 * faults pin the order of the checks.
 */
#include <gtest/gtest.h>

#include "lib/host/page_write.hpp"

using swk::host::is_write_endpoint;
using swk::host::read_write_request;

namespace {

const std::string kToken = "0123456789abcdef0123456789abcdef";

TEST(PageWrite, EndpointIsOnePathOfOurOrigin) {
  // A query or a fragment after the path does not matter, but the path has to match whole:
  // "writer" and "write/x" only begin like it.
  for (const char* uri : {"swk://app/__swk/write", "swk://app/__swk/write?rid=1", "swk://app/__swk/write#x"})
    EXPECT_TRUE(is_write_endpoint(uri)) << uri;
  for (const char* uri : {"swk://app/__swk/writer", "swk://app/__swk/write/x", "swk://app/__swk/", "swk://app/index.html",
                          "swk://other/__swk/write", "https://app/__swk/write", ""})
    EXPECT_FALSE(is_write_endpoint(uri)) << uri;
}

TEST(PageWrite, RequestsTable) {
  struct Case {
    const char* name;
    std::string method;
    // Null stands for a value the request did not carry, unlike an empty one. For the id both end
    // in the same error.
    const char* token;
    const char* rid;
    std::string view_token;
    std::variant<std::uint32_t, std::string> verdict;
  };
  const std::string other = "ffffffffffffffffffffffffffffffff";
  const std::string bad_rid = "missing or invalid argument `rid`";
  // Ids are plain decimal digits within 32 bits: 4294967295 is the last that fits, and 4294967296
  // is refused, not wrapped round to 0. Signs and trailing blanks are refused too.
  const std::vector<Case> cases = {
      {"a write", "POST", kToken.c_str(), "7", kToken, 7u},
      {"the largest id", "POST", kToken.c_str(), "4294967295", kToken, 4294967295u},
      {"no token", "POST", nullptr, "7", kToken, std::string("not allowed")},
      {"another view's token", "POST", other.c_str(), "7", kToken, std::string("not allowed")},
      {"a token's prefix", "POST", kToken.substr(0, 31).c_str(), "7", kToken, std::string("not allowed")},
      {"a view without a token", "POST", "", "7", "", std::string("not allowed")},
      // The token is checked before the method, so a stranger learns nothing from the answer.
      {"a stranger's GET", "GET", nullptr, "7", kToken, std::string("not allowed")},
      {"GET", "GET", kToken.c_str(), "7", kToken, std::string("invalid call")},
      {"no id", "POST", kToken.c_str(), nullptr, kToken, bad_rid},
      {"empty id", "POST", kToken.c_str(), "", kToken, bad_rid},
      {"negative id", "POST", kToken.c_str(), "-1", kToken, bad_rid},
      {"signed id", "POST", kToken.c_str(), "+7", kToken, bad_rid},
      {"id with text after it", "POST", kToken.c_str(), "7 ", kToken, bad_rid},
      {"id past 32 bits", "POST", kToken.c_str(), "4294967296", kToken, bad_rid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Variants are equal only when they hold the same alternative, so an error text can't pass for
    // an id.
    EXPECT_EQ(read_write_request(c.method, c.token, c.rid, c.view_token), c.verdict);
  }
}

}  // namespace
