// The host's message channel lives in a script world of its own, so only the script the host
// injects there can post to it: the page's own world, frames of other origins and pages that a
// window followed a link to have no handle on the channel, and nothing they post reaches the host.
// The page's world talks to the bridge through two DOM events on the shared window:
//   "swk:call"   detail "<id>:<message text>"          page -> bridge
//   "swk:reply"  detail "<id>:o<answer text>" or "<id>:e<error text>"   bridge -> page
//
// The bridge refuses a message longer than the host would read before posting it: a message
// crosses into the host process whole before the host's own checks run.
#pragma once

#include <string>

namespace swk::gtk {

inline constexpr const char* kChannelWorld = "scrollwick-channel";

// The bridge script (channel_bridge.js) with the host's message limit filled in.
std::string channel_bridge_script();

}  // namespace swk::gtk
