#!/usr/bin/env node
/*
 * A second Bible window of the shipped program (bench/shipped.mjs) under Xvfb and openbox
 * (prints figures; asserts nothing): from the main window's `open` of a new Bible window to the
 * first screen change after its verses entered its page (the frame watcher, bench/frames.c), with
 * the main window already running; beside it the page's own mark (the frame after the verses) and
 * the window's ready report. Target: under 400 ms to the verses on screen.
 *   node bench/windows.mjs            ROUNDS=8 DETAIL=1 node bench/windows.mjs (DETAIL: per window, where the time goes,
 *   by the host's marks, the page's own timings and the screen's changes, in ms after `open`)
 *   EXECUTABLE=<a copy of an earlier build/bench/shipped/scrollwick_e2e> times that program instead
 *   (built against the same stand-in address), for before and after.
 */
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { EXPOSE_SERVICES_SCRIPT, startHost, startWindowManager, startXvfb } from '../native/tests/e2e/harness.mjs';
import { LOCALE, loadAverage, median, sleep, watchFrames } from './kit.mjs';
import { shippedProgram } from './shipped.mjs';

const rounds = Number(process.env.ROUNDS ?? 6);

// At document start of every page: the wall-clock times of the frame that first holds a verse
// (before its paint) and of the frame after it.
const WATCH = `(() => {
  const check = () => {
    if (document.querySelector('[data-vx]')) {
      window.__versesIn = Date.now();
      requestAnimationFrame(() => setTimeout(() => (window.__firstVerse = Date.now())));
    } else requestAnimationFrame(check);
  };
  requestAnimationFrame(check);
})();`;

// With DETAIL, also at document start: the page's requests to the service (start and end), and the
// spans its main thread was busy for 15 ms or more (seen as late ticks of a 4 ms timer).
const BUSY = `(() => {
  const fetches = (window.__fetches = []);
  const fetchOf = window.fetch.bind(window);
  window.fetch = (input, init) => {
    const entry = { url: String(input?.url ?? input), at: Date.now() };
    fetches.push(entry);
    const reply = fetchOf(input, init);
    reply.then(() => (entry.end = Date.now()), () => (entry.end = Date.now()));
    return reply;
  };
  const busy = (window.__busy = []);
  let last = Date.now();
  const tick = () => {
    const now = Date.now();
    if (now - last >= 15) busy.push([last, now]);
    last = now;
    if (now - performance.timeOrigin < 3000) setTimeout(tick, 4);
  };
  setTimeout(tick, 4);
})();`;

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'swk-bench-windows-'));
const script = path.join(scratch, 'start.js');
const trace = path.join(scratch, 'host.trace');
fs.writeFileSync(script, `${fs.readFileSync(EXPOSE_SERVICES_SCRIPT, 'utf8')}\n${WATCH}${process.env.DETAIL ? `\n${BUSY}` : ''}`);

