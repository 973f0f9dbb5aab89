// Where the main page's start goes, in the real host under Xvfb against the stand-in on loopback,
// fresh home each start: when the page's DOMContentLoaded comes (its scripts have run), when the
// registration and the first chapter's requests leave, when their answers have arrived (the
// response's end) and when the page gets to handle them, when the shell and the rows enter the
// document and the frame after the rows. Times are in ms after the page's navigation started, so
// that work moved across DOMContentLoaded shows; an answer handled long after it arrived waited
// for the page's thread. Medians of ROUNDS starts (default 8). BASELINE=<another checkout> starts
// that tree's interface in turn with this one (same host build), for a before/after read in one
// run. Prints figures; asserts nothing.
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { startStandin } from '../standin/server.mjs';
import { buildLocalInterface, startHost, startXvfb } from '../native/tests/e2e/harness.mjs';
import { loadAverage, median, sorted, treeInterface, until } from './kit.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const executable = path.join(here, '..', process.env.BUILD_DIR ?? 'build', 'native', 'scrollwick_e2e_pages');
const rounds = Number(process.env.ROUNDS ?? 8);
const PHASES = [
  'DOMContentLoaded', 'registration sent', 'registration arrived', 'registration answered', 'shell',
  'chapter sent', 'chapter arrived', 'chapter answered', 'rows', 'painted',
];

async function start(display, pages) {
  const host = await startHost({ display, executable, env: { SWK_E2E_PAGES: pages, SWK_E2E_START_SCRIPT: path.join(here, 'start-marks.js') } });
  try {
    const marks = await until(async () => {
      try {
        const read = await host.evaluate('main', 'return window.__startMarks');
        return read?.some(([, what]) => what === 'painted') ? read : null;
      } catch {
        return null;
      }
    }, 'the first chapter painted');
    const loaded = await host.evaluate('main', "return performance.getEntriesByType('navigation')[0].domContentLoadedEventStart");
    const responses = await host.evaluate('main', "return performance.getEntriesByType('resource').map((e) => [e.name, e.responseEnd])");
    const arrived = (pattern) => responses.find(([name]) => pattern.test(name))?.[1] ?? NaN;
    const times = {
      DOMContentLoaded: loaded,
      'registration arrived': arrived(/\/register$/),
      'chapter arrived': arrived(/\/bible\/\d+\/\d+\?/),
    };
    return Object.fromEntries(PHASES.map((what) => [what, times[what] ?? marks.find(([, w]) => w === what)?.[0] ?? NaN]));
  } finally {
    // The web view's processes may still be writing the home as the host exits.
    await host.stop().catch(() => {});
  }
}

const standin = await startStandin({ port: 0 });
const trees = { ours: await buildLocalInterface(standin.url) };
if (process.env.BASELINE) trees.baseline = await treeInterface(process.env.BASELINE, standin.url);
const xvfb = await startXvfb();
const results = Object.fromEntries(Object.keys(trees).map((name) => [name, []]));
try {
  await start(xvfb.display, trees.ours.dir); // warms the disk cache and the stand-in; not counted
  for (let i = 0; i < rounds; i++) for (const [name, tree] of Object.entries(trees)) results[name].push(await start(xvfb.display, tree.dir));
} finally {
  xvfb.stop();
  await standin.close();
  for (const tree of Object.values(trees)) tree.remove();
}

console.log(`${rounds} starts each, load average ${loadAverage()}; ms after the main page's navigation started, median (min–max)`);
for (const what of PHASES) {
  const cells = Object.entries(results).map(([name, runs]) => {
    const xs = sorted(runs.map((r) => r[what]).filter(Number.isFinite));
    return `${name} ${Math.round(median(xs))} (${Math.round(xs[0])}–${Math.round(xs.at(-1))})`;
  });
  console.log(`${what.padEnd(22)} ${cells.join('   ')}`);
}
