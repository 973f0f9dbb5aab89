// The desktop host as a user meets it: closing main hides it, a second start brings it back and
// hands its deep link over, the tray popover opens at the work area's corner, the schemes are
// registered for the user, and window sizes survive a restart while "tray" never enters the
// state file.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { invokeIn, startHost, startXvfb, until } from './harness.mjs';


let xvfb;
let host;
const started = [];

before(async () => {
  xvfb = await startXvfb();
  host = await startHost({ display: xvfb.display });
  started.push(host);
  await host.waitForPage('main');
  await host.waitForPage('tray');
});

after(async () => {
  for (const h of started) await h.stop();
  xvfb?.stop();
});

const call = (h, label, command, args = {}) => invokeIn(h, label, command, args);


const stateFile = (h) => path.join(h.home, 'config', 'scroll.wick.app', '.window-state.json');
const readState = (h) => JSON.parse(fs.readFileSync(stateFile(h), 'utf8'));
const handOverLine = (args) =>
  `a new app instance was opened with [${args.map((a) => JSON.stringify(a)).join(', ')}] and the deep link event was already triggered\n`;

test('closing main hides it; a second start shows it again and prints the line', async () => {
  await host.evaluate(
    'main',
    `window.__links = []; await __SWK_HOST__.listen('deep-link://new-url', (e) => __links.push(e.payload)); return true`,
  );
  await host.closeWindow('main');
  const hidden = await until(() => call(host, 'tray', 'plugin:window|is_visible', { target: 'main' }), (r) => r.ok === false);
  assert.deepEqual(hidden, { ok: false });
  assert.equal(host.child.exitCode, null, 'the process keeps running');
  // The close request saved the state, with main's entry and never the tray's.
  const state = readState(host);
  assert.ok(state.main && state.main.width > 0 && state.main.height > 0);
  assert.equal('tray' in state, false);

  const second = await host.startAgain();
  assert.deepEqual([second.code, second.signal, second.stdout], [0, null, '']);
  const shown = await until(() => call(host, 'tray', 'plugin:window|is_visible', { target: 'main' }), (r) => r.ok === true);
  assert.deepEqual(shown, { ok: true });
  await until(() => host.output(), (o) => o.includes(handOverLine([host.executable])));
  assert.ok(host.output().includes(handOverLine([host.executable])));
  // No argument after the program path: no deep link.
  assert.deepEqual(await host.evaluate('main', 'return window.__links'), []);
});

test('a second start with a deep link reaches the page as "deep-link://new-url" and prints the line', async () => {
  const link = 'bible://john/3/16';
  const second = await host.startAgain([link]);
  assert.equal(second.code, 0);
  const links = await until(() => host.evaluate('main', 'return window.__links'), (l) => l.length > 0);
  assert.deepEqual(links, [[link]]);
  await until(() => host.output(), (o) => o.includes(handOverLine([host.executable, link])));
  assert.ok(host.output().includes(handOverLine([host.executable, link])));
  assert.deepEqual(await call(host, 'main', 'plugin:deep-link|get_current'), { ok: [link] });

  // Two arguments are no deep link, even when both are links; main stays as it is.
  const two = ['bible://a/1', 'swk://b/2'];
  assert.equal((await host.startAgain(two)).code, 0);
  await until(() => host.output(), (o) => o.includes(handOverLine([host.executable, ...two])));
  assert.ok(host.output().includes(handOverLine([host.executable, ...two])));
  assert.deepEqual(await host.evaluate('main', 'return window.__links'), [[link]]);
  assert.deepEqual(await call(host, 'main', 'plugin:deep-link|get_current'), { ok: [link] });
});

