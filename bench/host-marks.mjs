// Where the host's start goes: cold starts of the real host under Xvfb (fresh home, local
// interface against the stand-in), each with its start-up marks (SWK_TRACE_STARTUP), printed as
// the median time after exec of every mark, with the first script, the text painted and the
// memory of the host process itself 10 s after the text shows. HOSTS lists executables
// (colon-separated; default this build's end-to-end host) run in turn, interleaved, for an A/B.
// Prints figures; asserts nothing. ROUNDS (default 5), SETTLE_MS (default 10000).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { startHost, startLocal } from '../native/tests/e2e/harness.mjs';
import { loadAverage, median, pageTimes, readTrace, sleep } from './kit.mjs';
import { mib, programMemory } from './memory.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..');
const hosts = (process.env.HOSTS ?? path.join(root, 'build/native/scrollwick_e2e_pages')).split(':');
const rounds = Number(process.env.ROUNDS ?? 5);
const settleMs = Number(process.env.SETTLE_MS ?? 10000);
const traceDir = fs.mkdtempSync(path.join(os.tmpdir(), 'swk-marks-'));

async function run(display, pages, executable, traceFile) {
  const host = await startHost({
    display, executable,
    env: { SWK_E2E_PAGES: pages, SWK_E2E_START_SCRIPT: path.join(here, 'chapter-painted.js'), SWK_TRACE_STARTUP: traceFile },
  });
  try {
    const { shown, first } = await pageTimes(host);
    await host.waitForPage('tray', 30000);
    await sleep(Math.max(0, shown + settleMs - Date.now()));
    const own = programMemory(host.child.pid).processes.find((p) => p.pid === host.child.pid) ??
      programMemory(host.child.pid).processes[0];
    const marks = readTrace(traceFile, host.startedAt);
    marks.set('first script', first - host.startedAt);
    marks.set('text visible', shown - host.startedAt);
    return { marks, hostPss: own.pss, hostUss: own.uss };
  } finally {
    await host.stop();
  }
}

const loadBefore = loadAverage();
const local = await startLocal();
const { display } = local.xvfb;
const results = hosts.map(() => []);
try {
  await run(display, local.pages.dir, hosts[0], path.join(traceDir, 'warm.log'));
  for (let i = 0; i < rounds; i++)
    for (const [h, exe] of hosts.entries())
      results[h].push(await run(display, local.pages.dir, exe, path.join(traceDir, `h${h}-r${i}.log`)));
} finally {
  await local.stop();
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
