// Reader figures on screen: the shipped program (bench/shipped.mjs) and the floor (bench/floor.c),
// each on an Xvfb of its own with the frame watcher (bench/frames.c), both windows 1024x720 in
// the same locale, turns interleaved. Every figure runs from the key press as the X server delivers
// it to the first screen change that shows the new text:
//   next chapter: the Right key on Genesis n (shown for PAUSE ms, default 500, as a quick reader
//     pages) until the rows of Genesis n+1 are on screen; the floor's Right key until its text changed;
//   Psalm 119 uncached: in a program just started (nothing of Psalm 119 held), from Psalm 1 the
//     change of chapter, called in the page, until its rows are on screen; the floor's Right key from
//     Psalm 1 to Psalm 119 (the floor holds it in its page); then again in the same program (held).
// Our figure is the first change after the rows entered the page; beside it the page's own mark
// (key to the frame after the rows) and the first change of any kind after the key. Targets: next
// chapter within 20 ms of the floor's, Psalm 119 uncached within 60 ms of the floor's turn.
// Prints figures; asserts nothing. ROUNDS (default 10 turns; half as many Psalm starts, at least 3).
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { EXPOSE_SERVICES_SCRIPT, startHost, startXvfb } from '../native/tests/e2e/harness.mjs';
import { LOCALE, freshEnv, loadAverage, median, sleep, sorted, until, watchFrames } from './kit.mjs';
import { floorPages, startFloor } from './floor.mjs';
import { shippedProgram } from './shipped.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const rounds = Number(process.env.ROUNDS ?? 10);
const psalmRounds = Math.max(3, Math.round(rounds / 2));
const pause = Number(process.env.PAUSE ?? 500);
const SIZE = ['1024', '720'];

// In our pages: the wall-clock time the rows of a chapter entered the primary pane, and the key's.
const MARKS = `
window.__rowsIn = (chapter) => new Promise((done) => {
  const seen = () => {
    const first = document.querySelector('[data-pane="primary"] [data-vx]');
    const vx = first?.getAttribute('data-vx');
    return !!vx && Number(vx.slice(0, 2)) + ':' + Number(vx.slice(2, 5)) === chapter;
  };
  if (seen()) return done(Date.now());
  const observer = new MutationObserver(() => {
    if (!seen()) return;
    observer.disconnect();
    done(Date.now());
  });
  observer.observe(document.body, { childList: true, subtree: true, attributes: true });
});
addEventListener('keydown', () => (window.__keyAt = performance.now()), true);
`;

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'swk-bench-reader-'));
const startScript = path.join(scratch, 'start.js');
fs.writeFileSync(startScript, [EXPOSE_SERVICES_SCRIPT, path.join(here, 'chapter-painted.js')]
  .map((f) => fs.readFileSync(f, 'utf8')).join('\n') + MARKS);

const x = (display) => (args) => execFileSync('xdotool', args, { env: { ...process.env, DISPLAY: display }, encoding: 'utf8' }).trim();

/** Sizes and focuses the program's first visible window; answers a Right key press by XTEST. */
function focus(display, pid) {
  const xdo = x(display);
  const xid = xdo(['search', '--sync', '--onlyvisible', '--pid', String(pid)]).split('\n')[0];
  xdo(['windowsize', '--sync', xid, ...SIZE]);
  xdo(['windowfocus', '--sync', xid]);
  return () => xdo(['key', 'Right']);
}

/** Our program, started on `side`'s display and showing `chapter` ("book:chapter"), focused. */
async function startOurs(side, shipped, chapter = '1:1') {
  const host = await startHost({ display: side.xvfb.display, executable: shipped.host, env: { ...LOCALE, SWK_E2E_START_SCRIPT: startScript } });
  try {
    await host.waitForPage('main', 30000);
    await until(() => host.evaluate('main', 'return window.__textVisibleAt ?? null'), 'the first chapter');
    const [book, number] = chapter.split(':').map(Number);
    if (chapter !== '1:1') await host.evaluate('main', `await __service('bible').changeLocation(${book}, ${number}, 'primary'); return true`);
    await host.evaluate('main', `await window.__paintedChapter('${chapter}'); return true`);
    side.key = focus(side.xvfb.display, host.child.pid);
    return host;
  } catch (error) {
    await host.stop();
    throw error;
  }
}

/** One turn of ours to `chapter` made by `act` (a key, or a call in the page). */
async function turn(side, host, chapter, act) {
  await host.evaluate('main', `window.__keyAt = null; window.__turn = { chapter: '${chapter}' };
    window.__rowsIn('${chapter}').then((at) => (window.__turn.rows = at));
    window.__paintedChapter('${chapter}').then((at) => (window.__turn.painted = at)); return true`);
  const before = Date.now();
  const started = await act();
  const input = typeof started === 'number' ? started : (await side.watch.input(before)).at;
  const marks = await until(() => host.evaluate('main', `const t = window.__turn;
    const from = window.__keyAt ?? t.calledAt;
    return t.rows && t.painted ? { rows: t.rows, mark: t.painted - from, rowsIn: t.rows - performance.timeOrigin - from } : null`), chapter);
  // The text is thousands of pixels; a header's word changing meanwhile is not it.
  const screen = await side.watch.first(marks.rows, (c) => c.pixels >= 2000);
  const any = await side.watch.first(input);
  return { screen: screen.at - input, mark: marks.mark, rowsIn: marks.rowsIn, any: any.at - input, pixels: screen.pixels };
}

