#!/usr/bin/env node
/*
 * A second Bible window in the real host (prints figures; asserts nothing): from the main
 * window's `open` of a new Bible window to the first frame painted with its verses, with the main
 * window already running, and to the window's ready report. Target: under 400 ms to the verses.
 * Runs the end-to-end host that serves a local build against the stand-in, under Xvfb and openbox.
 *   node bench/windows.mjs            ROUNDS=8 DETAIL=1 node bench/windows.mjs (DETAIL: per window, where the time goes)
 * Needs the host built (make native): build/native/scrollwick_e2e_pages, or SWK_E2E_HOST.
 */
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { EXPOSE_SERVICES_SCRIPT, startHost, startLocal, startWindowManager } from '../native/tests/e2e/harness.mjs';
import { median, sleep } from './kit.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const executable = process.env.SWK_E2E_HOST ?? path.join(root, 'build/native/scrollwick_e2e_pages');
const rounds = Number(process.env.ROUNDS ?? 6);

// At document start of every page: the wall-clock time of the first frame painted after a verse
// is in the document.
const WATCH = `(() => {
  const check = () => {
    if (document.querySelector('[data-vx]')) requestAnimationFrame(() => setTimeout(() => (window.__firstVerse = Date.now())));
    else requestAnimationFrame(check);
  };
  requestAnimationFrame(check);
})();`;

if (!fs.existsSync(executable)) {
  console.log(`windows: no host at ${executable} (build it first); skipped`);
  process.exit(0);
}

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'swk-bench-windows-'));
const script = path.join(scratch, 'start.js');
fs.writeFileSync(script, `${fs.readFileSync(EXPOSE_SERVICES_SCRIPT, 'utf8')}\n${WATCH}`);

const { pages, xvfb, stop } = await startLocal();
const wm = await startWindowManager(xvfb.display);
const host = await startHost({ display: xvfb.display, executable, env: { SWK_E2E_PAGES: pages.dir, SWK_E2E_START_SCRIPT: script } });
try {
  await host.waitForPage('main');
  for (let i = 0; i < 200 && !(await host.evaluate('main', 'return window.__firstVerse !== undefined')); i++) await sleep(50);
  const toVerse = [];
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
    toReady.push(ready - asked);
    await host.evaluate(label, `await __SWK_HOST__.invoke('plugin:window|destroy'); return true`).catch(() => {});
    await sleep(300);
  }
  console.log(`second Bible window, open to first verse painted: median ${median(toVerse)} ms (target < 400 ms) [${toVerse.join(', ')}]`);
  console.log(`second Bible window, open to ready report:        median ${median(toReady)} ms [${toReady.join(', ')}]`);
} finally {
  await host.stop();
  wm.stop();
  await stop();
  fs.rmSync(scratch, { recursive: true, force: true });
}