test('open_popover without a tray icon opens the popover at the top-right corner of the work area', async () => {
  assert.deepEqual(await call(host, 'main', 'open_popover'), { ok: null });
  assert.deepEqual(await call(host, 'tray', 'plugin:window|is_visible'), { ok: true });
  assert.deepEqual(await call(host, 'tray', 'plugin:window|outer_size'), { ok: { width: 360, height: 540 } });
  // Xvfb's only screen is 1280 x 800 and has no panels: the work area is the whole screen.
  const position = await until(
    () => call(host, 'tray', 'plugin:window|outer_position'),
    (r) => r.ok?.x === 1280 - 360,
  );
  assert.deepEqual(position, { ok: { x: 1280 - 360, y: 0 } });
  // Opening it again while it is visible places it the same way.
  assert.deepEqual(await call(host, 'main', 'open_popover'), { ok: null });
  assert.deepEqual(await call(host, 'tray', 'plugin:window|outer_position'), { ok: { x: 1280 - 360, y: 0 } });
  assert.deepEqual(await call(host, 'tray', 'plugin:window|hide'), { ok: null });
  // Painting the chrome answers null from any window but needs a window to paint.
  assert.deepEqual(await call(host, 'main', 'paint_chrome'), { ok: null });
});

test('setup registered the deep-link schemes for the user', async () => {
  const entry = fs.readFileSync(path.join(host.home, 'data', 'applications', 'scroll.wick.app.desktop'), 'utf8');
  assert.match(entry, /^\[Desktop Entry\]$/m);
  // The running program's own path, quoted, with the URL as its one argument.
  assert.match(entry, new RegExp(`^Exec="${fs.realpathSync(host.executable).replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}" %u$`, 'm'));
  assert.match(entry, /^MimeType=x-scheme-handler\/bible;x-scheme-handler\/swk;x-scheme-handler\/scrollwick;$/m);
  const mimeapps = fs.readFileSync(path.join(host.home, 'config', 'mimeapps.list'), 'utf8');
  for (const scheme of ['bible', 'swk', 'scrollwick'])
    assert.ok(mimeapps.includes(`x-scheme-handler/${scheme}=scroll.wick.app.desktop;`), mimeapps);
});

test('window sizes and positions survive a restart; the tray never enters the state file', async () => {
  const first = await startHost({ display: xvfb.display, keepHome: true, args: ['swk://plans/today'] });
  started.push(first);
  await first.waitForPage('main');
  // The first start's own link is the current one.
  assert.deepEqual(await call(first, 'main', 'plugin:deep-link|get_current'), { ok: ['swk://plans/today'] });

  assert.deepEqual(await call(first, 'main', 'plugin:window|set_size', { value: { Logical: { width: 700, height: 520 } } }), { ok: null });
  assert.deepEqual(await call(first, 'main', 'plugin:window|set_position', { value: { Physical: { x: 40, y: 30 } } }), { ok: null });
  const size = await until(() => call(first, 'main', 'plugin:window|inner_size'), (r) => r.ok?.width === 700 && r.ok?.height === 520);
  assert.deepEqual(size, { ok: { width: 700, height: 520 } });
  await until(() => call(first, 'main', 'plugin:window|outer_position'), (r) => r.ok?.x === 40);
  assert.deepEqual(await call(first, 'main', 'plugin:window|set_size', { value: { Logical: { width: 0, height: 5 } } }), {
    err: 'invalid args `value` for command `set_size`: expected {Logical: {width, height}} or {Physical: {width, height}}',
  });
  // The popover is shown, focused and hidden again: it still must not be recorded.
  await call(first, 'main', 'open_popover');
  await call(first, 'main', 'plugin:window|set_focus');
  await call(first, 'tray', 'plugin:window|hide');

  first.evaluate('main', `await __SWK_HOST__.invoke('quit'); return true`).catch(() => {});
  assert.deepEqual(await first.exited, { code: 0, signal: null });
  const saved = readState(first);
  assert.deepEqual(Object.keys(saved), ['main']);
  assert.deepEqual([saved.main.width, saved.main.height, saved.main.x, saved.main.y], [700, 520, 40, 30]);
  assert.equal(saved.main.maximized, false);

  const again = await startHost({ display: xvfb.display, home: first.home });
  started.push(again);
  await again.waitForPage('main');
  assert.deepEqual(await call(again, 'main', 'plugin:window|inner_size'), { ok: { width: 700, height: 520 } });
  assert.deepEqual(await call(again, 'main', 'plugin:window|outer_position'), { ok: { x: 40, y: 30 } });
  // Started without a link: there is none.
  assert.deepEqual(await call(again, 'main', 'plugin:deep-link|get_current'), { ok: null });
});
