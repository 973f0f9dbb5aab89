// The tray popover's first opening: the hidden tray page builds the popover only when it is first
// shown, so that opening waits for the popover's application and views. Cold starts of the real
// host under Xvfb (fresh home, local interface against the stand-in); a few seconds after the
// text shows, the main window opens the popover, and the time from the tray page turning visible
// to the Daily Word calendar's days being drawn is measured in that page, with the unique memory
// of the program before and after the opening. Prints figures; asserts nothing. ROUNDS (default 5).
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { startHost, startLocal } from '../native/tests/e2e/harness.mjs';
import { loadAverage, median, pageTimes, sleep, until } from './kit.mjs';
import { mib, programMemory } from './memory.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const executable = path.join(here, '..', 'build', 'native', 'scrollwick_e2e_pages');
const rounds = Number(process.env.ROUNDS ?? 5);

// Set in the tray page before the opening: the times it turned visible and the calendar showed.
const WATCH = `
  window.__open = {};
  document.addEventListener('visibilitychange', () => (window.__open.shown ??= performance.now()));
  const drawn = () => !!document.querySelector('[data-tray-popover] [role=grid] button');
  new MutationObserver((_, observer) => {
    if (!drawn()) return;
    window.__open.drawn = performance.now();
    observer.disconnect();
  }).observe(document, { subtree: true, childList: true });
  return true`;

async function run(display, pages) {
  const host = await startHost({
    display, executable,
    env: { SWK_E2E_PAGES: pages, SWK_E2E_START_SCRIPT: path.join(here, 'chapter-painted.js') },
  });
  try {
    await pageTimes(host);
    await host.waitForPage('tray', 30000);
    await sleep(3000);
    const before = programMemory(host.child.pid).unique;
    await host.evaluate('tray', WATCH);
    await host.evaluate('main', `await __SWK_HOST__.invoke('open_popover', {}); return true`);
    const open = await until(() => host.evaluate('tray', 'return window.__open.drawn ? window.__open : null'), 'the popover drawn');
    await sleep(3000);
    return { ms: open.drawn - open.shown, before, after: programMemory(host.child.pid).unique };
  } finally {
    await host.stop();
  }
}

const loadBefore = loadAverage();
const local = await startLocal();
const runs = [];
try {
  for (let i = 0; i < rounds; i++) runs.push(await run(local.xvfb.display, local.pages.dir));
} finally {
  await local.stop();
}
const times = runs.map((r) => r.ms).sort((a, b) => a - b);
console.log(`load average before ${loadBefore}, after ${loadAverage()}; ${rounds} cold starts`);
console.log(`tray popover, first opening: calendar drawn ${Math.round(median(times))} ms after the page is shown ` +
  `(${Math.round(times[0])}–${Math.round(times.at(-1))} ms)`);
console.log(`unique memory of the program: ${mib(median(runs.map((r) => r.before)))} before the opening, ` +
  `${mib(median(runs.map((r) => r.after)))} 3 s after it`);
