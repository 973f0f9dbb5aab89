#!/usr/bin/env node
/*
 * The code the main page runs on its way to the first chapter: the script bytes executed (of
 * those loaded) by area of the source, and React's commits and component renders, from navigation
 * until the first chapter's rows are in and the page has had a moment to settle. Headless Chromium
 * with the fake host, against the stand-in on loopback, an interface built with source maps.
 *
 * Memory and time to the first chapter follow what the start runs, far more than what it loads:
 * the script engine compiles and keeps what runs, and a hot render path is compiled again by its
 * optimising tiers. A feature that adds to these figures adds to every start. The commits' times
 * it prints are Chromium's, only to order them; no start-up time is measured here.
 *
 *   node bench/start-code.mjs [--settle MS]     (MS after the rows are in; default 1000)
 */
import fs from 'node:fs';
import path from 'node:path';
import { SourceMapConsumer } from 'source-map-js';
import { startStandin } from '../standin/server.mjs';
import { buildLocalInterface } from '../native/tests/e2e/harness.mjs';
import { openWindow, startApp } from '../interface/tests/browser/harness.mjs';

const settleArg = process.argv.indexOf('--settle');
const SETTLE_MS = settleArg > 0 ? Number(process.argv[settleArg + 1]) : 1000;

/** Counts React's commits and the components each one rendered (installed before React loads). */
function countCommits() {
  const seen = new WeakMap();
  const commits = [];
  window.__commits = commits;
  window.__REACT_DEVTOOLS_GLOBAL_HOOK__ = {
    supportsFiber: true,
    renderers: new Map(),
    inject(renderer) {
      this.renderers.set(this.renderers.size + 1, renderer);
      return this.renderers.size;
    },
    onScheduleFiberRoot() {},
    onCommitFiberUnmount() {},
    onPostCommitFiberRoot() {},
    setStrictMode() {},
    checkDCE() {},
    onCommitFiberRoot(_id, root) {
      // A fiber rendered in this commit carries the "performed work" flag and is not the object
      // that was current at the last commit: a subtree React skipped keeps its fibers as they were.
      const index = commits.length;
      let rendered = 0;
      const walk = (first) => {
        for (let fiber = first; fiber; fiber = fiber.sibling) {
          if (typeof fiber.type === 'function' && (fiber.flags & 1) !== 0 && seen.get(fiber) !== index - 1) rendered++;
          seen.set(fiber, index);
          walk(fiber.child);
        }
      };
      walk(root.current.child);
      const rows = document.querySelectorAll('[data-pane="primary"] [data-vx]').length;
      commits.push({ at: performance.now(), rendered, rows });
    },
  };
}

/** Offsets in `code` (UTF-16 units, as the engine counts them) at which each line starts. */
function lineStarts(code) {
  const starts = [0];
  for (let i = 0; i < code.length; i++) if (code.charCodeAt(i) === 10) starts.push(i + 1);
  return starts;
}

/** The area a source belongs to: a package's name, or the interface's folder. */
function areaOf(source) {
  const modules = source.lastIndexOf('node_modules/');
  if (modules >= 0) {
    const parts = source.slice(modules + 'node_modules/'.length).split('/');
    return parts[0].startsWith('@') ? `${parts[0]}/${parts[1]}` : parts[0];
  }
  const at = source.lastIndexOf('interface/');
  if (at < 0) return source;
  const inside = source.slice(at + 'interface/'.length);
  return `interface/${inside.split('/')[0]}`;
}

/** Executed and loaded bytes by area, from a script's coverage and its source map. */
function attribute(script, dir, areas) {
  const file = path.join(dir, 'assets', path.basename(new URL(script.url).pathname));
  if (!fs.existsSync(`${file}.map`)) return;
  const code = fs.readFileSync(file, 'utf8');
  const ran = new Uint8Array(code.length);
  // Block coverage: outer ranges come first, the blocks inside them that did not run after.
  const ranges = script.functions.flatMap((fn) => fn.ranges).sort((a, b) => a.startOffset - b.startOffset || b.endOffset - a.endOffset);
  for (const range of ranges) ran.fill(range.count > 0 ? 1 : 0, range.startOffset, range.endOffset);
  const starts = lineStarts(code);
  const mappings = [];
  new SourceMapConsumer(JSON.parse(fs.readFileSync(`${file}.map`, 'utf8'))).eachMapping((m) => mappings.push(m));
  mappings.forEach((m, i) => {
    const next = mappings[i + 1];
    const from = starts[m.generatedLine - 1] + m.generatedColumn;
    const to = next && next.generatedLine === m.generatedLine ? starts[next.generatedLine - 1] + next.generatedColumn : (starts[m.generatedLine] ?? code.length + 1) - 1;
    const area = m.source ? areaOf(m.source) : '(bundler)';
    const sums = areas.get(area) ?? { executed: 0, loaded: 0 };
    for (let k = from; k < to; k++) sums.executed += ran[k];
    sums.loaded += Math.max(0, to - from);
    areas.set(area, sums);
  });
}

const standin = await startStandin({ port: 0 });
const pages = await buildLocalInterface(standin.url, { sourcemap: true });
const app = await startApp({ root: pages.dir });
try {
  const context = await app.newContext({ viewport: { width: 800, height: 600 } });
  // Coverage starts on the page before it navigates: openWindow makes its page through this.
  let session;
  const newPage = context.newPage.bind(context);
  context.newPage = async () => {
    const page = await newPage();
    session = await context.newCDPSession(page);
    await session.send('Profiler.enable');
    await session.send('Profiler.startPreciseCoverage', { detailed: true, callCount: false });
    return page;
  };
  const page = await openWindow(context, { before: countCommits });
  await page.waitForSelector('[data-pane="primary"] [data-vx]', { timeout: 20000 });
  await page.waitForTimeout(SETTLE_MS);
  const { result } = await session.send('Profiler.takePreciseCoverage');
  const commits = await page.evaluate(() => window.__commits);

  const areas = new Map();
  for (const script of result) if (script.url.includes('/assets/')) attribute(script, pages.dir, areas);
  const rows = [...areas].sort((a, b) => b[1].executed - a[1].executed);
  const total = rows.reduce((sum, [, s]) => ({ executed: sum.executed + s.executed, loaded: sum.loaded + s.loaded }), { executed: 0, loaded: 0 });
  const kb = (bytes) => (bytes / 1024).toFixed(1).padStart(7);
  console.log(`script run by the main page until its first chapter is in and ${SETTLE_MS} ms after (headless Chromium, fake host)`);
  console.log(`  executed ${kb(total.executed).trim()} KB of ${kb(total.loaded).trim()} KB loaded`);
  console.log('  area                              executed KB  loaded KB');
  for (const [area, s] of rows) if (s.executed >= 512) console.log(`  ${area.padEnd(34)}${kb(s.executed)}    ${kb(s.loaded)}`);
  const first = commits.findIndex((c) => c.rows > 0);
  const renders = commits.reduce((sum, c) => sum + c.rendered, 0);
  console.log(`React: ${commits.length} commits, ${renders} component renders; the first chapter's rows came in commit ${first + 1} (${commits[first]?.rendered ?? 0} renders)`);
  console.log('  (commit times: ms after navigation in headless Chromium with the fake host, to order the commits; not a');
  console.log('  start-up figure: bench/startup.mjs times the text on screen in the shipped program)');
  for (const [i, c] of commits.entries()) console.log(`  commit ${String(i + 1).padStart(2)} at ${c.at.toFixed(0).padStart(5)} ms (Chromium only): ${c.rendered} renders`);
} finally {
  await app.close();
  await standin.close();
  pages.remove();
}
