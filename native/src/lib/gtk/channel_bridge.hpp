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

#include "lib/host/page_message.hpp"

namespace swk::gtk {

inline constexpr const char* kChannelWorld = "scrollwick-channel";

inline std::string channel_bridge_script() {
  return "(() => {\nconst MAX = " + std::to_string(host::kMaxMessageBytes) + ";\n" + R"JS(
if (location.protocol !== 'swk:' || location.host !== 'app') return;
const handler = window.webkit.messageHandlers.swk;
const post = handler.postMessage.bind(handler);
const answer = (id, kind, text) => dispatchEvent(new CustomEvent('swk:reply', { detail: id + ':' + kind + text }));
addEventListener('swk:call', (event) => {
  const detail = event.detail;
  if (typeof detail !== 'string') return;
  const colon = detail.indexOf(':');
  if (colon <= 0) return;
  const id = detail.slice(0, colon);
  if (detail.length - colon - 1 > MAX) return answer(id, 'o', '{"err":"message too large"}');
  post(detail.slice(colon + 1)).then(
    (reply) => answer(id, 'o', String(reply)),
    (e) => answer(id, 'e', String(e && e.message !== undefined ? e.message : e)));
});
})();
)JS";
}

}  // namespace swk::gtk
