// What the host benchmarks share: waiting on a reading, and order statistics.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

import { until as poll, startHost, startXvfb } from '../native/tests/e2e/harness.mjs';
import { cProgram } from './shipped.mjs';

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** The first truthy value of `read` (a failed read counts as none); fails after 30 s. */
export async function until(read, what, timeoutMs = 30000) {
  const value = await poll(() => Promise.resolve().then(read).catch(() => null), Boolean, timeoutMs);
  if (!value) throw new Error(`timed out waiting for ${what}`);
  return value;
}

export const sorted = (xs) => [...xs].sort((a, b) => a - b);
export const median = (xs) => sorted(xs)[Math.floor(xs.length / 2)];

/** The load averages over 1, 5 and 15 minutes, as the kernel gives them. */
export const loadAverage = () => fs.readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');

/** The interface of the checkout at `tree`, built by that tree's own harness against the service at `url`. */
export async function treeInterface(tree, url) {
  const harness = await import(pathToFileURL(path.join(path.resolve(tree), 'native/tests/e2e/harness.mjs')).href);
  return harness.buildLocalInterface(url);
}

/**
 * `tree`'s interface built against the service at `url` and served by a host (`options` as for
 * startHost; `env` adds to SWK_E2E_PAGES) on an Xvfb of its own. Answers {pages, xvfb, host, stop()};
 * a failed start stops what it started.
 */
export async function startTreeHost(tree, url, options = {}) {
  const side = {};
  side.stop = async () => {
    await side.host?.stop();
    side.xvfb?.stop();
    side.pages?.remove();
  };
  try {
    side.pages = await treeInterface(tree, url);
    side.xvfb = await startXvfb();
    side.host = await startHost({ ...options, display: side.xvfb.display, env: { SWK_E2E_PAGES: side.pages.dir, ...options.env } });
  } catch (error) {
    await side.stop();
    throw error;
  }
  return side;
}

/**
 * The host's start-up marks (SWK_TRACE_STARTUP) in `file`: the first time of each mark, in ms after
 * `startedAt`. Requests are named by path only (the tray's assets are mostly the main page's too),
 * without the build's content hash.
 */
export function readTrace(file, startedAt) {
  const marks = new Map();
  if (!fs.existsSync(file)) return marks;
  for (const line of fs.readFileSync(file, 'utf8').split('\n')) {
    const m = /^swk-trace (\S+) (.*)$/.exec(line);
    if (!m) continue;
    const what = m[2].replace(/swk:\/\/app/, '').replace(/-[\w-]{8}\.(js|css|woff2)$/, '.$1');
    if (!marks.has(what)) marks.set(what, Number(m[1]) - startedAt);
  }
  return marks;
}

/**
 * Wall-clock times in the host's main window (bench/chapter-painted.js runs in its pages): when
 * the first chapter's text was painted and when the page's first script ran.
 */
export async function pageTimes(host) {
  const shown = await until(async () => {
    try { return await host.evaluate('main', 'return window.__textVisibleAt ?? null'); } catch { return null; }
  }, 'the first chapter');
  const first = await host.evaluate('main',
    "const n = performance.getEntriesByType('navigation')[0]; return performance.timeOrigin + n.domContentLoadedEventStart");
  return { shown, first };
}

/**
 * When the first chapter's text reached the screen (epoch ms): the first change of `watch` of at
 * least 2000 pixels (the rows are far more; a spinner or a caret is less) at or after the frame
 * that first held the rows in the main page (bench/chapter-painted.js's `__textRowsAt`, or `rowsAt`).
 */
export async function textOnScreen(host, watch, rowsAt = null) {
  const from = rowsAt ?? (await until(() => host.evaluate('main', 'return window.__textRowsAt ?? null'), 'the first chapter'));
  return (await watch.first(from, (c) => c.pixels >= 2000)).at;
}

/** Environment of a fresh home on `display`, as the harness gives the host. */
export function freshEnv(display) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'swk-bench-home-'));
  const env = {
    ...process.env, DISPLAY: display, HOME: home, XDG_CONFIG_HOME: path.join(home, 'config'),
    XDG_DATA_HOME: path.join(home, 'data'), XDG_CACHE_HOME: path.join(home, 'cache'), XDG_RUNTIME_DIR: home,
    NO_AT_BRIDGE: '1', GSETTINGS_BACKEND: 'memory',
  };
  delete env.WAYLAND_DISPLAY;
  return { home, env };
}

/** The locale every program of a comparison runs in. */
export const LOCALE = { LANG: 'C.UTF-8', LC_ALL: 'C.UTF-8', LANGUAGE: 'en' };

/**
 * The screen of `display` watched (bench/frames.c): `changes` fills with {at, pixels, box} as
 * drawings change it, `inputs` with {at, kind} for key and button presses, times in epoch ms.
 * Changes of fewer than `minPixels` pixels do not count.
 */
export async function watchFrames(display, minPixels = 200) {
  const binary = cProgram('frames', ['x11', 'xext', 'xdamage', 'xi']);
  const child = spawn(binary, [String(minPixels)], { env: { ...process.env, DISPLAY: display }, stdio: ['ignore', 'pipe', 'inherit'] });
  const watch = { changes: [], inputs: [] };
  let buffer = '';
  await new Promise((ready, failed) => {
    child.once('exit', (code) => failed(new Error(`the frame watcher exited with ${code}`)));
    child.stdout.on('data', (d) => {
      buffer += d;
      for (let i; (i = buffer.indexOf('\n')) >= 0; buffer = buffer.slice(i + 1)) {
        const [kind, at, pixels, ...box] = buffer.slice(0, i).split(' ');
        if (kind === 'ready') ready();
        else if (kind === 'change') watch.changes.push({ at: Number(at), pixels: Number(pixels), box: box.map(Number) });
        else watch.inputs.push({ at: Number(at), kind });
      }
    });
  });
  /** The first change at or after `from` that `accept` takes; waits up to `timeoutMs` for it. */
  watch.first = async (from, accept = () => true, timeoutMs = 10000) => {
    const found = () => watch.changes.find((c) => c.at >= from && accept(c));
    return until(found, 'a screen change', timeoutMs);
  };
  /** The first key or button press at or after `from`. */
  watch.input = (from, kind = 'key') => until(() => watch.inputs.find((i) => i.at >= from && i.kind === kind), `a ${kind} press`);
  /**
   * The changes after `from` once the screen has stayed still for `quietMs` (at most `timeoutMs`
   * after `from`).
   */
  watch.settled = async (from, quietMs, timeoutMs = 30000) => {
    for (;;) {
      const after = watch.changes.filter((c) => c.at >= from);
      const lastAt = after.length ? after.at(-1).at : from;
      if (Date.now() - lastAt >= quietMs || Date.now() - from > timeoutMs) return after;
      await sleep(50);
    }
  };
  watch.stop = () => child.kill();
  return watch;
}
