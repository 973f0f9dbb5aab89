// The main window as a user meets it with the keyboard and the mouse, in the real host under openbox
// with real input (xdotool): the menu bar is there before the first chapter shows, page keys scroll
// the text from the start and after a sheet closes, the shared and the zoom accelerators, the right
// click, the language list's right-to-left entry, and a translation downloaded through the picker.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { exposedPages, screenshotInto, startHost, startLocal, until } from './harness.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

let local;
let xvfb;
let host;
let early;

const xdotool = (...args) => execFileSync('xdotool', args, { env: { ...process.env, DISPLAY: xvfb.display } }).toString();
const menubar = () => host.automation('main', { op: 'menubar' });
const shot = (name) => screenshotInto(xvfb.display, 'input', name);
const page = (body) => host.evaluate('main', body);
// The first pane's scrolling text.
const text = () =>
  page(`const s = document.querySelector('[data-screen] [data-scroll]');
        return s && { top: Math.round(s.scrollTop), max: s.scrollHeight - s.clientHeight, focused: document.activeElement === s }`);
const sheet = () => page(`return __service('stage').getCurrentSheet()?.component ?? null`);

// Screen coordinates of a point of the first element that matches and shows whole in the page,
// below its header: the page starts right below the menu bar.
async function onScreen(selector, dx = 0.5, dy = 0.5, below = 120) {
  const bar = await menubar();
  const r = await page(`const shown = [...document.querySelectorAll(${JSON.stringify(selector)})]
                          .map((e) => e.getBoundingClientRect())
                          .find((r) => r.width > 0 && r.top >= ${below} && r.bottom <= innerHeight - 90);
                        return shown && { x: shown.x, y: shown.y, w: shown.width, h: shown.height }`);
  assert.ok(r, `nothing shown at ${selector}`);
  return [Math.round(bar.x + r.x + r.w * dx), Math.round(bar.y + bar.height + r.y + r.h * dy)];
}
const click = ([x, y], button = '1') => xdotool('mousemove', String(x), String(y), 'click', button);

before(async () => {
  local = await startLocal({ windowManager: true });
  xvfb = local.xvfb;
  host = await startHost({ display: xvfb.display, env: exposedPages(local.pages) });
  // The window is there, its page not loaded yet: the bar as it is before the page has built the
  // menus.
  early = await menubar();
  await host.waitForPage('main');
  const xid = xdotool('search', '--onlyvisible', '--pid', String(host.child.pid)).trim().split('\n').pop();
  xdotool('windowactivate', '--sync', xid);
});

after(async () => {
  await host?.stop();
  await local?.stop();
});

test('the menu bar is in place, at its height, before the first chapter shows', async () => {
  // Empty, it asks for the height it has with its menus.
  assert.deepEqual([early.items.length, early.requested > 10], [0, true], JSON.stringify(early));
  // The first chapter's text as it first shows, and the page's height then.
  const first = await until(() => page(`return document.querySelector('[data-vx]') ? innerHeight : 0`), (h) => h > 0);
  const built = await until(() => menubar(), (b) => b.items.length === 8);
  assert.deepEqual([built.height, built.requested], [early.requested, early.requested]);
  assert.equal(await page('return innerHeight'), first);
});

test('page keys scroll the text from the start and again after a sheet closes; Ctrl+G opens the passage sheet', async () => {
  const start = await until(text, (t) => t?.max > 200 && t.focused);
  assert.equal(start.top, 0);
  xdotool('key', 'Next');
  const paged = await until(text, (t) => t.top > 100);
  xdotool('key', 'End');
  await until(text, (t) => t.top >= t.max - 2);
  xdotool('key', 'Home');
  await until(text, (t) => t.top === 0);
  assert.ok(paged.top > 100);

  // "Open Bible" and "Go To Reference" share the key; the second runs it.
  xdotool('key', 'ctrl+g');
  assert.equal(await until(sheet, (s) => s === 'sheet-location'), 'sheet-location');
  await shot('go-to-reference');
  xdotool('key', 'Escape');
  await until(sheet, (s) => s === null);
  await until(text, (t) => t.focused);
  xdotool('key', 'space');
  assert.ok((await until(text, (t) => t.top > 100)).top > 100);
});

test('Larger Text answers Ctrl with the plus and equals keys and the keypad plus; Smaller Text with minus', async () => {
  const size = () => page(`return __service('preferences').fontSize`);
  const sizes = [await size()];
  for (const key of ['ctrl+plus', 'ctrl+equal', 'ctrl+KP_Add']) {
    xdotool('key', key);
    sizes.push(await until(size, (s) => s !== sizes.at(-1)));
  }
  assert.equal(new Set(sizes).size, 4, JSON.stringify(sizes));
  for (const key of ['ctrl+minus', 'ctrl+KP_Subtract', 'ctrl+minus']) {
    xdotool('key', key);
    sizes.push(await until(size, (s) => s !== sizes.at(-1)));
  }
  assert.equal(sizes.at(-1), sizes[0]);
});

