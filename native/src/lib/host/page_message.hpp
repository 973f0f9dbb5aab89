// Reading one message that a page posts to the host's channel. Pages of other origins reach the
// channel too (a frame inside our page, a window that followed a link away), so nothing of a
// message is read before its size is bounded and it has shown the view's token, and nothing is
// built from it before its nesting depth is bounded: a message the host refuses costs it work
// independent of the message's size.
//
// The injected script writes the token as the first member, so it is checked on the raw text:
//   {"token":"<token>","cmd":"<command>","args":{...}}   a call
//   {"token":"<token>","loaded":true}                      the page has loaded
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace swk::host {

// Bounds of a message: the interface's file writes cross as request bodies (page_write.hpp), so
// the size leaves a wide margin for any message it sends; the depth admits any argument it builds.
inline constexpr std::size_t kMaxMessageBytes = std::size_t{32} << 20;
inline constexpr int kMaxMessageDepth = 128;

struct PageMessage {
  enum class Kind { call, loaded, refused } kind = Kind::refused;
  std::string command;          // for a call
  nlohmann::json args;          // for a call: its arguments (an empty object when absent)
  std::string error;            // for a refusal: the text the page receives
};

// The text a message must begin with to be considered at all.
std::string message_prefix(std::string_view token);

// Whether `text` nests arrays and objects deeper than `limit`, counting brackets outside strings
// only. Linear and allocation-free.
bool nests_deeper_than(std::string_view text, int limit);

PageMessage read_page_message(std::string_view text, std::string_view token);

}  // namespace swk::host
