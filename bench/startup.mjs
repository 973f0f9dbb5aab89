// Cold start and memory on screen, beside references from the same run, started in turn
// (interleaved) on one Xvfb watched by the frame watcher (bench/frames.c): the shipped program
// (bench/shipped.mjs), the floor (bench/floor.c, a bare web view host with our two windows) and the
// desktop peers named in bench/peers.mjs when they are installed, every one at Genesis 1 in the same
// locale with a fresh home.
//   text visible: process start until the last large change of the screen before it stays still
//     for 3 s, the one rule every program is timed by; for ours and the floor also the first change
//     that holds the chapter's text (the frame after its rows entered the page) and the page's own
//     mark (our frame after the rows, the floor's title), and the first script
//   memory: 10 s after the text shows, with the hidden tray page loaded, summed over every process
//     of the program: PSS, private (USS) and unique (each resident page once)
// Prints figures and targets; asserts nothing. ROUNDS (default 5), SETTLE_MS (default 10000),
// PEERS=0 leaves the peers out. BASELINE=<a copy of an earlier build/bench/shipped/scrollwick_e2e>
// (built against the same stand-in address) starts that program too, interleaved, as "baseline".
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { removeHome, startHost, startXvfb } from '../native/tests/e2e/harness.mjs';
import { floorPages, startFloor } from './floor.mjs';
import { LOCALE, freshEnv, loadAverage, median, pageTimes, sleep, sorted, until, watchFrames } from './kit.mjs';
import { mib, programMemory } from './memory.mjs';
import { peers } from './peers.mjs';
import { shippedProgram } from './shipped.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const rounds = Number(process.env.ROUNDS ?? 5);
const settleMs = Number(process.env.SETTLE_MS ?? 10000);
const STILL_MS = 3000;

/** The last large change (a tenth of a per cent of the screen) after `from` once the screen is still. */
async function lastLargeChange(watch, from) {
  const changes = await watch.settled(from, STILL_MS);
  return changes.filter((c) => c.pixels > 2000).at(-1);
}

async function runOurs(display, watch, executable) {
  const host = await startHost({
    display, executable, env: { ...LOCALE, SWK_E2E_START_SCRIPT: path.join(here, 'chapter-painted.js') },
  });
  try {
    const { shown, first } = await pageTimes(host);
    const rowsAt = await host.evaluate('main', 'return window.__textRowsAt');
    const text = await watch.first(rowsAt);
    const last = await lastLargeChange(watch, host.startedAt);
    await host.waitForPage('tray', 30000);
    await sleep(Math.max(0, shown + settleMs - Date.now()));
    return {
      visible: last.at - host.startedAt, text: text.at - host.startedAt, mark: shown - host.startedAt,
      first: first - host.startedAt, memory: programMemory(host.child.pid),
    };
  } finally {
    await host.stop();
  }
}

async function runFloor(display, watch, pages) {
  const { home, env } = freshEnv(display);
  const floor = startFloor(pages, { ...env, ...LOCALE });
  try {
    const painted = await until(() => /^main painted (\S+) first (\S+)$/m.exec(floor.lines()), 'the floor page');
    const last = await lastLargeChange(watch, floor.startedAt);
    await until(() => /^tray loaded$/m.test(floor.lines()), 'the floor tray page');
    const shown = Number(painted[1]);
    await sleep(Math.max(0, shown + settleMs - Date.now()));
    return {
      visible: last.at - floor.startedAt, text: last.at - floor.startedAt, mark: shown - floor.startedAt,
      first: Number(painted[2]) - floor.startedAt, memory: programMemory(floor.child.pid),
    };
  } finally {
    await floor.stop();
    // The web view's processes can still be writing there after the program exits: a home left
    // behind costs one round nothing.
    removeHome(home);
  }
}

const loadBefore = loadAverage();
const shipped = await shippedProgram();
const pages = await floorPages([1, 1]);
const xvfb = await startXvfb();
const watch = await watchFrames(xvfb.display);
const results = { ours: [], ...(process.env.BASELINE ? { baseline: [] } : {}), floor: [] };
const installed = process.env.PEERS === '0' ? [] : peers.filter((p) => p.installed());
for (const p of installed) results[p.name] = [];
try {
  // A first start warms the disk cache; it is not counted.
  await runOurs(xvfb.display, watch, shipped.host);
  for (let i = 0; i < rounds; i++) {
    results.ours.push(await runOurs(xvfb.display, watch, shipped.host));
    if (process.env.BASELINE) results.baseline.push(await runOurs(xvfb.display, watch, process.env.BASELINE));
    results.floor.push(await runFloor(xvfb.display, watch, pages));
    for (const p of installed) results[p.name].push(await p.run(xvfb.display, watch, settleMs));
  }
} finally {
  watch.stop();
  xvfb.stop();
  await shipped.stop();
  pages.remove();
}

const ms = (x) => `${Math.round(x)} ms`;
const spread = (xs) => `${ms(median(xs))} (${ms(sorted(xs)[0])}–${ms(sorted(xs).at(-1))})`;
console.log(`load average before ${loadBefore}, after ${loadAverage()} (${os.cpus().length} processors); ${rounds} interleaved cold starts each`);
const figures = {};
for (const [name, runs] of Object.entries(results)) {
  if (!runs.length) continue;
  const f = {
    visible: median(runs.map((r) => r.visible)),
    text: median(runs.map((r) => r.text ?? NaN)),
    first: median(runs.map((r) => r.first ?? NaN)),
    pss: median(runs.map((r) => r.memory.pss)),
    uss: median(runs.map((r) => r.memory.uss)),
    unique: median(runs.map((r) => r.memory.unique)),
    processes: median(runs.map((r) => r.memory.processes.length)),
  };
  figures[name] = f;
  const first = Number.isFinite(f.first)
    ? `, its text's first frame ${spread(runs.map((r) => r.text))}, own mark ${spread(runs.map((r) => r.mark))}, first script ${spread(runs.map((r) => r.first))}`
    : '';
  console.log(`${name.padEnd(10)} text visible ${spread(runs.map((r) => r.visible))}${first}; ` +
    `memory PSS ${mib(f.pss)}, USS ${mib(f.uss)}, unique ${mib(f.unique)}, ${f.processes} processes`);
  const last = runs.at(-1).memory.processes;
  console.log(`${''.padEnd(10)} ${last.map((p) => `${p.name} ${mib(p.pss)}`).join(', ')}`);
}
const ours = figures.ours;
const ratio = (a, b) => (a / b).toFixed(2);
console.log(`text visible after the floor's first script: ${ms(ours.visible - figures.floor.first)}; its first frame ${ms(ours.text - figures.floor.first)} (target at most 250 ms)`);
console.log(`memory against the floor: PSS ${ratio(ours.pss, figures.floor.pss)}×, unique ${ratio(ours.unique, figures.floor.unique)}× (target at most 1.15× each)`);
for (const p of installed) {
  const f = figures[p.name];
  console.log(`against ${p.name}: text visible ${ratio(ours.visible, f.visible)}× (target at most 0.45× of the faster peer), ` +
    `PSS ${ratio(ours.pss, f.pss)}×, unique ${ratio(ours.unique, f.unique)}×`);
}
if (process.env.PEERS === '0') console.log('desktop peers left out (PEERS=0): no peer figures');
else if (!installed.length) console.log('desktop peers not installed (bibletime, xiphos from Debian): no peer figures');
