// Host start-up figures: time from process start to the main page's first script, resident
// memory of the host and its web processes once the pages loaded, and the decompression time of
// the largest embedded file. Prints figures; asserts nothing. TRACE=1 adds the host's start-up
// marks of the median start (where the time goes); ROUNDS sets the number of starts.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { startHost, startXvfb } from '../native/tests/e2e/harness.mjs';
import { loadAverage, readTrace } from './kit.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const build = path.join(root, 'build/native');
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
const xvfb = await startXvfb();
const firstScript = [];
const traces = [];
let memory;
try {
  for (let i = 0; i < rounds; i++) {
    const traceFile = path.join(traceDir, `round-${i}.log`);
    process.env.SWK_TRACE_STARTUP = traceFile;
    const host = await startHost({ display: xvfb.display, executable: path.join(build, 'scrollwick_e2e') });
    try {
      await host.waitForPage('main', 30000);
      // Module scripts run before DOMContentLoaded starts: its time bounds the first page script.
      const at = await host.evaluate(
        'main',
        "const n = performance.getEntriesByType('navigation')[0]; return performance.timeOrigin + n.domContentLoadedEventStart",
      );
      firstScript.push(at - host.startedAt);
      const marks = readTrace(traceFile, host.startedAt);
      marks.set("main page's first script", at - host.startedAt);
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
  xvfb.stop();
  delete process.env.SWK_TRACE_STARTUP;
  fs.rmSync(traceDir, { recursive: true, force: true });
}

console.log(`load average before ${loadBefore}, after ${loadAverage()} (${os.cpus().length} processors): ` +
  'other work on the machine slows every start');
const sorted = [...firstScript].sort((a, b) => a - b);
const median = sorted[Math.floor(sorted.length / 2)];
console.log(`process start -> main page's first script: median ${median.toFixed(0)} ms over ${rounds} starts ` +
  `(min ${sorted[0].toFixed(0)}, max ${sorted.at(-1).toFixed(0)}; target 400 ms)`);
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
