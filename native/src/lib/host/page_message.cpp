/*
 * Turns the text of a posted message into a PageMessage of kind call, loaded or refused. The
 * checks run from cheap to costly: size, token prefix, nesting depth, then the JSON parse.
 */
#include "lib/host/page_message.hpp"

namespace swk::host {

namespace {

PageMessage refused(std::string error) {
  PageMessage message;
  message.error = std::move(error);
  return message;
}

}  // namespace

// For the token abc this gives {"token":"abc" with the closing quote, so a text that carries abcd
// does not match.
std::string message_prefix(std::string_view token) {
  return std::string("{\"token\":\"").append(token).append("\"");
}

bool nests_deeper_than(std::string_view text, int limit) {
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      // Skips the escaped character, so \" does not end the string.
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      // With a limit of 2, the third bracket of [[[ returns true.
      if (++depth > limit) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

PageMessage read_page_message(std::string_view text, std::string_view token) {
  if (text.size() > kMaxMessageBytes) return refused("message too large");
  if (token.empty() || !text.starts_with(message_prefix(token))) return refused("not allowed");
  if (nests_deeper_than(text, kMaxMessageDepth)) return refused("message nested too deeply");

  // Exceptions are turned off: malformed text yields a discarded value, which is not an object and
  // is refused next.
  nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
  if (!parsed.is_object()) return refused("invalid call");
  // Members are looked at in place: nothing of the message is copied.
  if (const auto loaded = parsed.find("loaded"); loaded != parsed.end() && *loaded == true) {
    PageMessage message;
    message.kind = PageMessage::Kind::loaded;
    return message;
  }
  const auto command = parsed.find("cmd");
  if (command == parsed.end() || !command->is_string()) return refused("invalid call");
  PageMessage message;
  message.kind = PageMessage::Kind::call;
  message.command = std::move(command->get_ref<std::string&>());
  // `args` is taken over with whatever JSON type it has, not only as an object.
  if (const auto args = parsed.find("args"); args != parsed.end()) message.args = std::move(*args);
  else message.args = nlohmann::json::object();
  return message;
}

}  // namespace swk::host
