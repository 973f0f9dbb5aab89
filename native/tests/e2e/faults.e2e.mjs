// Faults in the real host against the stand-in's fault switches: a chapter the service fails or
// answers slowly never shows another chapter's text under its title; a download cut half way, a
// refused one and one of garbage fail with their cause and leave no archive; a damaged storage
// file is kept as a copy, the device's id and every readable store survive, and the user is told
// what was lost; a disk with no room left for saved data is said: a start that could not open it
// stops with a dialog, a start with little room and a disk that fills anew show a message. Screenshots land in .cache/screenshots/faults/.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { exposedPages, pixel, removeHome, screenshotInto, startHost, startLocal, untilRead } from './harness.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

let local;
let host;

async function start(home) {
  const started = await startHost({
    display: local.xvfb.display,
    home,
    keepHome: true,
    env: exposedPages(local.pages),
  });
  await started.waitForPage('main', 30000);
  return started;
}

before(async () => {
  local = await startLocal();
  host = await start();
});

after(async () => {
  const home = host?.home;
  await host?.stop().catch(() => {});
  if (home) removeHome(home);
  await local?.stop();
});

const main = (body) => host.evaluate('main', body);
const xdotool = (...args) => execFileSync('xdotool', args, { env: { ...process.env, DISPLAY: local.xvfb.display }, encoding: 'utf8' }).trim();
const shot = (name) => screenshotInto(local.xvfb.display, 'faults', name);

// What the screen shows of the reader: the header's title, the chapter of the first row on show
// (book:chapter from its verse id), whether the loading mark or the failure shows, and whether the
// failure's box lies inside the window.
const READER = `
  const pane = document.querySelector('[data-pane="primary"]');
  const row = pane?.querySelector('[data-vx]');
  const vx = row?.dataset.vx ?? null;
  const failed = pane?.querySelector('[data-failed]');
  const box = failed?.getBoundingClientRect();
  return {
    title: document.querySelector('[data-header-title]')?.textContent ?? null,
    rows: vx ? Number(vx.slice(0, 2)) + ':' + Number(vx.slice(2, 5)) : null,
    loading: !!pane?.querySelector('[role="status"][data-loading]'),
    failed: failed ? failed.textContent : null,
    failedInView: !!box && box.width > 0 && box.top >= 0 && box.bottom <= innerHeight && box.left >= 0 && box.right <= innerWidth,
  };`;
const reader = () => main(READER);
const go = (book, chapter) => main(`__service('router').push('bible', { book: ${book}, chapter: ${chapter} }); return true`);

/** Samples the reader until `done` holds; answers every sample. */
async function watch(done, timeoutMs = 20000) {
  const seen = [];
  const end = Date.now() + timeoutMs;
  for (;;) {
    const now = await reader().catch(() => null);
    if (now) seen.push(now);
    if (now && done(now)) return seen;
    if (Date.now() > end) throw new Error(`timed out; last: ${JSON.stringify(now)}`);
    await sleep(40);
  }
}

// The screen position of the centre of an element of the main window's page (below the menu bar,
// when it shows).
async function centreOf(selector) {
  const box = await main(`const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect();
    return { x: screenX + r.left + r.width / 2, y: screenY + (outerHeight - innerHeight) + r.top + r.height / 2 }`);
  return { x: Math.round(box.x), y: Math.round(box.y) };
}

async function click(selector) {
  const { x, y } = await centreOf(selector);
  xdotool('mousemove', String(x), String(y), 'click', '1');
}

