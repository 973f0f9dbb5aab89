// Several windows in the real host under a real window manager: a second Bible window and a panel
// open, are moved and resized, and come back at their places after quitting and starting again;
// tiling fills half the work area; a window with unsaved work refuses the quit and comes forward;
// a toast of an unfocused window shows in the working one; a panel follows a Bible window's
// selection; a native popup menu opens a window;
// a closed panel forgets what it kept.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { exposedPages, invokeIn, removeHome, screenshot, startHost, startLocal, untilRead } from './harness.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const shots = process.env.SWK_E2E_SCREENSHOTS;

let local;
let xvfb;
let host;
const started = [];
let bible;
let panel;

const until = (read, accept, timeoutMs = 15000) => untilRead(read, accept, timeoutMs);

const call = (h, label, command, args = {}) => invokeIn(h, label, command, args);

const start = async (home) => {
  const h = await startHost({
    display: xvfb.display,
    home,
    keepHome: true,
    env: exposedPages(local.pages),
  });
  started.push(h);
  await h.waitForPage('main');
  await until(() => h.evaluate('main', `return !!window.__ready && !!(await __ready('window'))`), (ok) => ok === true);
  return h;
};

const geometry = async (h, label) => ({
  ...(await call(h, label, 'plugin:window|outer_position')).ok,
  ...(await call(h, label, 'plugin:window|inner_size')).ok,
});

before(async () => {
  local = await startLocal({ windowManager: true });
  xvfb = local.xvfb;
  host = await start();
});

after(async () => {
  for (const h of started) {
    await h.stop();
  }
  if (started[0]) removeHome(started[0].home);
  await local?.stop();
});

test('a second Bible window and a panel come back at their places after quit and restart', async () => {
  bible = await host.evaluate('main', `return await __service('window').open('bible', 'bible', {}, 'new')`);
  assert.match(bible, /^bible-[0-9a-z]+$/);
  await host.waitForPage(bible);
  panel = await host.evaluate(
    'main',
    `return await __service('window').panel('sheet-explorer', { props: { verses: [{ vx: '43003016' }], language: 'eng' } })`,
  );
  assert.match(panel, /^panel-explorer-[0-9a-z]+$/);
  await host.waitForPage(panel);
  const labels = (await call(host, 'main', 'plugin:window|get_all_windows')).ok;
  assert.deepEqual([labels.includes(bible), labels.includes(panel)], [true, true]);
  // The panel opens at the panel size.
  assert.deepEqual((await call(host, panel, 'plugin:window|inner_size')).ok, { width: 512, height: 640 });

  const places = {
    [bible]: { x: 300, y: 120, width: 700, height: 500 },
    [panel]: { x: 740, y: 60, width: 520, height: 620 },
  };
  for (const [label, p] of Object.entries(places)) {
    await call(host, label, 'plugin:window|set_size', { value: { Physical: { width: p.width, height: p.height } } });
    await call(host, label, 'plugin:window|set_position', { value: { Physical: { x: p.x, y: p.y } } });
  }
  for (const [label, p] of Object.entries(places)) {
    assert.deepEqual(await until(() => geometry(host, label), (g) => g.x === p.x && g.width === p.width), p, label);
  }
  if (shots) await screenshot(xvfb.display, path.join(shots, 'windows-before-quit.png'));

  host.evaluate('main', `__service('window').quit(); return true`).catch(() => {});
  assert.deepEqual(await host.exited, { code: 0, signal: null });

  host = await start(host.home);
  const back = await until(() => call(host, 'main', 'plugin:window|get_all_windows'), (r) => r.ok?.includes(bible) && r.ok?.includes(panel));
  assert.ok(back.ok.includes(bible) && back.ok.includes(panel), JSON.stringify(back));
  await host.waitForPage(bible);
  await host.waitForPage(panel);
  for (const [label, p] of Object.entries(places)) {
    assert.deepEqual(await until(() => geometry(host, label), (g) => g.x === p.x && g.y === p.y && g.width === p.width), p, label);
  }
  // The restored Bible window shows verses.
  const verses = await until(() => host.evaluate(bible, `return document.querySelectorAll('[data-vx]').length`), (n) => n > 0);
  assert.ok(verses > 0);
  if (shots) await screenshot(xvfb.display, path.join(shots, 'windows-restored.png'));
});

test('tiling fills the left or right half of the work area', async () => {
  // The whole window fills the half: its frame as the desktop draws it.
  const geometry = async (h, label) => ({
    ...(await call(h, label, 'plugin:window|outer_position')).ok,
    ...(await call(h, label, 'plugin:window|outer_size')).ok,
  });
  const monitor = (await call(host, bible, 'plugin:window|current_monitor')).ok;
  assert.ok(monitor.workArea.size.width > 0, JSON.stringify(monitor));
  const { position, size } = monitor.workArea;
  const half = Math.floor(size.width / 2);
  await host.evaluate(bible, `await __service('window').tileRight(); return true`);
  const right = await until(() => geometry(host, bible), (g) => g.x === position.x + size.width - half && g.width === half);
  assert.deepEqual([right.x, right.y, right.width], [position.x + size.width - half, position.y, half]);
  await host.evaluate(bible, `await __service('window').tileLeft(); return true`);
  const left = await until(() => geometry(host, bible), (g) => g.x === position.x && g.width === half);
  assert.deepEqual([left.x, left.width], [position.x, half]);
});

