#!/usr/bin/env node
/*
 * A second Bible window of the shipped program (bench/shipped.mjs) under Xvfb and openbox
 * (prints figures; asserts nothing): from the main window's `open` of a new Bible window to the
 * first screen change after its verses entered its page (the frame watcher, bench/frames.c), with
 * the main window already running; beside it the page's own mark (the frame after the verses) and
 * the window's ready report. Target: under 400 ms to the verses on screen.
 *   node bench/windows.mjs            ROUNDS=8 DETAIL=1 node bench/windows.mjs (DETAIL: per window, where the time goes)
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

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'swk-bench-windows-'));
const script = path.join(scratch, 'start.js');
fs.writeFileSync(script, `${fs.readFileSync(EXPOSE_SERVICES_SCRIPT, 'utf8')}\n${WATCH}`);

const loadBefore = loadAverage();
const shipped = await shippedProgram();
const xvfb = await startXvfb();
const wm = await startWindowManager(xvfb.display);
const watch = await watchFrames(xvfb.display);
const host = await startHost({ display: xvfb.display, executable: shipped.host, env: { ...LOCALE, SWK_E2E_START_SCRIPT: script } });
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
      if (painted != null && process.env.DETAIL) {
        // Where the time goes: to the page's navigation start, and within the page.
        const body = `const n = performance.getEntriesByType('navigation')[0];
          return { toNavigation: Math.round(performance.timeOrigin) - ${asked}, domContentLoaded: Math.round(n.domContentLoadedEventEnd),
                   verses: Math.round(window.__firstVerse - performance.timeOrigin) }`;
        console.log(await host.evaluate(label, body));
      }
      if (painted == null) await sleep(10);
    }
    toVerse.push(painted - asked);
    const versesIn = await host.evaluate(label, 'return window.__versesIn');
    // The verses are thousands of pixels; a header's word changing meanwhile is not them.
    toScreen.push(Math.round((await watch.first(versesIn, (c) => c.pixels >= 2000)).at - asked));
    toReady.push(ready - asked);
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
