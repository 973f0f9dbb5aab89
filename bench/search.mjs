#!/usr/bin/env node
/*
 * Search figures over the whole English text on the stand-in, on loopback (prints figures; asserts
 * nothing), for a common phrase and a rare word:
 *   - the stand-in's answer alone, as a client on loopback sees it (target < 10 ms);
 *   - the shipped program (bench/shipped.mjs) under Xvfb and openbox, the header's search panel on
 *     the Bible screen: from the Enter key at the X server (typed with xdotool, seen through
 *     XInput2 by the frame watcher, bench/frames.c) to the first screen change after the result
 *     rows entered the page. The panel holds its placeholder rows for its minimum display time
 *     (2 s), so two figures are printed:
 *       the path's own (target < 50 ms): the same key, panel and program, with the bench's start
 *         script letting that one 2 s hold end at once (nothing else of the page is changed);
 *       the held figure, as the user meets it.
 *     Beside each, the page's own mark (its keydown to the frame after the rows) and when the
 *     search's answer reached the page. The first search of a start loads the panel's code and
 *     is printed on its own;
 *   - the same phrase searched with diatheke over the same text module, and the ratio (when
 *     diatheke is installed; the output says when it is not).
 *   node bench/search.mjs            ROUNDS=20 HELD=5 node bench/search.mjs
 */
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';

import { clickSettled, startHost, startWindowManager, startXvfb } from '../native/tests/e2e/harness.mjs';
import { loadText } from '../standin/text.mjs';
import { translationFor } from '../standin/catalogue.mjs';
import { bibleIndex } from '../standin/search.mjs';
import { LOCALE, loadAverage, median, sleep, until, watchFrames } from './kit.mjs';
import { shippedProgram } from './shipped.mjs';

const rounds = Number(process.env.ROUNDS ?? 15);
const held = Number(process.env.HELD ?? 3);
const TERMS = [
  ['common phrase', '"living water"'],
  ['rare word', 'Melchizedek'],
];
const HOLD_MS = 2000;
const fmt = (ms) => `${ms.toFixed(1)} ms`;
const query = (term) =>
  new URLSearchParams([
    ...['bible', 'reference', 'note', 'library'].map((f) => ['facets[]', f]),
    ['keywords', term], ['max', '10'], ['order', 'relevance'], ['sort', 'desc'],
    ['include[]', 'meta'], ['include[]', 'links'], ['expand[]', 'verse.reference'],
  ]).toString();

let agent = new http.Agent({ keepAlive: true });
function get(url) {
  return new Promise((resolve, reject) => {
    http.get(url, { agent, headers: { 'X-Translation': 'eng' } }, (res) => {
      res.resume();
      res.on('end', resolve);
    }).on('error', reject);
  });
}

// At document start of the main page. `__searchBench.arm(cut)` readies one round: the wall-clock
// times of the Enter keydown, of the search's answer reaching the page, of the frame that first
// holds new result rows without the placeholder (before its paint) and of the frame after it.
// With `cut`, the next 2 s timer the page sets (the panel's hold, set as the search leaves) fires
// at once.
const WATCH = `(() => {
  if (location.pathname.endsWith('tray.html')) return;
  const bench = (window.__searchBench = { cut: false });
  const setTimer = window.setTimeout;
  window.setTimeout = function (fn, ms, ...rest) {
    if (bench.cut && ms === ${HOLD_MS}) {
      bench.cut = false;
      ms = 0;
    }
    return setTimer.call(this, fn, ms, ...rest);
  };
  const fetch = window.fetch;
  window.fetch = function (input) {
    const answer = fetch.apply(this, arguments);
    if (/\\/search\\?/.test(String(input && input.url ? input.url : input))) answer.then(() => (bench.answered ??= Date.now()), () => {});
    return answer;
  };
  document.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' && bench.armed) bench.key ??= Date.now();
  }, true);
  bench.arm = (cut) => {
    Object.assign(bench, { cut, armed: true, key: null, answered: null, rowsIn: null, painted: null });
    // The last search's rows, if still there, are not this one's.
    const old = new Set(document.querySelectorAll('[data-search-row]'));
    const check = () => {
      const row = document.querySelector('[data-search-row]');
      if (row && !old.has(row) && !document.querySelector('[data-search-skeleton]')) {
        bench.rowsIn = Date.now();
        bench.armed = false;
        setTimer(() => (bench.painted = Date.now()));
      } else requestAnimationFrame(check);
    };
    requestAnimationFrame(check);
  };
})();`;

