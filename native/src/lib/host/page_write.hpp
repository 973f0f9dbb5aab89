// File bytes a page writes to a file it has opened, posted as the body of a request to the page
// scheme's write endpoint: they cross into the host as they are, where a page message would carry
// them as base64 inside JSON text (encoded in the page, copied twice more on the way, then parsed
// and decoded on the host's main thread). The answer is the same JSON text a message gets.
//
// Any frame shown in our windows can send a request to the scheme, so the endpoint asks for what a
// message must show: the view's token (in a header; the injected script alone knows it), a window
// on our origin, and then the same permission check and command as a message (plugin:fs|write).
//   POST swk://app/__swk/write   X-Swk-Token: <token>   X-Swk-Rid: <resource id>   body: the bytes
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "lib/host/page_message.hpp"

namespace swk::host {

inline constexpr std::string_view kWriteEndpoint = "swk://app/__swk/write";
inline constexpr const char* kWriteTokenHeader = "X-Swk-Token";
inline constexpr const char* kWriteRidHeader = "X-Swk-Rid";
// The same bound as a message's text.
inline constexpr std::size_t kMaxWriteBytes = kMaxMessageBytes;

// Whether a request to the page scheme is for the write endpoint (any method, query or fragment:
// the endpoint answers them all, so none falls through to the pages).
bool is_write_endpoint(std::string_view uri);

// The resource id a write request names, or the error text it is refused with. `token` and `rid`
// are the headers' values (null when absent); `view_token` the token of the view that sent it.
std::variant<std::uint32_t, std::string> read_write_request(std::string_view method, const char* token,
                                                            const char* rid, std::string_view view_token);

}  // namespace swk::host