/** The floor's Right key until its text changed on screen. */
async function floorTurn(side) {
  const before = Date.now();
  side.key();
  const input = await side.watch.input(before);
  const change = await side.watch.first(input.at);
  await sleep(pause);
  return { screen: change.at - input.at, pixels: change.pixels };
}

const loadBefore = loadAverage();
const shipped = await shippedProgram();
const ours = { name: 'ours', turns: [], psalm: [], again: [] };
const floor = { name: 'floor', turns: [], psalm: [] };
const pages = await floorPages([1, 1], [
  ...Array.from({ length: rounds }, (_, i) => [1, i + 2]),
  ...Array.from({ length: psalmRounds }, () => [[19, 1], [19, 119]]).flat(),
]);
const stops = [];
try {
  for (const side of [ours, floor]) {
    side.xvfb = await startXvfb();
    stops.push(() => side.xvfb.stop());
    side.watch = await watchFrames(side.xvfb.display);
    stops.push(() => side.watch.stop());
  }
  const { env, home } = freshEnv(floor.xvfb.display);
  const floorProgram = startFloor(pages, { ...env, ...LOCALE });
  stops.push(async () => {
    await floorProgram.stop();
    fs.rmSync(home, { recursive: true, force: true });
  });
  await until(() => /^main painted/m.test(floorProgram.lines()), 'the floor page');
  floor.key = focus(floor.xvfb.display, floorProgram.child.pid);

  let host = await startOurs(ours, shipped);
  stops.push(() => host.stop());
  await sleep(pause);
  for (let i = 0; i < rounds; i++) {
    for (const side of i % 2 ? [floor, ours] : [ours, floor]) {
      if (side === floor) floor.turns.push(await floorTurn(floor));
      else {
        ours.turns.push(await turn(ours, host, `1:${i + 2}`, () => ours.key()));
        await sleep(pause);
      }
    }
  }
  await host.stop();

  const psalm = () => host.evaluate('main', `window.__turn.calledAt = performance.now();
    __service('bible').changeLocation(19, 119, 'primary'); return Date.now()`);
  for (let i = 0; i < psalmRounds; i++) {
    host = await startOurs(ours, shipped, '19:1');
    await sleep(pause);
    ours.psalm.push(await turn(ours, host, '19:119', psalm));
    await host.evaluate('main', `await __service('bible').changeLocation(19, 1, 'primary'); await window.__paintedChapter('19:1'); return true`);
    await sleep(pause);
    ours.again.push(await turn(ours, host, '19:119', psalm));
    await host.stop();
    await floorTurn(floor); // to Psalm 1
    floor.psalm.push(await floorTurn(floor));
  }

  const ms = (v) => `${v.toFixed(1)} ms`;
  const spread = (xs) => `${ms(median(xs))} (${ms(sorted(xs)[0])}–${ms(sorted(xs).at(-1))})`;
  const of = (list, field) => list.map((t) => t[field]);
  console.log(`load average before ${loadBefore}, after ${loadAverage()} (${os.cpus().length} processors); medians (min–max), ms after the key as the X server delivered it`);
  const line = (what, list, floorList, target) => {
    const gap = median(of(list, 'screen')) - median(of(floorList, 'screen'));
    console.log(`${what}: ours on screen ${spread(of(list, 'screen'))}, floor ${spread(of(floorList, 'screen'))}; ` +
      `ours − floor ${ms(gap)}, ${(median(of(list, 'screen')) / median(of(floorList, 'screen'))).toFixed(2)}× (target within ${target} ms)`);
    console.log(`  ours' own mark (the page's key or call to the frame after the rows) ${spread(of(list, 'mark'))}, of which to the rows in the page ${spread(of(list, 'rowsIn'))}; first change of any kind ${spread(of(list, 'any'))}`);
  };
  line(`next chapter (${rounds} turns)`, ours.turns, floor.turns, 20);
  line(`Psalm 119 uncached (${psalmRounds} fresh starts; ours from the call in the page)`, ours.psalm, floor.psalm, 60);
  console.log(`Psalm 119 again in the same program (held): on screen ${spread(of(ours.again, 'screen'))}, own mark ${spread(of(ours.again, 'mark'))}`);
} finally {
  for (const stop of stops.reverse()) await stop();
  pages.remove();
  await shipped.stop();
  fs.rmSync(scratch, { recursive: true, force: true });
}