test('a window with unsaved work refuses the quit, comes forward, and the program keeps running', async () => {
  await host.evaluate(bible, `window.__unguard = __service('window').app.guard(() => true); return true`);
  await call(host, 'main', 'plugin:window|set_focus');
  await until(() => call(host, 'main', 'plugin:window|is_focused'), (r) => r.ok === true);
  assert.equal(await host.evaluate('main', `return await __service('window').quit()`), false);
  const focused = await until(() => call(host, bible, 'plugin:window|is_focused'), (r) => r.ok === true);
  assert.deepEqual(focused, { ok: true });
  assert.equal(host.child.exitCode, null);
  const labels = (await call(host, 'main', 'plugin:window|get_all_windows')).ok;
  assert.deepEqual([labels.includes(bible), labels.includes(panel)], [true, true]);
  await host.evaluate(bible, `window.__unguard(); return true`);
});

test('a toast raised in an unfocused window shows in the working window', async () => {
  // The Bible window has the focus (it came forward above): it is the working window.
  await until(() => host.evaluate('main', `return __service('window').last`), (last) => last === bible);
  // What the toast function of a page without the focus sends.
  assert.equal(await host.evaluate(panel, `return document.hasFocus()`), false);
  await host.evaluate(
    panel,
    `await __SWK_HOST__.invoke('plugin:event|emit_to', { target: 'main', event: 'tray:invoke',
       payload: { target: 'window', method: 'toast', args: ['success', 'Copied from the panel', null] } }); return true`,
  );
  const shown = await until(
    () => host.evaluate(bible, `return [...document.querySelectorAll('[data-toast]')].map((t) => t.textContent)`),
    (texts) => Array.isArray(texts) && texts.some((t) => t.includes('Copied from the panel')),
  );
  assert.ok(shown.some((t) => t.includes('Copied from the panel')), JSON.stringify(shown));
  if (shots) await screenshot(xvfb.display, path.join(shots, 'windows-toast.png'));
});

test('a panel follows a Bible window: it receives the selected verses and the followed window knows it', async () => {
  await host.evaluate(panel, `await __service('follow').follow(${JSON.stringify(bible)}); return true`);
  await until(() => host.evaluate(bible, `return [...__service('follow').followers]`), (f) => Array.isArray(f) && f.includes(panel));
  await host.evaluate(bible, `const b = __service('bible').bible(); b.book(43, true).chapter(3); b.addSelection('43003005'); b.addSelection('43003003'); return true`);
  const followed = await until(() => host.evaluate(panel, `const f = __service('follow'); return { window: f.window, language: f.language, vxs: [...f.vxs] }`), (f) => f.vxs?.length === 2);
  assert.deepEqual(followed, { window: bible, language: 'eng', vxs: ['43003003', '43003005'] });
  await host.evaluate(panel, `await __service('follow').unfollow(); return true`);
  await until(() => host.evaluate(bible, `return [...__service('follow').followers]`), (f) => Array.isArray(f) && f.length === 0);
});

test('the native popup menu opens the second translation in a new window', async () => {
  const before = (await call(host, 'main', 'plugin:window|get_all_windows')).ok;
  await call(host, 'main', 'plugin:window|set_focus');
  const picked = host.evaluate('main', `return await __service('window').secondaryMenu()`);
  await sleep(400);
  execFileSync('xdotool', ['key', 'Down', 'Return'], { env: { ...process.env, DISPLAY: xvfb.display } });
  assert.equal(await picked, 'secondary_new_window');
  const after = await until(() => call(host, 'main', 'plugin:window|get_all_windows'), (r) => r.ok?.length > before.length);
  const opened = after.ok.filter((label) => !before.includes(label));
  assert.equal(opened.length, 1);
  assert.match(opened[0], /^bible-[0-9a-z]+$/);
  const layout = await host.evaluate('main', `return JSON.parse(localStorage.getItem('preferences:${opened[0]}'))`);
  assert.deepEqual([layout.mode, layout.unified], ['unified', 'secondary']);
  await host.evaluate(opened[0], `await __SWK_HOST__.invoke('plugin:window|close'); return true`).catch(() => {});
});

test('closing a panel forgets its kept keys; the Bible window closes when its page agrees', async () => {
  await host.closeWindow(panel);
  await until(() => call(host, 'main', 'plugin:window|get_all_windows'), (r) => r.ok && !r.ok.includes(panel));
  const kept = await host.evaluate('main', `return Object.keys(localStorage).filter((k) => k.endsWith(${JSON.stringify(panel)}))`);
  assert.deepEqual(kept, []);

  await host.evaluate(bible, `window.__unguard = __service('window').app.guard(() => true); return true`);
  await host.closeWindow(bible);
  await sleep(300);
  assert.ok((await call(host, 'main', 'plugin:window|get_all_windows')).ok.includes(bible), 'a refusing page keeps its window');
  await host.evaluate(bible, `window.__unguard(); return true`);
  await host.closeWindow(bible);
  await until(() => call(host, 'main', 'plugin:window|get_all_windows'), (r) => r.ok && !r.ok.includes(bible));
  assert.equal(await host.evaluate('main', `return localStorage.getItem('window:${bible}')`), null);
});
