/*
 * A stand-in for the desktop host, injected into a page before its scripts run. It follows the
 * host-interface contract (docs/host-interface.md): it defines `window.__SWK_HOST__` with the
 * window's label and operating system, answers commands from a table of canned answers, and
 * carries events between the pages of one browser context over a BroadcastChannel, so that
 * several pages act as several windows of one application.
 *
 * `installFakeHost(options)` is called by the harness with:
 *   label    the window's label ("main", "tray", "bible-…")
 *   os       {name, version, arch, family}
 *   answers  command name → {value} to resolve with, or {error} to reject with that text
 *   implemented, unsupported
 *            the commands the real host answers, from the list its build writes from its own
 *            command table; any other command is "not found" here as there, whatever the answers
 *
 * For the test, `window.__SWK_FAKE_HOST__` exposes the call log and a few controls.
 */
// eslint-disable-next-line no-unused-vars
function installFakeHost(options) {
  const label = options.label || 'main';
  const os = Object.freeze({ name: 'linux', version: '6.1.0', arch: 'x86_64', family: 'unix', ...(options.os || {}) });
  const answers = new Map(Object.entries(options.answers || {}));
  const implemented = new Set(options.implemented || []);
  const unsupported = new Set(options.unsupported || []);
  const log = [];
  const handlers = new Map();
  let nextHandlerId = 1;
  const channel = new BroadcastChannel('swk-fake-host');

  const clone = (value) => (value === undefined ? undefined : JSON.parse(JSON.stringify(value)));

  function deliver(message) {
    const list = handlers.get(message.event) || [];
    for (const entry of [...list]) {
      try {
        entry.handler({ event: message.event, payload: clone(message.payload), source: message.source });
      } catch (error) {
        setTimeout(() => {
          throw error;
        });
      }
    }
  }

  channel.onmessage = ({ data }) => {
    if (data.target === null || data.target === label) deliver(data);
  };

  function send(event, payload, target, source) {
    const message = { event, payload: clone(payload === undefined ? null : payload), target, source };
    channel.postMessage(message);
    if (target === null || target === label) deliver(message);
  }

  const builtIn = {
    'plugin:event|emit': (args) => send(args.event, args.payload, null, label),
    'plugin:event|emit_to': (args) => send(args.event, args.payload, args.target, label),
    'plugin:event|listen': () => null,
    'plugin:event|unlisten': () => null,
    'plugin:window|set_title': () => null,
    // The window layer's questions at boot: this page is the one window the fake knows.
    'plugin:window|get_all_windows': () => [label],
    'plugin:window|is_focused': () => document.hasFocus(),
    'plugin:window|is_visible': () => true,
    'plugin:window|title': () => document.title,
    // The desktop chrome: an application menu and a tray icon that take every change.
    'plugin:window|inner_size': () => ({ width: innerWidth * devicePixelRatio, height: innerHeight * devicePixelRatio }),
    'plugin:window|scale_factor': () => devicePixelRatio,
    'plugin:menu|apply': () => null,
    'plugin:tray|new': () => null,
    'plugin:tray|set_menu': () => null,
    'plugin:tray|set_icon': () => null,
    'plugin:tray|remove_by_id': () => null,
    'plugin:image|from_bytes': () => ({ width: 1, height: 1, rgba: 'AAAAAA==' }),
    paint_chrome: () => null,
    taskbar_is_light: () => false,
  };

  for (const command of Object.keys(builtIn))
    if (!implemented.has(command)) throw new Error(`the fake host answers ${command}, which the host does not implement`);

  function invoke(command, args = {}) {
    log.push({ command, args: clone(args) });
    if (!implemented.has(command) && !unsupported.has(command)) return Promise.reject(`command ${command} not found`);
    if (answers.has(command)) {
      const answer = answers.get(command);
      return Object.hasOwn(answer, 'error') ? Promise.reject(String(answer.error)) : Promise.resolve(clone(answer.value ?? null));
    }
    if (Object.hasOwn(builtIn, command)) return Promise.resolve(builtIn[command](args) ?? null);
    return Promise.reject(`command ${command} not found`);
  }

  async function listen(event, handler) {
    const id = nextHandlerId++;
    await invoke('plugin:event|listen', { event, handler: id });
    const list = handlers.get(event) || [];
    list.push({ id, handler });
    handlers.set(event, list);
    return () => {
      const current = handlers.get(event) || [];
      const index = current.findIndex((entry) => entry.id === id);
      if (index !== -1) current.splice(index, 1);
      void invoke('plugin:event|unlisten', { event, eventId: id });
    };
  }

  Object.defineProperty(window, '__SWK_HOST__', {
    value: Object.freeze({ label, os, invoke, listen }),
    writable: false,
    configurable: false,
  });

  window.__SWK_FAKE_HOST__ = {
    log,
    setAnswer(command, answer) {
      answers.set(command, answer);
    },
    /** An event from the host itself (source null), to this window or to every window. */
    hostEvent(event, payload, toAll) {
      send(event, payload, toAll ? null : label, null);
    },
  };
}