test('a chapter that fails shows the failure and a retry, a slow one its loading mark: never the last chapter under the new title', async () => {
  await go(43, 3);
  await watch((s) => s.rows === '43:3' && s.title === 'John 3');

  local.standin.setFault({ route: 'GET /bible/chapter', status: 500 });
  await go(19, 100);
  const failing = await watch((s) => s.failed !== null && s.title === 'Psalms 100');
  await shot('chapter-500');
  const end = failing.at(-1);
  assert.equal(end.title, 'Psalms 100');
  assert.match(end.failed, /This chapter could not be loaded\.\s*Try again/);
  assert.ok(end.failedInView, 'the failure shows inside the window');
  assert.deepEqual(failing.filter((s) => s.title === 'Psalms 100' && s.rows !== null), [], 'no rows under Psalms 100 while it failed');

  // A real click on "Try again" once the service answers again.
  local.standin.clearFaults();
  await click('[data-pane="primary"] [data-failed] button');
  const retried = await watch((s) => s.rows === '19:100');
  assert.equal(retried.at(-1).title, 'Psalms 100');

  // Slow: the answer takes three seconds; meanwhile the loading mark, never Psalms 100's rows.
  local.standin.setFault({ route: 'GET /bible/chapter', delayMs: 3000 });
  const asked = Date.now();
  await go(23, 50);
  const slow = await watch((s) => s.rows === '23:50', 30000);
  assert.ok(Date.now() - asked >= 2900, 'the answer was held back');
  local.standin.clearFaults();
  const waiting = slow.filter((s) => s.title === 'Isaiah 50' && s.rows !== '23:50');
  assert.ok(waiting.length > 10, 'sampled while it loaded');
  assert.deepEqual(waiting.filter((s) => s.rows !== null || !s.loading), [], 'only the loading mark while Isaiah 50 loads');
  await shot('chapter-slow-arrived');
});

// Downloads through the primary Bible's own download, as the language sheet starts it; answers
// the failure as it reaches the sheet (its name and message, or the host's refusal text).
const download = () =>
  main(`try { await __service('bible').primary().download(); return { ok: true }; }
    catch (e) { return e instanceof Error ? { name: e.name, message: e.message } : { text: String(e) }; }`);

test('a download cut half way, refused or of garbage fails with its cause and leaves no archive; the next one installs', async () => {
  const archive = path.join(host.dataDir, 'downloads', 'eng.tar');
  const installed = path.join(host.dataDir, 'bibles', 'eng.sqlite');
  const cases = [
    ['cut', { cutAfter: 0.5 }, (f) => f.name === 'TypeError'],
    ['refused', { status: 500 }, (f) => f.message === 'Download for eng failed with status 500'],
    ['garbage', { status: 200, body: { not: 'an archive' } }, (f) => /^Failed to unpack archive/.test(f.text)],
  ];
  for (const [name, fault, expected] of cases) {
    local.standin.setFault({ route: 'GET /bible/download', times: 1, ...fault });
    const failure = await download();
    assert.ok(expected(failure), `${name}: ${JSON.stringify(failure)}`);
    assert.equal(fs.existsSync(archive), false, `${name}: no archive is left`);
    assert.equal(fs.existsSync(installed), false, name);
  }
  const cut = local.standin.log().filter((e) => e.route === 'GET /bible/download' && e.fault?.cutAfter);
  assert.equal(cut.length, 1);
  assert.equal(cut[0].dropped, true, 'the stand-in cut the answer');

  assert.deepEqual(await download(), { ok: true });
  assert.equal(fs.existsSync(archive), false);
  assert.equal(fs.existsSync(installed), true);
  await main(`await __service('bible').primary().removeDownload(); return true`);
});

