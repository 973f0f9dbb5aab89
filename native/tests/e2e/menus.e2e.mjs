// The tray icon, its popover and the application menu bar in the real host, under openbox with a
// system tray (trayer): the icon sits in the tray and a click opens the popover centred on it on
// its tab; the menu bar in the main window has its menus, runs items in the working window, keeps
// its check marks in step with the stores and takes the theme's colours.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { findMenuItem, invokeIn, pixel, screenshot, startLocalApp, until } from './harness.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const shots = process.env.SWK_E2E_SCREENSHOTS;

let app;
let xvfb;
let host;

const call = (label, command, args = {}) => invokeIn(host, label, command, args);
const xdotool = (...args) => execFileSync('xdotool', args, { env: { ...process.env, DISPLAY: xvfb.display } });
const visible = async (label) => (await call(label, 'plugin:window|is_visible')).ok;
const menubar = (label = 'main') => host.automation(label, { op: 'menubar' });
const choose = (...path) => host.automation('main', { op: 'menu-activate', path });
const find = findMenuItem;

before(async () => {
  app = await startLocalApp({ windowManager: true, tray: true });
  ({ xvfb, host } = app);
  await host.waitForPage('tray');
  await until(() => host.evaluate('main', `return !!window.__ready && !!(await __ready('window'))`), (ok) => ok === true);
});

after(async () => {
  await app?.stop();
});

test('the tray icon opens the popover centred on it, on its tab; a second click hides it', async () => {
  const icon = await until(() => call('main', 'plugin:tray|get_by_id', { id: 'swk-tray' }), (r) => r.ok?.rect?.width > 1);
  assert.ok(icon.ok?.embedded, JSON.stringify(icon));
  const { x, y, width, height } = icon.ok.rect;
  const cx = x + Math.trunc(width / 2);
  const cy = y + Math.trunc(height / 2);
  // The hidden popover waits to be shown before it builds its views.
  const drawn = `return [...document.querySelectorAll('[data-tray-popover] #footer, [data-sheet="sheet-daily-word"]')].length`;
  assert.equal(await host.evaluate('tray', drawn), 0);
  // Meanwhile it takes the theme the user chooses, so that it opens in its colours.
  const trayTheme = () => host.evaluate('tray', `return document.documentElement.dataset.theme`);
  for (const theme of ['dark', 'light']) {
    await host.evaluate('main', `__service('preferences').changeTheme('${theme}'); return true`);
    assert.equal(await until(trayTheme, (t) => t === theme), theme);
  }
  // Shown and left at once, while it still builds: it hides once built.
  await call('tray', 'plugin:window|show');
  await call('tray', 'plugin:window|set_focus');
  await until(async () => (await call('tray', 'plugin:window|is_focused')).ok, (f) => f === true);
  await call('main', 'plugin:window|set_focus');
  assert.equal(await until(() => host.evaluate('tray', 'return document.documentElement.dataset.app'), (a) => a === 'running'), 'running');
  assert.equal(await until(() => visible('tray'), (v) => v === false), false);
  await sleep(600); // past the guard against the click that took its focus
  xdotool('mousemove', String(cx), String(cy), 'click', '1');
  assert.equal(await until(() => visible('tray'), (v) => v === true), true);
  assert.equal(await until(() => host.evaluate('tray', drawn), (n) => n === 2), 2);
  const place = await until(
    async () => ({ ...(await call('tray', 'plugin:window|outer_position')).ok, ...(await call('tray', 'plugin:window|outer_size')).ok }),
    (p) => p.width > 0,
  );
  const monitor = (await call('tray', 'plugin:window|current_monitor')).ok;
  const { position: wp, size: ws } = monitor.workArea;
  // Centred on the icon, kept inside the work area (the tray sits at the top right).
  const expectX = Math.min(Math.max(cx - Math.trunc(place.width / 2), wp.x), Math.max(wp.x, wp.x + ws.width - place.width));
  const expectY = Math.min(Math.max(cy - Math.trunc(place.height / 2), wp.y), Math.max(wp.y, wp.y + ws.height - place.height));
  assert.deepEqual([place.x, place.y], [expectX, expectY]);
  assert.equal(await host.evaluate('tray', `return document.querySelector('[data-tray-popover]')?.dataset.tab`), 'daily-word');
  if (shots) await screenshot(xvfb.display, path.join(shots, 'tray-popover.png'));

  // The click that takes the focus from the popover hides it and does not open it again.
  xdotool('mousemove', String(cx), String(cy), 'click', '1');
  assert.equal(await until(() => visible('tray'), (v) => v === false), false);
  await sleep(600);
  assert.equal(await visible('tray'), false);
  xdotool('mousemove', String(cx), String(cy), 'click', '1');
  assert.equal(await until(() => visible('tray'), (v) => v === true), true);
});

