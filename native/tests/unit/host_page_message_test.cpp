/*
 * Sorts the text a page sends into a refusal, a command call or a load report, by running
 * read_page_message against a fixed view token. The refusal table pairs each text with its exact
 * error, so it also pins which check wins when a text breaks several rules. The second test covers
 * the texts that pass and what is read out of them.
 */
#include <gtest/gtest.h>

#include "lib/host/page_message.hpp"

using swk::host::PageMessage;
using swk::host::read_page_message;

namespace {

const std::string kToken = "0123456789abcdef0123456789abcdef";
// The object is left open: each user appends its other members and the closing brace, which keeps
// the token first in the text. It is built from kToken at start-up, so it has to stay below it.
const std::string kLead = "{\"token\":\"" + kToken + "\"";

std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// The token check comes before the depth check: the same 100000 arrays give "not allowed" without
// a token and "message nested too deeply" with one. 129 arrays inside `args` inside the message
// make 131 levels, which is too many.
TEST(PageMessage, RefusalsTable) {
  struct Case {
    const char* name;
    std::string text;
    std::string error;
  };
  const std::vector<Case> cases = {
      // The crash case: a hundred thousand nested arrays under a member read before the caller.
      {"deep under loaded", kLead + ",\"loaded\":" + nested(100000) + "}", "message nested too deeply"},
      {"deep under args", kLead + ",\"cmd\":\"x\",\"args\":{\"a\":" + nested(129) + "}}", "message nested too deeply"},
      {"deep without the token", "{\"loaded\":" + nested(100000) + "}", "not allowed"},
      {"token not first", "{\"cmd\":\"quit\",\"token\":\"" + kToken + "\"}", "not allowed"},
      {"token of another view", "{\"token\":\"ffffffffffffffffffffffffffffffff\",\"cmd\":\"quit\"}", "not allowed"},
      {"token longer than the view's", kLead.substr(0, kLead.size() - 1) + "0\",\"cmd\":\"quit\"}", "not allowed"},
      {"no token", "{\"cmd\":\"quit\"}", "not allowed"},
      {"too large", kLead + ",\"cmd\":\"x\",\"args\":{\"s\":\"" + std::string(swk::host::kMaxMessageBytes, 'a') + "\"}}",
       "message too large"},
      {"broken JSON", kLead + ",\"cmd\":", "invalid call"},
      {"no command", kLead + ",\"args\":{}}", "invalid call"},
      {"command not text", kLead + ",\"cmd\":7}", "invalid call"},
      {"loaded not true", kLead + ",\"loaded\":1}", "invalid call"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PageMessage message = read_page_message(c.text, kToken);
    EXPECT_EQ(message.kind, PageMessage::Kind::refused);
    EXPECT_EQ(message.error, c.error);
  }
  EXPECT_EQ(read_page_message("{\"token\":\"\",\"cmd\":\"quit\"}", "").kind, PageMessage::Kind::refused);
}

TEST(PageMessage, CallsAndLoadReports) {
  // Brackets inside strings, escaped quotes included, do not count towards the depth.
  const std::string brackets = std::string(300, '[') + "\\\"" + std::string(300, '{');
  // The 600 brackets inside the string would pass the depth limit if they were counted, while the
  // real nesting is 120 arrays plus two objects, 122 levels, and is accepted. The escaped quote
  // sits between the two runs, so a scan that took it for the end of the string would count the
  // 300 braces after it.
  const std::string text = kLead + ",\"cmd\":\"plugin:fs|write\",\"args\":{\"data\":\"" + brackets + "\",\"deep\":" +
                           nested(120) + "}}";
  const PageMessage call = read_page_message(text, kToken);
  ASSERT_EQ(call.kind, PageMessage::Kind::call) << call.error;
  EXPECT_EQ(call.command, "plugin:fs|write");
  EXPECT_EQ(call.args["data"], std::string(300, '[') + "\"" + std::string(300, '{'));

  const PageMessage bare = read_page_message(kLead + ",\"cmd\":\"quit\"}", kToken);
  ASSERT_EQ(bare.kind, PageMessage::Kind::call);
  // A call without `args` yields an empty object, not null.
  EXPECT_EQ(bare.args, nlohmann::json::object());

  EXPECT_EQ(read_page_message(kLead + ",\"loaded\":true}", kToken).kind, PageMessage::Kind::loaded);
}

}  // namespace
