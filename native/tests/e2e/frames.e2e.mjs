// The windows' frames as a desktop shows them, in the real host under openbox with a system tray
// (trayer) and real input (xdotool): the program's icon, the dark frame, the layout after each
// resize (in main and in the tray popover), the minimum width with the menu bar, tiling inside the
// work area, and a maximised main window that survives close to tray, quit and a new start.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { exposedPages, invokeIn, removeHome, screenshotInto, startHost, startLocal, until, untilRead } from './harness.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

let local;
let xvfb;
let host;
const started = [];

const env = () => ({ ...process.env, DISPLAY: xvfb.display });
const xdotool = (...args) => execFileSync('xdotool', args, { env: env() }).toString();
const xprop = (...args) => execFileSync('xprop', args, { env: env() }).toString();
const call = (label, command, args = {}) => invokeIn(host, label, command, args);
const shot = (name) => screenshotInto(xvfb.display, 'frames', name);
const choose = (...items) => host.automation('main', { op: 'menu-activate', path: items });
// The main window: the program's window that the window manager manages (the tray icon is not one).
const mainXid = (h = host) => {
  const managed = new Set([...xprop('-root', '_NET_CLIENT_LIST').matchAll(/0x[0-9a-f]+/g)].map((m) => String(parseInt(m[0], 16))));
  return xdotool('search', '--onlyvisible', '--pid', String(h.child.pid)).trim().split('\n').find((id) => managed.has(id));
};
const start = async (home) => {
  const h = await startHost({ display: xvfb.display, home, keepHome: true, env: exposedPages(local.pages) });
  started.push(h);
  await h.waitForPage('main');
  await until(() => h.evaluate('main', `return !!window.__ready && !!(await __ready('window'))`), (ok) => ok === true);
  return h;
};
// The window's frame on the screen (what the desktop draws included) and the work area.
const frame = async (label = 'main') => ({
  ...(await call(label, 'plugin:window|outer_position')).ok,
  ...(await call(label, 'plugin:window|outer_size')).ok,
});
const workArea = async () => (await call('main', 'plugin:window|current_monitor')).ok.workArea;

before(async () => {
  local = await startLocal({ windowManager: true, tray: true });
  xvfb = local.xvfb;
  host = await start();
});

after(async () => {
  for (const h of started) {
    await h.stop();
    removeHome(h.home);
  }
  await local?.stop();
});

test('the program has its icon on its windows, in the user icon theme beside its desktop entry, and in About with the version', async () => {
  const icon = xprop('-id', mainXid(), '_NET_WM_ICON');
  const sizes = [...icon.matchAll(/Icon \((\d+) x \1\)/g)].map((m) => Number(m[1]));
  for (const size of [16, 32, 48]) assert.ok(sizes.includes(size), JSON.stringify(sizes));
  const data = path.join(host.home, 'data');
  assert.match(fs.readFileSync(path.join(data, 'applications', 'scroll.wick.app.desktop'), 'utf8'), /^Icon=scroll\.wick\.app$/m);
  for (const size of [16, 32, 48, 64, 128, 256])
    assert.ok(fs.statSync(path.join(data, 'icons', 'hicolor', `${size}x${size}`, 'apps', 'scroll.wick.app.png')).size > 0);

  // Once the page has built the menus.
  assert.equal(await until(() => choose('Help', 'About Scrollwick'), (picked) => picked === true), true);
  const about = await until(() => host.automation('main', { op: 'about' }), (a) => a !== null);
  assert.deepEqual(about, { name: 'Scrollwick', version: '3.8.2', logo: 128 });
});

test('the dark theme reaches the window frame (the window asks the desktop for the dark variant) and the scroll bars', async () => {
  const variant = () => xprop('-id', mainXid(), '_GTK_THEME_VARIANT');
  await host.evaluate('main', `__service('preferences').changeTheme('dark'); return true`);
  assert.match(await until(async () => variant(), (v) => v.includes('"dark"')), /"dark"/);
  // The web view's own parts (the scroll bars) take their dark variant too.
  assert.equal(await host.evaluate('main', `return getComputedStyle(document.documentElement).colorScheme`), 'dark');
  await host.evaluate('main', `document.querySelector('[data-scroll]').scrollTop = 400; return true`);
  await shot('dark');
  await host.evaluate('main', `__service('preferences').changeTheme('light'); return true`);
  assert.doesNotMatch(await until(async () => variant(), (v) => !v.includes('"dark"')), /"dark"/);
  await shot('light');
});