test('the preferences item opens the popover on its Preferences tab', async () => {
  await call('tray', 'plugin:window|hide');
  await choose('File', 'Preferences');
  assert.equal(await until(() => visible('tray'), (v) => v === true), true);
  const tab = await until(() => host.evaluate('tray', `return document.querySelector('[data-tray-popover]')?.dataset.tab`), (t) => t === 'preferences');
  assert.equal(tab, 'preferences');
  assert.equal(await host.evaluate('tray', `return !!document.querySelector('#tray-preferences')`), true);
  if (shots) await screenshot(xvfb.display, path.join(shots, 'tray-preferences.png'));
  await call('tray', 'plugin:window|hide');
});

test('the menu bar holds every menu; the working window runs its items; check marks follow the store', async () => {
  const bar = await until(() => menubar(), (b) => b?.visible && b.items.length === 8);
  assert.deepEqual(bar.items.map((item) => item.text), ['File', 'Edit', 'Bible', 'Notebook', 'Library', 'View', 'Window', 'Help']);
  assert.deepEqual(find(bar.items, 'Edit').items.map((i) => i.text ?? '-'), ['Undo', 'Redo', '-', 'Cut', 'Copy', 'Paste']);
  assert.equal(find(bar.items, 'Bible', 'Translations').enabled, false, JSON.stringify(find(bar.items, 'Bible').items.map((i) => [i.text, i.enabled])));

  // A layout item acts in the working window (main) and its check follows.
  await call('main', 'plugin:window|set_focus');
  await choose('View', 'Stacked');
  assert.equal(await until(() => host.evaluate('main', `return __service('preferences').local.mode`), (m) => m === 'stacked'), 'stacked');
  // The mark the click set is corrected from the store, so the other layout items lose theirs.
  const stacked = await until(() => menubar(), (b) => find(b.items, 'View', 'Stacked')?.checked === true && find(b.items, 'View', 'Primary')?.checked === false);
  assert.equal(find(stacked.items, 'View', 'Stacked').checked, true);
  assert.equal(find(stacked.items, 'View', 'Primary').checked, false);

  // A change made in the store (not through the menu) moves the check mark.
  await host.evaluate('main', `__service('preferences').textStyle('modern'); return true`);
  const modern = await until(() => menubar(), (b) => find(b.items, 'View', 'Modern Font')?.checked === true);
  assert.deepEqual([find(modern.items, 'View', 'Classic Font').checked, find(modern.items, 'View', 'Modern Font').checked], [false, true]);

  // The accelerator runs the same item: Ctrl+1 back to the unified primary layout.
  const xid = xdotool('search', '--name', '^Scrollwick').toString().trim().split('\n')[0];
  xdotool('windowactivate', '--sync', xid);
  xdotool('key', 'ctrl+1');
  assert.equal(await until(() => host.evaluate('main', `return __service('preferences').local.mode`), (m) => m === 'unified'), 'unified');

  // Go To Reference opens the passage sheet in the working window.
  await choose('Bible', 'Go To Reference');
  const sheet = await until(() => host.evaluate('main', `return __service('stage').getCurrentSheet()?.component ?? null`), (s) => s === 'sheet-location');
  assert.equal(sheet, 'sheet-location');
  if (shots) await screenshot(xvfb.display, path.join(shots, 'menubar-go-to-reference.png'));
});

test('the window list follows windows opening and closing', async () => {
  const label = await host.evaluate('main', `return await __service('window').open('bible', 'bible', {}, 'new')`);
  await host.waitForPage(label);
  // Eight fixed items, a separator, then one check item per window.
  const listed = await until(() => menubar(), (b) => (find(b.items, 'Window')?.items ?? []).length === 11);
  assert.equal(find(listed.items, 'Window').items.slice(9).length, 2);
  // Labels sort "bible-…" before "main": the new window, which has the focus, is the checked one.
  const checked = await until(() => menubar(), (b) => find(b.items, 'Window')?.items?.[9]?.checked === true);
  assert.deepEqual(find(checked.items, 'Window').items.slice(9).map((i) => i.checked), [true, false]);
  // The new window has a menu bar of its own.
  assert.equal((await until(() => menubar(label), (b) => b?.items?.length === 8)).items.length, 8);
  await host.closeWindow(label);
  const gone = await until(() => menubar(), (b) => (find(b.items, 'Window')?.items ?? []).length === 10);
  assert.equal(find(gone.items, 'Window').items.length, 10);
});

test('the menu bar takes the colours of the theme', async () => {
  const bar = await menubar();
  // A point of the bar right of its last menu.
  const at = async () => pixel(xvfb.display, bar.x + 600, bar.y + Math.trunc(bar.height / 2));
  await host.evaluate('main', `__service('preferences').changeTheme('dark'); return true`);
  assert.deepEqual(await until(at, (c) => c[0] === 31 && c[1] === 41 && c[2] === 55), [31, 41, 55]);
  if (shots) await screenshot(xvfb.display, path.join(shots, 'menubar-dark.png'));
  await host.evaluate('main', `__service('preferences').changeTheme('light'); return true`);
  assert.deepEqual(await until(at, (c) => c[0] === 229 && c[1] === 231 && c[2] === 235), [229, 231, 235]);
  if (shots) await screenshot(xvfb.display, path.join(shots, 'menubar-light.png'));
});
