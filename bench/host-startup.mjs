#!/usr/bin/env node
// Host start-up figures of the shipped program (bench/shipped.mjs) under Xvfb against its
// stand-in on loopback, fresh home each start: time from process start to the main page's first
// script, beside the page's own mark of the first chapter painted and the text on screen (the
// first change the frame watcher, bench/frames.c, sees after the rows entered the page; the end of
// every start); resident memory of the host and its web processes once the pages loaded; and the
// decompression time of the largest embedded file (the native build's swk_asset_bench). Prints
// figures; asserts nothing. TRACE=1 adds the host's start-up marks of the median start (where the
// time goes); ROUNDS sets the number of starts; EXECUTABLE=<a copy of an earlier
// build/bench/shipped/scrollwick_e2e, built against the same stand-in address> times that program.
//   node bench/host-startup.mjs     (or bash bench/host-startup.sh)     TRACE=1 ROUNDS=8 node bench/host-startup.mjs
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { startHost, startXvfb } from '../native/tests/e2e/harness.mjs';
import { LOCALE, loadAverage, pageTimes, readTrace, textOnScreen, watchFrames } from './kit.mjs';
import { shippedProgram } from './shipped.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const build = path.resolve(here, '..', process.env.BUILD_DIR ?? 'build', 'native');
const rounds = Number(process.env.ROUNDS ?? 5);

function rssKiB(pid) {
  const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
  return Number(/VmRSS:\s+(\d+)/.exec(status)?.[1] ?? 0);
}

function children(pid) {
  const out = [];
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      if (Number(fields[1]) === pid) out.push(Number(entry));
    } catch {}
  }
  return out;
}

// The host's own start-up marks (SWK_TRACE_STARTUP).
const traceDir = fs.mkdtempSync(path.join(os.tmpdir(), 'swk-trace-'));

const loadBefore = loadAverage();
const shipped = await shippedProgram();
const xvfb = await startXvfb();
const watch = await watchFrames(xvfb.display);
const firstScript = [];
const painted = [];
const onScreen = [];
const traces = [];
let memory;
try {
  for (let i = 0; i < rounds; i++) {
    const traceFile = path.join(traceDir, `round-${i}.log`);
    const host = await startHost({
      display: xvfb.display, executable: process.env.EXECUTABLE ?? shipped.host,
      env: { ...LOCALE, SWK_E2E_START_SCRIPT: path.join(here, 'chapter-painted.js'), SWK_TRACE_STARTUP: traceFile },
    });
    try {
      // Module scripts run before DOMContentLoaded starts: its time bounds the first page script.
      const { shown, first: at } = await pageTimes(host);
      const text = await textOnScreen(host, watch);
      firstScript.push(at - host.startedAt);
      painted.push(shown - host.startedAt);
      onScreen.push(text - host.startedAt);
      const marks = readTrace(traceFile, host.startedAt);
      marks.set("main page's first script", at - host.startedAt);
      marks.set("text painted (page's own mark)", shown - host.startedAt);
      marks.set('text on screen (frame watcher)', text - host.startedAt);
      traces.push(marks);
      if (i === rounds - 1) {
        await host.waitForPage('tray', 30000);
        await new Promise((r) => setTimeout(r, 500));
        const kids = children(host.child.pid).map((pid) => ({
          pid,
          name: fs.readFileSync(`/proc/${pid}/comm`, 'utf8').trim(),
          kib: rssKiB(pid),
        }));
        memory = { host: rssKiB(host.child.pid), kids };
      }
    } finally {
      await host.stop();
    }
  }
} finally {
  watch.stop();
  xvfb.stop();
  await shipped.stop();
  fs.rmSync(traceDir, { recursive: true, force: true });
}

console.log(`load average before ${loadBefore}, after ${loadAverage()} (${os.cpus().length} processors): ` +
  'other work on the machine slows every start');
const spread = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return `median ${s[Math.floor(s.length / 2)].toFixed(0)} ms (min ${s[0].toFixed(0)}, max ${s.at(-1).toFixed(0)})`;
};
console.log(`process start -> text on screen: ${spread(onScreen)} over ${rounds} starts`);
console.log(`  beside it: the page's own mark of the text painted ${spread(painted)}; ` +
  `the main page's first script ${spread(firstScript)} (target 400 ms)`);
if (process.env.TRACE) {
  // The marks of the start whose first script came at the median, in time order.
  const order = firstScript.map((v, i) => [v, i]).sort((a, b) => a[0] - b[0]);
  const mid = traces[order[Math.floor(order.length / 2)][1]];
  console.log('start-up marks (SWK_TRACE_STARTUP) of the median start, ms after process start:');
  for (const [name, at] of [...mid].sort((a, b) => a[1] - b[1])) console.log(`  ${at.toFixed(0).padStart(6)}  ${name}`);
}
const mib = (k) => (k / 1024).toFixed(1);
let total = memory.host;
console.log(`resident memory after load: host ${mib(memory.host)} MiB`);
for (const k of memory.kids) {
  total += k.kib;
  console.log(`  ${k.name} (${k.pid}) ${mib(k.kib)} MiB`);
}
console.log(`  total ${mib(total)} MiB (windows "main" and "tray")`);
process.stdout.write(execFileSync(path.join(build, 'swk_asset_bench'), { encoding: 'utf8' }));
console.log('target: largest embedded file decompressed within 10 ms');
