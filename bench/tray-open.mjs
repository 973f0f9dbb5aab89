#!/usr/bin/env node
// The tray popover's first opening: the hidden tray page builds the popover only when it is first
// shown, so that opening waits for the popover's application and views. Cold starts of the
// shipped program (bench/shipped.mjs) under Xvfb with openbox and a system tray (trayer), fresh
// home each start; a few seconds after the first chapter is in, the tray icon is clicked with the
// real pointer (xdotool). Timed from that button press at the X server (seen through XInput2 by the
// frame watcher, bench/frames.c) to the first screen change over the calendar's place after the
// Daily Word calendar's days entered the tray page; beside it the first change of the screen after the press (the popover's
// window) and the page's own mark (the page turning visible to the calendar's days in it), with
// the unique memory of the program before and 3 s after the opening. Prints figures; asserts
// nothing.
//   node bench/tray-open.mjs            ROUNDS=8 node bench/tray-open.mjs (default 5)
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { startHost, startTray, startWindowManager, startXvfb } from '../native/tests/e2e/harness.mjs';
import { LOCALE, loadAverage, median, sleep, sorted, until, watchFrames } from './kit.mjs';
import { mib, programMemory } from './memory.mjs';
import { shippedProgram } from './shipped.mjs';

const rounds = Number(process.env.ROUNDS ?? 5);

// At document start of the tray page: the wall-clock times it turned visible and its calendar's
// days entered the document, and where on the screen the calendar lies.
const WATCH = `(() => {
  if (!location.pathname.endsWith('tray.html')) return;
  const open = (window.__open = {});
  document.addEventListener('visibilitychange', () => (open.shown ??= Date.now()));
  const drawn = () => document.querySelector('[data-tray-popover] [role=grid] button');
  new MutationObserver((_, observer) => {
    if (!drawn()) return;
    open.drawn = Date.now();
    const r = drawn().closest('[role=grid]').getBoundingClientRect();
    open.grid = [screenX + r.left, screenY + r.top, r.width, r.height].map(Math.round);
    observer.disconnect();
  }).observe(document, { subtree: true, childList: true });
})();`;

async function run(display, watch, executable, script) {
  const host = await startHost({ display, executable, env: { ...LOCALE, SWK_E2E_START_SCRIPT: script } });
  try {
    await host.waitForPage('main', 30000);
    await until(() => host.evaluate('main', `return !!document.querySelector('[data-pane="primary"] [data-vx]')`), 'the first chapter');
    await host.waitForPage('tray', 30000);
    const icon = await until(async () => {
      const r = await host.evaluate('main', `return await __SWK_HOST__.invoke('plugin:tray|get_by_id', { id: 'swk-tray' })`);
      return r?.embedded && r.rect?.width > 1 ? r.rect : null;
    }, 'the tray icon embedded');
    await sleep(3000);
    const before = programMemory(host.child.pid).unique;
    const from = Date.now();
    execFileSync('xdotool', ['mousemove', String(icon.x + Math.trunc(icon.width / 2)), String(icon.y + Math.trunc(icon.height / 2)), 'click', '1'],
      { env: { ...process.env, DISPLAY: display } });
    const press = (await watch.input(from, 'button')).at;
    const open = await until(() => host.evaluate('tray', 'return window.__open.drawn ? window.__open : null'), 'the popover drawn');
    // The first change that reaches the calendar's days: the popover may come to the screen in
    // pieces, and one week of small numbers is few pixels.
    const [x, y, w, h] = open.grid;
    const calendar = await watch.first(open.drawn, ({ box: [bx, by, bw, bh] }) => bx < x + w && x < bx + bw && by < y + h && y < by + bh);
    const popover = await watch.first(press);
    await sleep(3000);
    return {
      screen: calendar.at - press, window: popover.at - press, mark: open.drawn - open.shown,
      before, after: programMemory(host.child.pid).unique,
    };
  } finally {
    await host.stop();
  }
}

const loadBefore = loadAverage();
const shipped = await shippedProgram();
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'swk-bench-tray-'));
const script = path.join(scratch, 'start.js');
fs.writeFileSync(script, WATCH);
const xvfb = await startXvfb();
const wm = await startWindowManager(xvfb.display);
const tray = await startTray(xvfb.display);
const watch = await watchFrames(xvfb.display);
const runs = [];
try {
  for (let i = 0; i < rounds; i++) runs.push(await run(xvfb.display, watch, shipped.host, script));
} finally {
  watch.stop();
  tray.stop();
  wm.stop();
  xvfb.stop();
  await shipped.stop();
  fs.rmSync(scratch, { recursive: true, force: true });
}
const spread = (xs) => `${Math.round(median(xs))} ms (${Math.round(sorted(xs)[0])}–${Math.round(sorted(xs).at(-1))})`;
console.log(`load average before ${loadBefore}, after ${loadAverage()}; ${rounds} cold starts`);
console.log(`tray popover, first opening: icon clicked to the Daily Word calendar on screen ${spread(runs.map((r) => r.screen))}`);
console.log(`  beside it: first screen change after the click ${spread(runs.map((r) => r.window))}; ` +
  `page's own mark, page shown to calendar in the page ${spread(runs.map((r) => r.mark))}`);
console.log(`unique memory of the program: ${mib(median(runs.map((r) => r.before)))} before the opening, ` +
  `${mib(median(runs.map((r) => r.after)))} 3 s after it`);