const loadBefore = loadAverage();
const shipped = await shippedProgram();
const { standin } = shipped;
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'swk-bench-search-'));
const script = path.join(scratch, 'start.js');
fs.writeFileSync(script, WATCH);
let xvfb, wm, watch, host;
try {
  const built = performance.now();
  bibleIndex(await loadText('eng'));
  console.log(`index of the English text built in ${fmt(performance.now() - built)} (once per stand-in)`);

  for (const [name, term] of TERMS) {
    const url = `${standin.url}/search?${query(term)}`;
    for (let i = 0; i < 20; i++) await get(url);
    const times = [];
    for (let i = 0; i < rounds * 4; i++) {
      const t = performance.now();
      await get(url);
      times.push(performance.now() - t);
    }
    console.log(`stand-in answer, ${name} ${term}: median ${fmt(median(times))}, worst ${fmt(Math.max(...times))} (target < 10 ms)`);
  }

  const module = translationFor('eng').module;
  const t = performance.now();
  const run = spawnSync('diatheke', ['-b', module, '-s', 'phrase', '-k', 'living water'], { encoding: 'utf8' });
  const diatheke = performance.now() - t;
  if (run.status === 0) {
    // A fresh connection: the kept one may have timed out while diatheke ran.
    agent.destroy();
    agent = new http.Agent({ keepAlive: true });
    await get(`${standin.url}/search?${query('"living water"')}`);
    const ours = [];
    for (let i = 0; i < rounds; i++) {
      const s = performance.now();
      await get(`${standin.url}/search?${query('"living water"')}`);
      ours.push(performance.now() - s);
    }
    console.log(`diatheke phrase search "living water" over ${module}: ${fmt(diatheke)}; stand-in ${fmt(median(ours))}: ${Math.round(diatheke / median(ours))} times faster`);
  } else if (run.error?.code === 'ENOENT') {
    console.log('diatheke is not installed on this machine: no comparison (the diatheke package gives it)');
  } else {
    console.log(`diatheke did not run (${run.error?.message ?? run.stderr.trim()}): no comparison`);
  }

  xvfb = await startXvfb();
  wm = await startWindowManager(xvfb.display);
  watch = await watchFrames(xvfb.display);
  host = await startHost({ display: xvfb.display, executable: shipped.host, env: { ...LOCALE, SWK_E2E_START_SCRIPT: script } });
  await host.waitForPage('main');
  await until(() => host.evaluate('main', `return !!document.querySelector('[data-pane="primary"] [data-vx]')`), 'the first chapter');
  await sleep(1000);
  const env = { ...process.env, DISPLAY: xvfb.display };
  const xdotool = (...args) => execFileSync('xdotool', args, { env });

  /** One search through the header's field as a user types it: {screen, mark, answered} in ms after the key. */
  const search = async (term, cut) => {
    if (!(await host.evaluate('main', `return !!document.querySelector('#search input[type="search"]')`))) {
      await clickSettled(host, xvfb.display, 'main', '#search button');
    }
    await clickSettled(host, xvfb.display, 'main', '#search input[type="search"]');
    xdotool('key', 'ctrl+a');
    xdotool('type', '--delay', '20', term);
    await sleep(300);
    await host.evaluate('main', `window.__searchBench.arm(${cut}); return true`);
    const from = Date.now();
    xdotool('key', 'Return');
    const key = (await watch.input(from)).at;
    const page = await until(() => host.evaluate('main', 'const b = window.__searchBench; return b.painted ? JSON.parse(JSON.stringify(b)) : null'), 'the result rows', 15000);
    // The rows are thousands of pixels; the field's caret or a button's state meanwhile is not them.
    const shown = await watch.first(page.rowsIn, (c) => c.pixels >= 2000);
    // Out of the way of the next round's click, and its changes settled. The pointer leaves too:
    // xdotool's move to where the pointer already is waits for a motion that never comes.
    await host.evaluate('main', `document.activeElement?.blur(); return true`);
    xdotool('mousemove', '5', '5');
    await sleep(400);
    return { screen: shown.at - key, mark: page.painted - page.key, answered: page.answered - page.key };
  };

  const spread = (xs) => `median ${Math.round(median(xs))} ms (${Math.round(Math.min(...xs))}–${Math.round(Math.max(...xs))})`;
  const line = (what, runs) =>
    console.log(`${what}: on screen ${spread(runs.map((r) => r.screen))}; page's own mark ${spread(runs.map((r) => r.mark))}; answer in the page ${spread(runs.map((r) => r.answered))}`);

  const first = await search(TERMS[0][1], true);
  line('first search of the start (loads the panel), hold cut', [first]);
  const cutRuns = Object.fromEntries(TERMS.map(([name]) => [name, []]));
  for (let i = 0; i < rounds; i++) for (const [name, term] of TERMS) cutRuns[name].push(await search(term, true));
  const heldRuns = [];
  for (let i = 0; i < held; i++) heldRuns.push(await search(TERMS[i % 2][1], false));
  console.log(`load average before ${loadBefore}, after ${loadAverage()}; Enter at the X server to the rows' first frame on screen, ${rounds} searches per term`);
  for (const [name, term] of TERMS) line(`header panel, path's own (hold cut), ${name} ${term} (target < 50 ms)`, cutRuns[name]);
  line(`header panel as shown, held to its ${HOLD_MS} ms minimum (${held} searches, both terms)`, heldRuns);
} finally {
  agent.destroy();
  await host?.stop();
  watch?.stop();
  wm?.stop();
  xvfb?.stop();
  await shipped.stop();
  fs.rmSync(scratch, { recursive: true, force: true });
}