test('each resize reaches the layout with the size after it, in main and in the tray popover', async () => {
  await host.evaluate('main', `__service('preferences').setLayoutMode('split').setLayoutColumn('multiple'); return true`);
  const xid = mainXid();
  const layout = (label) =>
    host.evaluate(label, `const l = __service('layout');
                          return { width: l.width, height: l.height, page: [innerWidth, innerHeight], split: l.canSplit(), columns: l.canMultiColumn() }`);
  // Window widths and what the layout must allow at each: split needs 768 px, columns in split
  // 1280 (null: left to the layout's other rules, once split has gone).
  for (const [width, split, columns] of [[1280, true, true], [800, true, false], [700, false, null], [1000, true, null], [1280, true, null]]) {
    xdotool('windowsize', xid, String(width), '640');
    const seen = await until(() => layout('main'), (l) => l.page[0] === width && l.width === width && l.height === l.page[1]);
    assert.deepEqual([seen.split, columns ?? seen.columns], [split, seen.columns], `${width}: ${JSON.stringify(seen)}`);
  }
  await shot('split-1280');

  // The popover lays itself out by main's page, measured when it opens.
  xdotool('windowsize', xid, '900', '600');
  const page = await until(() => layout('main'), (l) => l.width === 900);
  const icon = await until(() => call('main', 'plugin:tray|get_by_id', { id: 'swk-tray' }), (r) => r.ok?.rect?.width > 1);
  const { x, y, width, height } = icon.ok.rect;
  await sleep(600);
  xdotool('mousemove', String(x + Math.trunc(width / 2)), String(y + Math.trunc(height / 2)), 'click', '1');
  await until(async () => (await call('tray', 'plugin:window|is_visible')).ok, (v) => v === true);
  // The popover builds its application once first shown.
  const inTray = await untilRead(() => layout('tray'), (l) => l.width === 900);
  assert.deepEqual([inTray.width, inTray.height], [page.page[0], page.page[1]]);
  await call('tray', 'plugin:window|hide');
  await host.evaluate('main', `__service('preferences').setLayoutMode('unified').setLayoutColumn('single'); return true`);
});

test('the main window narrows to its 360 px minimum; the menu bar is cut, not the window', async () => {
  const xid = mainXid();
  xdotool('windowsize', xid, '300', '600');
  const narrow = await until(() => host.evaluate('main', 'return innerWidth'), (w) => w === 360);
  assert.equal(narrow, 360);
  const bar = await host.automation('main', { op: 'menubar' });
  assert.equal(bar.width, 360);
  assert.ok(bar.naturalWidth > 360, JSON.stringify(bar.naturalWidth));
  await shot('narrow');
  xdotool('windowsize', xid, '800', '600');
  await until(() => host.evaluate('main', 'return innerWidth'), (w) => w === 800);
});

test('Tile Left puts the whole window, frame included, in the left half of the work area', async () => {
  const area = await workArea();
  assert.equal(await choose('Window', 'Tile Window to Left of Screen'), true);
  const half = Math.floor(area.size.width / 2);
  const tiled = await until(() => frame(), (f) => f.x === area.position.x && f.y === area.position.y && f.width === half);
  assert.equal(tiled.height, area.size.height);
  await shot('tiled-left');
});

test('a maximised main window closed to the tray comes back maximised after quitting from the tray', async () => {
  xdotool('windowsize', mainXid(), '820', '560');
  const normal = await until(() => call('main', 'plugin:window|inner_size'), (r) => r.ok?.width === 820);
  assert.equal(await choose('Window', 'Maximize'), true);
  await until(() => call('main', 'plugin:window|is_maximized'), (r) => r.ok === true);
  await host.closeWindow('main');
  await until(() => call('tray', 'plugin:window|is_visible', { target: 'main' }), (r) => r.ok === false);

  // Quit from the tray menu: its last item.
  const icon = (await call('tray', 'plugin:tray|get_by_id', { id: 'swk-tray' })).ok.rect;
  xdotool('mousemove', String(icon.x + Math.trunc(icon.width / 2)), String(icon.y + Math.trunc(icon.height / 2)), 'click', '3');
  await sleep(500);
  await shot('tray-menu');
  xdotool('key', 'Up', 'Return');
  assert.deepEqual(await host.exited, { code: 0, signal: null });
  const saved = JSON.parse(fs.readFileSync(path.join(host.home, 'config', 'scroll.wick.app', '.window-state.json'), 'utf8')).main;
  assert.deepEqual([saved.maximized, saved.width, saved.height], [true, normal.ok.width, normal.ok.height]);

  host = await start(host.home);
  assert.deepEqual(await until(() => call('main', 'plugin:window|is_maximized'), (r) => r.ok === true), { ok: true });
  const area = await workArea();
  const full = await until(() => frame(), (f) => f.width === area.size.width);
  assert.ok(full.y + full.height <= area.position.y + area.size.height, JSON.stringify([full, area]));
  await shot('maximised-again');
  // Un-maximised, it has its earlier size.
  await call('main', 'plugin:window|unmaximize');
  assert.deepEqual(await until(() => call('main', 'plugin:window|inner_size'), (r) => r.ok?.width === normal.ok.width), normal);
});
