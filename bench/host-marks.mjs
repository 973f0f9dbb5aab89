#!/usr/bin/env node
// Where the host's start goes: cold starts of the shipped program (bench/shipped.mjs) under Xvfb
// against its stand-in on loopback, fresh home each start, each with its start-up marks
// (SWK_TRACE_STARTUP), printed as the median time after exec of every mark, with the first
// script, the page's own mark of the text painted (the frame after the first chapter's rows), the
// text on screen (the first change the frame watcher, bench/frames.c, sees after the rows entered
// the page; the end of every start) and the memory of the host process itself 10 s after the text
// shows. HOSTS lists executables (colon-separated; default the shipped program's
// build/bench/shipped/scrollwick_e2e; others as copies of an earlier one, built against the same
// stand-in address) run in turn, interleaved, for an A/B. Prints figures; asserts nothing.
//   node bench/host-marks.mjs     ROUNDS=8 SETTLE_MS=5000 HOSTS=/tmp/before_e2e:build/bench/shipped/scrollwick_e2e node bench/host-marks.mjs
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { startHost, startXvfb } from '../native/tests/e2e/harness.mjs';
import { LOCALE, loadAverage, median, pageTimes, readTrace, sleep, textOnScreen, watchFrames } from './kit.mjs';
import { mib, programMemory } from './memory.mjs';
import { shippedProgram } from './shipped.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const rounds = Number(process.env.ROUNDS ?? 5);
const settleMs = Number(process.env.SETTLE_MS ?? 10000);
const traceDir = fs.mkdtempSync(path.join(os.tmpdir(), 'swk-marks-'));

async function run(display, watch, executable, traceFile) {
  const host = await startHost({
    display, executable,
    env: { ...LOCALE, SWK_E2E_START_SCRIPT: path.join(here, 'chapter-painted.js'), SWK_TRACE_STARTUP: traceFile },
  });
  try {
    const { shown, first } = await pageTimes(host);
    const onScreen = await textOnScreen(host, watch);
    await host.waitForPage('tray', 30000);
    await sleep(Math.max(0, shown + settleMs - Date.now()));
    const own = programMemory(host.child.pid).processes.find((p) => p.pid === host.child.pid) ??
      programMemory(host.child.pid).processes[0];
    const marks = readTrace(traceFile, host.startedAt);
    marks.set('first script', first - host.startedAt);
    marks.set("text painted (page's own mark)", shown - host.startedAt);
    marks.set('text on screen (frame watcher)', onScreen - host.startedAt);
    return { marks, hostPss: own.pss, hostUss: own.uss };
  } finally {
    await host.stop();
  }
}

const loadBefore = loadAverage();
const shipped = await shippedProgram();
const hosts = process.env.HOSTS ? process.env.HOSTS.split(':') : [shipped.host];
const xvfb = await startXvfb();
const watch = await watchFrames(xvfb.display);
const results = hosts.map(() => []);
try {
  await run(xvfb.display, watch, hosts[0], path.join(traceDir, 'warm.log'));
  for (let i = 0; i < rounds; i++)
    for (const [h, exe] of hosts.entries())
      results[h].push(await run(xvfb.display, watch, exe, path.join(traceDir, `h${h}-r${i}.log`)));
} finally {
  watch.stop();
  xvfb.stop();
  await shipped.stop();
  fs.rmSync(traceDir, { recursive: true, force: true });
}

console.log(`load average before ${loadBefore}, after ${loadAverage()}; ${rounds} interleaved cold starts each`);
const names = [];
for (const runs of results) for (const r of runs) for (const k of r.marks.keys()) if (!names.includes(k)) names.push(k);
const at = (runs, k) => {
  const xs = runs.map((r) => r.marks.get(k)).filter((x) => x !== undefined);
  return xs.length ? Math.round(median(xs)) : NaN;
};
names.sort((a, b) => at(results[0], a) - at(results[0], b));
console.log(['mark'.padEnd(44), ...hosts.map((h, i) => `host ${i}`.padStart(9))].join(''));
for (const k of names) console.log([k.slice(0, 43).padEnd(44), ...results.map((runs) => `${at(runs, k)}`.padStart(9))].join(''));
for (const [i, runs] of results.entries())
  console.log(`host ${i} ${hosts[i]}: host process PSS ${mib(median(runs.map((r) => r.hostPss)))}, USS ${mib(median(runs.map((r) => r.hostUss)))}`);
for (const [i, runs] of results.entries())
  console.log(`host ${i}: text on screen ${at(runs, 'text on screen (frame watcher)')} ms after exec, ` +
    `beside the page's own mark ${at(runs, "text painted (page's own mark)")} ms (medians)`);
