// The one script with a handle on the host's message channel: it runs in the channel's own script
// world (channel_bridge.hpp says why) and passes the calls of the page's world on, paired by id.
// The host fills in MAX, the length of the longest message it reads.
(() => {
const MAX = SWK_MAX_MESSAGE_BYTES;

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