/** Where one window's time went, in ms after `asked`: the host's marks, the page's, the screen's. */
async function detail(label, asked, ready) {
  const rows = [];
  for (const line of fs.readFileSync(trace, 'utf8').split('\n')) {
    const m = /^swk-trace (\S+) (.*)$/.exec(line);
    if (!m || Number(m[1]) < asked) continue;
    const what = m[2].replace(/swk:\/\/app/, '').replace(/-[\w-]{8}\.(js|css|woff2)$/, '.$1');
    if (/^(call|answered) main /.test(what) && !/create_webview_window/.test(what)) continue;
    rows.push([Number(m[1]) - asked, `host: ${what}`]);
  }
  const page = await host.evaluate(label, `const n = performance.getEntriesByType('navigation')[0];
    const at = (t) => performance.timeOrigin + t;
    const paints = performance.getEntriesByType('paint').map((p) => [at(p.startTime), 'page: ' + p.name]);
    const scripts = performance.getEntriesByType('resource').filter((r) => r.duration > 20)
      .map((r) => [at(r.responseEnd), 'page: loaded ' + r.name.replace('swk://app', '') + ' (' + Math.round(r.duration) + ' ms)']);
    return [[performance.timeOrigin, 'page: time origin'], [at(n.responseEnd), 'page: document received'],
      [at(n.domContentLoadedEventStart), 'page: DOMContentLoaded'], [at(n.loadEventStart), 'page: load'],
      ...paints, ...scripts, [window.__versesIn, 'page: verses in the page'], [window.__firstVerse, 'page: frame after the verses'],
      ...window.__fetches.map((f) => [f.at, 'page: fetch ' + f.url.replace(/^https?:\\/\\/[^/]+/, '').slice(0, 60) + ' (' + (f.end - f.at) + ' ms)']),
      ...window.__busy.map(([from, to]) => [from, 'page: busy ' + (to - from) + ' ms']),
      ...performance.getEntriesByType('mark').map((m) => [at(m.startTime), 'page: mark ' + m.name])]`);
  for (const [at, what] of page) rows.push([at - asked, what]);
  rows.push([ready - asked, 'manager: ready report']);
  for (const c of watch.changes.filter((c) => c.at >= asked && c.at < asked + 5000)) rows.push([c.at - asked, `screen: ${c.pixels} px at ${c.box.join(',')}`]);
  console.log(`-- ${label}`);
  for (const [at, what] of rows.sort((a, b) => a[0] - b[0])) console.log(`${String(Math.round(at)).padStart(6)} ${what}`);
}

const loadBefore = loadAverage();
const shipped = await shippedProgram();
const xvfb = await startXvfb();
const wm = await startWindowManager(xvfb.display);
const watch = await watchFrames(xvfb.display);
const host = await startHost({ display: xvfb.display, executable: process.env.EXECUTABLE ?? shipped.host, env: { ...LOCALE, SWK_E2E_START_SCRIPT: script, ...(process.env.DETAIL ? { SWK_TRACE_STARTUP: trace } : {}) } });
try {
  await host.waitForPage('main');
  for (let i = 0; i < 200 && !(await host.evaluate('main', 'return window.__firstVerse !== undefined')); i++) await sleep(50);
  await sleep(1000);
  const toVerse = [];
  const toScreen = [];
  const toReady = [];
  for (let i = 0; i < rounds; i++) {
    const { label, asked, ready } = await host.evaluate(
      'main',
      `const asked = Date.now(); const label = await __service('window').open('bible', 'bible', {}, 'new');
       return { label, asked, ready: Date.now() };`,
    );
    let painted;
    for (let tries = 0; tries < 400 && painted == null; tries++) {
      painted = await host.evaluate(label, "return window.__firstVerse ?? null").catch(() => null);
      if (painted == null) await sleep(10);
    }
    toVerse.push(painted - asked);
    const versesIn = await host.evaluate(label, 'return window.__versesIn');
    // The verses are thousands of pixels; a header's word changing meanwhile is not them.
    toScreen.push(Math.round((await watch.first(versesIn, (c) => c.pixels >= 2000)).at - asked));
    toReady.push(ready - asked);
    if (process.env.DETAIL) await detail(label, asked, ready);
    await host.evaluate(label, `await __SWK_HOST__.invoke('plugin:window|destroy'); return true`).catch(() => {});
    await sleep(300);
  }
  console.log(`load average before ${loadBefore}, after ${loadAverage()}`);
  console.log(`second Bible window, open to first verse on screen: median ${median(toScreen)} ms (target < 400 ms) [${toScreen.join(', ')}]`);
  console.log(`second Bible window, open to the page's own mark:   median ${median(toVerse)} ms [${toVerse.join(', ')}]`);
  console.log(`second Bible window, open to ready report:        median ${median(toReady)} ms [${toReady.join(', ')}]`);
} finally {
  await host.stop();
  watch.stop();
  wm.stop();
  xvfb.stop();
  await shipped.stop();
  fs.rmSync(scratch, { recursive: true, force: true });
}