test('a damaged storage file is kept, the app id and readable stores survive, and the user is told what was lost', async () => {
  // The device registered; preferences (dark), a search history and, written last, a large notes
  // value, whose pages end the file.
  const appId = await untilRead(() => main(`return JSON.parse(localStorage.getItem('app-id'))`), Boolean);
  await main(`__service('preferences').changeTheme('dark');
    localStorage.setItem('search-history', JSON.stringify(['grace']));
    localStorage.setItem('notes', JSON.stringify([{ id: 'n1', title: 'Long', content: 'x'.repeat(60000) }]));
    return true`);
  await sleep(1500); // the web view writes storage in the background
  const home = host.home;
  await host.stop();
  host = null;

  const folder = path.join(home, 'data', 'scroll.wick.app', 'webview', 'localstorage');
  const file = path.join(folder, 'swk_app_0.localstorage');
  // The web view's storage process may hold the file a moment after the program has ended.
  const sqlite = (statement, options) => execFileSync('sqlite3', ['-cmd', '.timeout 5000', file, statement], options);
  sqlite('PRAGMA wal_checkpoint(TRUNCATE);');
  // One value garbled (it still reads, but is no JSON), and a page in the middle of the notes'
  // overflow chain overwritten.
  const broken = Buffer.from('["gra', 'utf16le').toString('hex');
  sqlite(`UPDATE ItemTable SET value = X'${broken}' WHERE key = 'search-history';`);
  sqlite('PRAGMA wal_checkpoint(TRUNCATE);');
  const overflow = sqlite("SELECT pageno FROM dbstat WHERE name = 'ItemTable' AND pagetype = 'overflow' ORDER BY pageno", { encoding: 'utf8' })
    .trim().split('\n').map(Number);
  assert.ok(overflow.length > 10, 'the notes fill a chain of pages');
  const damaged = fs.readFileSync(file);
  damaged.fill(0xa5, (overflow[5] - 1) * 4096, overflow[5] * 4096);
  fs.writeFileSync(file, damaged);

  host = await start(home);
  const told = await untilRead(
    () => main(`return [...document.querySelectorAll('[data-toast]')].map((t) => {
        const r = t.getBoundingClientRect();
        return { text: t.textContent, inView: r.width > 0 && r.top >= 0 && r.bottom <= innerHeight };
      })`),
    (toasts) => Array.isArray(toasts) && toasts.filter((t) => t.text.includes('saved data')).length >= 2,
  );
  await shot('storage-damaged');
  const texts = told.map((t) => t.text).filter((text) => text.includes('saved data')).sort();
  assert.deepEqual(texts, [
    'Some saved data could not be read and was lost: notes. A copy of the damaged file was kept.',
    'Some saved data could not be read: search history. It was kept aside.',
  ]);
  assert.ok(told.every((t) => t.inView), 'both messages show inside the window');

  const after = await main(`return {
    appId: JSON.parse(localStorage.getItem('app-id')),
    theme: document.documentElement.dataset.theme,
    report: localStorage.getItem('storage-damage'),
    aside: JSON.parse(localStorage.getItem('damaged:search-history')),
  }`);
  assert.equal(after.appId, appId, 'the same device');
  assert.equal(after.theme, 'dark', 'the preferences survived');
  assert.equal(after.report, null, 'the report is dropped once shown');
  assert.deepEqual(after.aside.map((entry) => entry.text), ['["gra']);
  const copies = fs.readdirSync(folder).filter((name) => name.startsWith('swk_app_0.localstorage.damaged-') && !name.endsWith('-wal'));
  assert.equal(copies.length, 1);
  assert.deepEqual(fs.readFileSync(path.join(folder, copies[0])), damaged, 'the damaged file is kept as it was');
  // No new registration: the service saw the one device.
  assert.deepEqual([...new Set(local.standin.log().filter((e) => e.route === 'POST /register').map((e) => e.body?.app_id))], [appId]);
});

// A small filesystem of its own for the program's data, filled up; skipped where mounting is not
// permitted. Answers {dir, fill(), free(), remove()}; remove() unmounts even while something still
// holds a file there.
function smallFilesystem() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'swk-e2e-disk-'));
  try {
    execFileSync('mount', ['-t', 'tmpfs', '-o', 'size=64m', 'tmpfs', dir], { stdio: 'pipe' });
  } catch (error) {
    fs.rmdirSync(dir);
    return { refused: String(error.stderr || error.message).trim() };
  }
  const filler = path.join(dir, 'filler');
  return {
    dir,
    // Writes until the disk refuses: what is left is less than one block of the copy.
    fill: () => {
      try {
        execFileSync('dd', ['if=/dev/zero', `of=${filler}`, 'bs=64k'], { stdio: 'pipe' });
      } catch (error) {
        if (!/No space left/.test(String(error.stderr))) throw error;
      }
    },
    free: () => fs.rmSync(filler, { force: true }),
    // Gives back `bytes` of what fill() took.
    room: (bytes) => fs.truncateSync(filler, Math.max(0, fs.statSync(filler).size - bytes)),
    remove: async () => {
      for (let i = 0; ; i++) {
        try {
          execFileSync('umount', i < 20 ? [dir] : ['--lazy', dir], { stdio: 'pipe' });
          break;
        } catch (error) {
          if (i >= 20) throw error;
          await sleep(100);
        }
      }
      fs.rmdirSync(dir);
    },
  };
}