test('a right click on the text offers no navigation of the page; with text selected it offers Copy', async () => {
  const navigation = /^(Back|Forward|Stop|Reload|Go Back|Go Forward|Open Link|Open Link in New Window)$/;
  const texts = (menus) => menus.flatMap((m) => m.filter((i) => !i.separator).map((i) => i.text.replace(/_/g, '')));
  click(await onScreen('[data-vx]', 0.3, 0.5), '3');
  await sleep(500);
  const plain = texts(await host.automation('main', { op: 'popups' }));
  assert.deepEqual(plain.filter((t) => navigation.test(t)), [], JSON.stringify(plain));
  await shot('right-click-text');
  xdotool('key', 'Escape');

  // Text selected by dragging across a verse.
  const [x0, y] = await onScreen('[data-vx]', 0.05, 0.5);
  const [x1] = await onScreen('[data-vx]', 0.6, 0.5);
  xdotool('mousemove', String(x0), String(y), 'mousedown', '1', 'mousemove', String(x1), String(y), 'mouseup', '1');
  await until(() => page('return String(getSelection())'), (s) => s.length > 3);
  xdotool('mousemove', String(Math.round((x0 + x1) / 2)), String(y), 'click', '3');
  const selected = await until(async () => texts(await host.automation('main', { op: 'popups' })), (t) => t.length > 0);
  assert.ok(selected.includes('Copy'), JSON.stringify(selected));
  assert.deepEqual(selected.filter((t) => navigation.test(t)), []);
  await shot('right-click-selection');
  xdotool('key', 'Escape');
  await page('getSelection().removeAllRanges(); return true');
});

test('the language list shows a right-to-left name before its English name, as the page does', async () => {
  const bar = await until(() => menubar(), (b) => {
    const bible = b.items.find((i) => i.text === 'Bible');
    return bible?.items?.find((i) => i.text?.startsWith('Primary'))?.items?.length > 1;
  });
  const languages = bar.items.find((i) => i.text === 'Bible').items.find((i) => i.text?.startsWith('Primary')).items;
  const hebrew = languages.find((i) => i.text?.includes('(Hebrew)'));
  assert.ok(hebrew, JSON.stringify(languages.map((i) => i.text)));
  // A left-to-right mark leads, so the label is laid out left to right: the isolated name first.
  assert.match(hebrew.text, /^\u200e\u2068[\u0590-\u05ff]+\u2069 \(Hebrew\)$/);
  // Shown for a person to look at: Bible > Primary open.
  xdotool('key', 'F10');
  await sleep(300);
  xdotool('key', 'Right', 'Right');
  await sleep(300);
  // Up from the first item wraps to the window list, then Secondary, then Primary.
  xdotool('key', 'Up', 'Up', 'Up', 'Right');
  await sleep(400);
  await shot('language-list');
  xdotool('key', 'Escape', 'Escape', 'Escape');
});

test('a translation downloads through the language picker with real clicks', async () => {
  await page(`__service('stage').popSheet(); return true`);
  // The header's language tab opens the picker; the host lets its connectivity check reach the
  // stand-in, so the languages can be downloaded.
  click(await onScreen('#tab', 0.5, 0.5, 0));
  await until(sheet, (s) => s === 'sheet-translation');
  const row = '[data-sheet="sheet-translation"] li#spa';
  await until(() => page(`return !!document.querySelector('${row}')`), (ok) => ok === true);
  await page(`document.querySelector('${row}').scrollIntoView({ block: 'center' }); return true`);
  await sleep(500);
  // Choosing the language first: the chosen row offers its download.
  click(await onScreen(`${row} [data-language]`));
  await until(() => page(`return !!document.querySelector('${row} [data-cell="download"]')`), (ok) => ok === true);
  const button = await onScreen(`${row} button[aria-label="Download"]`);
  xdotool('mousemove', String(button[0]), String(button[1]));
  await sleep(200);
  await shot('picker-download');
  click(button);
  await until(() => page(`return document.querySelector('${row}')?.hasAttribute('data-downloaded')`), (d) => d === true, 60000);
  assert.ok(fs.statSync(path.join(host.dataDir, 'bibles', 'spa.sqlite')).size > 0);
  await shot('picker-downloaded');
  xdotool('key', 'Escape');
});
