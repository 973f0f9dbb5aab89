#!/usr/bin/env node
// Where the main page's start goes, in the shipped program (bench/shipped.mjs, its embedded and
// compressed files) under Xvfb against its stand-in on loopback, fresh home each start: when the
// page asks for its first and its last start module (the spread shows whether the graph comes in
// one wave), when the last of them is served, when DOMContentLoaded comes (they have run), when the
// registration and the first chapter's requests leave, when their answers have arrived (the
// response's end) and when the page gets to handle them, when the shell and the rows enter the
// document, the frame after the rows (the page's own mark) and, the end of every start, the text on
// screen: the first change the frame watcher (bench/frames.c) sees after the rows entered. Times
// are in ms after the page's navigation started, so that work moved across DOMContentLoaded shows;
// an answer handled long after it arrived waited for the page's thread. Medians of ROUNDS starts
// (default 8). BASELINE=<a copy of an earlier build/bench/shipped/scrollwick_e2e, built against the
// same stand-in address> starts that program in turn with this one, for a before/after read in one
// run, with the median of the rounds' paired differences for the last phases. Prints figures;
// asserts nothing.
//   node bench/start-phases.mjs     ROUNDS=12 WARM=1 DELAY_MS=80 BASELINE=/tmp/before_e2e node bench/start-phases.mjs
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { removeHome, startHost, startXvfb } from '../native/tests/e2e/harness.mjs';
import { LOCALE, loadAverage, median, readTrace, sorted, textOnScreen, until, watchFrames } from './kit.mjs';
import { shippedProgram } from './shipped.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const rounds = Number(process.env.ROUNDS ?? 8);
// WARM=1: each tree's starts share one home, made by a start not counted (registered, stored
// chapter and lists), as at every start after the first. DELAY_MS=<ms>: the stand-in answers every
// request (preflights too) that much later, as a remote service would; on loopback the chain waits
// for the page's thread, over a real network for the answers.
const warm = Boolean(process.env.WARM);
const delayMs = Number(process.env.DELAY_MS ?? 0);
const PHASES = [
  'first module asked', 'last start module asked', 'start modules served', 'modules ran (DOMContentLoaded)',
  'registration sent', 'registration arrived', 'registration answered', 'shell',
  'chapter sent', 'chapter arrived', 'chapter answered', 'rows', 'painted', 'text on screen',
];

async function start(display, watch, executable, home = null) {
  const trace = path.join(os.tmpdir(), `swk-phases-${process.pid}.trace`);
  fs.rmSync(trace, { force: true });
  const host = await startHost({
    ...(home ? { home, keepHome: true } : {}),
    display, executable,
    env: { ...LOCALE, SWK_E2E_START_SCRIPT: path.join(here, 'start-marks.js'), SWK_TRACE_STARTUP: trace },
  });
  try {
    const marks = await until(async () => {
      try {
        const read = await host.evaluate('main', 'return window.__startMarks');
        return read?.some(([, what]) => what === 'painted') ? read : null;
      } catch {
        return null;
      }
    }, 'the first chapter painted');
    const [origin, loaded] = await host.evaluate('main',
      "return [performance.timeOrigin, performance.getEntriesByType('navigation')[0].domContentLoadedEventStart]");
    const shown = await textOnScreen(host, watch, await host.evaluate('main', 'return window.__rowsAt'));
    const responses = await host.evaluate('main', "return performance.getEntriesByType('resource').map((e) => [e.name, e.responseEnd])");
    const arrived = (pattern) => responses.find(([name]) => pattern.test(name))?.[1] ?? NaN;
    // The page scheme's files appear in no resource timing: the host's trace tells when the page
    // asked for each module and when it was served, in the page's clock.
    const scheme = readTrace(trace, origin);
    const modules = (verb) => [...scheme].filter(([what, at]) => what.startsWith(`${verb} /assets/`) && what.endsWith('.js') && at < loaded);
    const asked = modules('request').map(([, at]) => at);
    const times = {
      'first module asked': Math.min(...asked),
      'last start module asked': Math.max(...asked),
      'start modules served': Math.max(...modules('served').map(([, at]) => at)),
      'modules ran (DOMContentLoaded)': loaded,
      'registration arrived': arrived(/\/register$/),
      'chapter arrived': arrived(/\/bible\/\d+\/\d+\?/),
      'text on screen': shown - origin,
    };
    return Object.fromEntries(PHASES.map((what) => [what, times[what] ?? marks.find(([, w]) => w === what)?.[0] ?? NaN]));
  } finally {
    // The web view's processes may still be writing the home as the host exits.
    await host.stop().catch(() => {});
    fs.rmSync(trace, { force: true });
  }
}

const loadBefore = loadAverage();
const shipped = await shippedProgram();
if (delayMs > 0) shipped.standin.setFault({ route: '*', delayMs });
const programs = { ours: shipped.host };
if (process.env.BASELINE) programs.baseline = process.env.BASELINE;
const xvfb = await startXvfb();
const watch = await watchFrames(xvfb.display);
const results = Object.fromEntries(Object.keys(programs).map((name) => [name, []]));
const homes = {};
try {
  await start(xvfb.display, watch, programs.ours); // warms the disk cache and the stand-in; not counted
  for (const [name, program] of Object.entries(warm ? programs : {})) {
    homes[name] = fs.mkdtempSync(path.join(os.tmpdir(), 'swk-phases-home-'));
    await start(xvfb.display, watch, program, homes[name]);
  }
  for (let i = 0; i < rounds; i++)
    for (const [name, program] of Object.entries(programs)) results[name].push(await start(xvfb.display, watch, program, homes[name]));
} finally {
  watch.stop();
  xvfb.stop();
  await shipped.stop();
  for (const home of Object.values(homes)) removeHome(home);
}

console.log(`${rounds} starts each${warm ? ', home kept' : ''}${delayMs ? `, answers ${delayMs} ms late` : ''}, load average before ${loadBefore}, after ${loadAverage()}; ms after the main page's navigation started, median (min–max)`);
for (const what of PHASES) {
  const cells = Object.entries(results).map(([name, runs]) => {
    const xs = sorted(runs.map((r) => r[what]).filter(Number.isFinite));
    return `${name} ${Math.round(median(xs))} (${Math.round(xs[0])}–${Math.round(xs.at(-1))})`;
  });
  console.log(`${what.padEnd(31)} ${cells.join('   ')}`);
}
// Each round's two starts run back to back, so their difference cancels most of the machine's
// drift: the median of those differences is steadier than the difference of the medians.
if (results.baseline) {
  const pairs = [['text on screen'], ['painted'], ['painted', 'modules ran (DOMContentLoaded)'], ['rows', 'modules ran (DOMContentLoaded)'], ['painted', 'rows']];
  for (const [what, from] of pairs) {
    const since = (run) => run[what] - (from ? run[from] : 0);
    const d = sorted(results.ours.map((run, i) => since(run) - since(results.baseline[i])).filter(Number.isFinite));
    if (d.length === 0) continue;
    const at = (q) => Math.round(d[Math.floor(q * (d.length - 1))]);
    console.log(`paired ours − baseline, ${what}${from ? ` after ${from.replace(/ \(.*\)$/, '')}` : ''}: median ${Math.round(median(d))} (quartiles ${at(0.25)} … ${at(0.75)})`);
  }
}