const DISK_FULL = 'The disk is full: your changes may not be saved until some space is freed.';

test('a full disk is said: a start that could not open the saved data stops with a dialog and loses nothing, a start with little room and a disk that fills while running show a message', async (t) => {
  const disk = smallFilesystem();
  if (disk.refused) {
    t.skip(`mounting a small filesystem is not permitted here: ${disk.refused}`);
    return;
  }
  const env = {
    ...exposedPages(local.pages),
    XDG_DATA_HOME: path.join(disk.dir, 'data'),
    XDG_CONFIG_HOME: path.join(disk.dir, 'config'),
    XDG_CACHE_HOME: path.join(disk.dir, 'cache'),
  };
  const toasts = () => main(`return [...document.querySelectorAll('[data-toast]')].map((t) => {
      const r = t.getBoundingClientRect();
      return { text: t.textContent, inView: r.width > 0 && r.top >= 0 && r.bottom <= innerHeight && r.left >= 0 && r.right <= innerWidth };
    })`);
  const diskFull = (list) => Array.isArray(list) ? list.filter((toast) => toast.text === DISK_FULL) : [];
  let refused;
  try {
    await host?.stop();
    // A program that has run before, on a disk that filled up since.
    host = await startHost({ display: local.xvfb.display, env, keepHome: true });
    await host.waitForPage('main', 30000);
    const appId = await untilRead(() => main(`return JSON.parse(localStorage.getItem('app-id'))`), Boolean);
    await sleep(1500); // the web view writes storage in the background
    const { home, executable, env: started } = host;
    await host.stop();
    disk.fill();

    // No room to open the saved data: a dialog says so, and the program ends once it is answered.
    refused = spawn(executable, [], { env: started, stdio: ['ignore', 'ignore', 'pipe'] });
    let said = '';
    refused.stderr.on('data', (d) => (said += d));
    const ended = new Promise((resolve) => refused.on('exit', (code) => resolve(code)));
    const dialog = await untilRead(async () => xdotool('search', '--onlyvisible', '--name', '^Scrollwick$'), (id) => typeof id === 'string' && id !== '', 20000);
    const geometry = xdotool('getwindowgeometry', '--shell', dialog);
    const [x, y, width, height] = ['X', 'Y', 'WIDTH', 'HEIGHT'].map((k) => Number(new RegExp(`${k}=(\\d+)`).exec(geometry)[1]));
    assert.ok(width > 100 && height > 50 && x >= 0 && y >= 0 && x + width <= 1280 && y + height <= 800, `the dialog lies on the screen: ${geometry}`);
    assert.notDeepEqual(await pixel(local.xvfb.display, x + Math.round(width / 2), y + Math.round(height / 2)), [0, 0, 0], 'the dialog is drawn');
    await shot('disk-full-start');
    xdotool('windowfocus', '--sync', dialog);
    xdotool('key', 'Return');
    assert.equal(await ended, 1);
    assert.match(said, /cannot be opened .*: not starting/);

    // A little room (less than a save may need): the program starts with its saved data and says the disk is full.
    disk.room(3 * 1024 * 1024);
    host = await startHost({ display: local.xvfb.display, env, home });
    await host.waitForPage('main', 60000);
    const told = diskFull(await untilRead(toasts, (list) => diskFull(list).length === 1));
    await shot('disk-full');
    assert.ok(told[0].inView, 'the message shows inside the window');
    assert.equal(await main(`return JSON.parse(localStorage.getItem('app-id'))`), appId, 'the same device');

    // Clicked away, room made and, once the host has read it, the disk filled again.
    await click('[data-toast]');
    await untilRead(toasts, (list) => diskFull(list).length === 0);
    disk.free();
    await sleep(12000); // the host reads free space every 5 seconds
    assert.deepEqual(diskFull(await toasts()), [], 'nothing is said while there is room');
    disk.fill();
    await untilRead(toasts, (list) => diskFull(list).length === 1);
  } finally {
    if (refused?.exitCode === null) refused.kill('SIGKILL');
    await host?.stop().catch(() => {});
    host = null;
    await disk.remove();
  }
});
