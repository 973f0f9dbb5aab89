// The host object of every page of ours, window.__SWK_HOST__ (docs/host-interface.md): injected
// into the top frame before any script of the page runs. Calls go to the bridge in the channel's
// own script world (channel_bridge.js) as DOM events; events from the host arrive through __emit
// and __resized. The host fills in V: the window's label and token, the write endpoint and the
// operating system, as a JSON object.
(() => {
const V = SWK_PAGE_VALUES;

if (location.protocol !== 'swk:' || location.host !== 'app') return;
const stringify = JSON.stringify, parse = JSON.parse;
// Messages go through the channel's own script world (channel_bridge.hpp), paired by id.
const dispatch = dispatchEvent.bind(window), CallEvent = CustomEvent;
const calls = new Map();
let nextCall = 1;
addEventListener('swk:reply', (event) => {
  const detail = event.detail;
  if (typeof detail !== 'string') return;
  const colon = detail.indexOf(':');
  const id = Number(detail.slice(0, colon));
  const call = calls.get(id);
  if (!call) return;
  calls.delete(id);
  if (detail[colon + 1] === 'o') call.resolve(detail.slice(colon + 2));
  else call.reject(detail.slice(colon + 2));
});
const post = (text) => new Promise((resolve, reject) => {
  const id = nextCall++;
  calls.set(id, { resolve, reject });
  dispatch(new CallEvent('swk:call', { detail: id + ':' + text }));
});
const handlers = new Map();
let next = 1;
const answered = (reply) => {
  const r = parse(reply);
  if ('err' in r) throw r.err;
  return r.ok === undefined ? null : r.ok;
};
const failed = (e) => { throw String(e && e.message !== undefined ? e.message : e); };
// File bytes cross as a request's body to the page scheme, not as base64 text inside a message.
const send = fetch.bind(window), Bytes = Uint8Array, textOf = (response) => response.text();
const write = (args) => send(V.write.url, {
  method: 'POST', cache: 'no-store', body: args.data,
  headers: { [V.write.token]: V.token, [V.write.rid]: String(args.rid) },
}).then(textOf).then(answered, failed);
const invoke = (command, args) => {
  if (typeof command !== 'string') return Promise.reject('command must be a text');
  if (command === 'plugin:fs|write' && args && args.data instanceof Bytes) return write(args);
  let text;
  // The token leads: the host checks it before it reads anything else of a message.
  try { text = stringify({ token: V.token, cmd: command, args: args === undefined ? {} : args }); }
  catch (e) { return Promise.reject(String(e && e.message !== undefined ? e.message : e)); }
  return post(text).then(answered, failed);
};
const listen = async (event, fn) => {
  if (typeof fn !== 'function') throw 'handler must be a function';
  const id = next++;
  let byId = handlers.get(event);
  if (!byId) handlers.set(event, (byId = new Map()));
  byId.set(id, fn);
  try { await invoke('plugin:event|listen', { event, handler: id }); }
  catch (e) { byId.delete(id); throw e; }
  let removed = false;
  return () => {
    if (removed) return;
    removed = true;
    byId.delete(id);
    invoke('plugin:event|unlisten', { event, eventId: id }).catch(() => {});
  };
};
const deliver = (message) => {
  const byId = handlers.get(message.event);
  if (!byId) return;
  for (const fn of [...byId.values()]) {
    try { fn({ event: message.event, payload: message.payload, source: message.source }); }
    catch (e) { console.error(e); }
  }
};
// A new size reaches the page a moment after the host gives it to the view: a resize event waits
// for the page to have that size (a second at most), so that its listeners measure the new size.
// A newer resize replaces one still waiting.
let resizing = null;
const resized = (message, width, height) => {
  if (resizing) resizing.drop();
  const fits = () => innerWidth === width && innerHeight === height;
  if (fits()) return deliver(message);
  const check = () => { if (fits()) done(); };
  const drop = () => { clearTimeout(timer); removeEventListener('resize', check); if (resizing === waiting) resizing = null; };
  const done = () => { drop(); deliver(message); };
  const timer = setTimeout(done, 1000);
  const waiting = { drop };
  resizing = waiting;
  addEventListener('resize', check);
};
const host = { label: V.label, os: Object.freeze(V.os), invoke, listen };
// Tells the host that this page has loaded (windows waiting for it may start their own loads).
addEventListener('load', () => { post(stringify({ token: V.token, loaded: true })).catch(() => {}); }, { once: true });
Object.defineProperty(host, '__emit', { value: deliver, enumerable: false });
Object.defineProperty(host, '__resized', { value: resized, enumerable: false });
Object.freeze(host);
Object.defineProperty(window, '__SWK_HOST__', { value: host, writable: false, enumerable: false, configurable: false });
})();
