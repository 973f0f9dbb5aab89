// The real host when its parts fail: the shared web process killed (every window's page comes
// back with its chapter, and one left for dead comes back at a second start) and SIGTERM as at
// logout (the windows' state saved, the instance socket gone).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { invokeIn, screenshotInto, startLocalApp, untilRead } from './harness.mjs';

let app;
let bible;

before(async () => {
  app = await startLocalApp();
  await untilRead(() => app.host.evaluate('main', `return !!window.__ready && !!(await __ready('window'))`), (ok) => ok === true);
});

after(async () => {
  await app?.stop();
});

const until = (read, accept, timeoutMs = 30000) => untilRead(read, accept, timeoutMs);
const call = (label, command, args = {}) => invokeIn(app.host, label, command, args);

// The chapter a window's primary pane shows once its verses are on screen, e.g. "43:3".
const shownChapter = (label) =>
  app.host.evaluate(
    label,
    `const pane = document.querySelector('[data-pane="primary"]');
     return pane && !pane.hasAttribute('data-loading') && pane.querySelector('[data-vx]') ? pane.dataset.chapter : null`,
  );

const webProcesses = () => {
  try {
    return execFileSync('pgrep', ['-P', String(app.host.child.pid), '-f', 'WebKitWebProcess']).toString().trim().split('\n').map(Number);
  } catch {
    return [];
  }
};
const killWebProcesses = () => {
  const pids = webProcesses();
  assert.ok(pids.length > 0, 'the windows have a web process');
  for (const pid of pids) process.kill(pid, 'SIGKILL');
};

// How many colours the window's part of the screen holds: a page that draws text holds many, a
// blank or frozen-white window one or two.
const coloursIn = async (label) => {
  const { x, y } = (await call(label, 'plugin:window|outer_position')).ok;
  const { width, height } = (await call(label, 'plugin:window|inner_size')).ok;
  const raw = execFileSync('ffmpeg', ['-loglevel', 'error', '-f', 'x11grab', '-video_size', `${width}x${height}`, '-i',
    `${app.xvfb.display}+${x},${y}`, '-frames:v', '1', '-f', 'rawvideo', '-pix_fmt', 'rgb24', '-'], { maxBuffer: 64 << 20 });
  const colours = new Set();
  for (let i = 0; i < raw.length; i += 3 * 7) colours.add((raw[i] << 16) | (raw[i + 1] << 8) | raw[i + 2]);
  return colours.size;
};

test('a killed web process: every window loads its page again and shows its chapter', async () => {
  await app.host.evaluate('main', `__service('router').push('bible', { book: 43, chapter: 3 }); return true`);
  bible = await app.host.evaluate('main', `return await __service('window').open('bible', 'bible', {}, 'new')`);
  await app.host.waitForPage(bible);
  await app.host.evaluate(bible, `__service('router').push('bible', { book: 19, chapter: 23 }); return true`);
  assert.equal(await until(() => shownChapter('main'), (c) => c === '43:3'), '43:3');
  assert.equal(await until(() => shownChapter(bible), (c) => c === '19:23'), '19:23');
  await app.host.evaluate('main', 'window.__before = true; return true');

  killWebProcesses();
  // A new document each: the old one's marker is gone, the chapters are back.
  await until(() => app.host.evaluate('main', 'return window.__before === undefined && !!window.__SWK_HOST__'), (v) => v === true);
  assert.equal(await until(() => shownChapter('main'), (c) => c === '43:3'), '43:3');
  assert.equal(await until(() => shownChapter(bible), (c) => c === '19:23'), '19:23');
  await call('main', 'plugin:window|set_focus');
  await until(() => coloursIn('main'), (n) => n > 8);
  await screenshotInto(app.xvfb.display, 'lifecycle', 'after-web-process-killed');
  assert.deepEqual((await call(bible, 'plugin:app|version')).ok, '3.8.2', 'the reloaded page reaches the host');
});

test('a page whose process keeps ending is left alone until the program is started again', async () => {
  const back = () => app.host.evaluate('main', 'return window.__gone === undefined && !!window.__SWK_HOST__').catch(() => false);
  // A few ends a minute are taken back (the one before counts); then the windows stay as they are.
  let reloads = 0;
  for (; reloads < 5; reloads++) {
    await app.host.evaluate('main', 'window.__gone = true; return true');
    killWebProcesses();
    const started = Date.now();
    let again = false;
    while (!again && Date.now() - started < 5000) {
      again = (await Promise.race([back(), new Promise((r) => setTimeout(() => r(false), 1000))])) === true;
      if (!again) await new Promise((r) => setTimeout(r, 200));
    }
    if (!again) break;
    await until(() => shownChapter('main'), (c) => c === '43:3');
  }
  // Three reloads a minute: the one of the test before counts while it is less than a minute ago.
  assert.ok(reloads === 2 || reloads === 3, `${reloads} reloads`);

  const second = await app.host.startAgain();
  assert.equal(second.code, 0);
  assert.equal(await until(() => shownChapter('main'), (c) => c === '43:3'), '43:3');
  assert.equal(await until(() => shownChapter(bible), (c) => c === '19:23'), '19:23');
  await screenshotInto(app.xvfb.display, 'lifecycle', 'after-second-start');
});

test('SIGTERM saves the windows\' state as quit does and removes the instance socket', async () => {
  const { home } = app.host;
  const socket = path.join(home, 'scroll.wick.app.sock');
  assert.ok(fs.existsSync(socket), 'the running instance listens');
  await call('main', 'plugin:window|set_size', { value: { Physical: { width: 701, height: 501 } } });
  await until(() => call('main', 'plugin:window|inner_size'), (r) => r.ok?.width === 701);
  app.host.child.kill('SIGTERM');
  assert.deepEqual(await app.host.exited, { code: 0, signal: null });
  const state = JSON.parse(fs.readFileSync(path.join(home, 'config', 'scroll.wick.app', '.window-state.json'), 'utf8'));
  assert.deepEqual([state.main.width, state.main.height], [701, 501]);
  assert.ok(state[bible], 'every open window is recorded');
  assert.equal(fs.existsSync(socket), false);
});
