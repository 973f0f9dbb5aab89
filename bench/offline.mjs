#!/usr/bin/env node
/*
 * Offline Bible figures in the shipped program (bench/shipped.mjs) under Xvfb and openbox, against
 * the stand-in on loopback (prints figures; asserts nothing). Each round removes the English
 * download first, so every download is a whole one: request, archive streamed to disk, install
 * command, reopening.
 * - Download + install of English, the path's own figure: the translation sheet open on English,
 *   the Bible model's download called in the page; from that call to the first screen change of the
 *   sheet's row after the model holds the translation as downloaded (the row's remove button and
 *   downloaded dot). Target: under 300 ms. Beside it the model's own end (the page's mark) and, by
 *   the host's marks, where the time goes.
 * - Download + install through the sheet's button, held: a real click on the download button (the
 *   X server's press, bench/frames.c) to the screen change that ends the spinner. The sheet holds
 *   its spinner for at least 2000 ms however fast the download is, so this figure is the hold, not
 *   the path; it is printed beside the path's own.
 * - One chapter read from the installed database in the model (no screen: these are the model's
 *   request to its rows), with the service unreachable (the failed online attempt included) and
 *   with the web view reporting offline. Target: under 10 ms.
 *   node bench/offline.mjs            ROUNDS=8 READS=50 node bench/offline.mjs
 */
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { ensureArchive } from '../standin/offline-db.mjs';
import { EXPOSE_SERVICES_SCRIPT, clickSettled, startHost, startWindowManager, startXvfb } from '../native/tests/e2e/harness.mjs';
import { LOCALE, loadAverage, median, sorted, until, watchFrames } from './kit.mjs';
import { shippedProgram } from './shipped.mjs';

const rounds = Number(process.env.ROUNDS ?? 5);
const reads = Number(process.env.READS ?? 30);

const ms = (x) => `${Math.round(x)} ms`;
const summary = (xs) => `median ${ms(median(xs))} (min ${ms(sorted(xs)[0])}, max ${ms(sorted(xs).at(-1))}) over ${xs.length}`;

/** The host's marks of one download (wall clock), from the trace written since `offset`. */
function hostMarks(trace, offset) {
  const marks = [];
  for (const line of fs.readFileSync(trace, 'utf8').slice(offset).split('\n')) {
    const m = /^swk-trace (\S+) (?:call|answered) main (plugin:fs\|open|plugin:fs\|write|plugin:resources\|close|process_offline_bible)$/.exec(line);
    if (m) marks.push([line.includes(' answered ') ? 'answered' : 'call', m[2], Number(m[1])]);
  }
  return marks;
}

// In the page: the English row's box on the screen's page coordinates, and a mark when the row's
// spinner goes (the sheet's hold ends).
const ROW = `document.querySelector('[data-sheet="sheet-translation"] li[id="eng"]')`;
const WATCH_SPINNER = `
  window.__spinnerGone = null;
  const row = ${ROW};
  const seen = new MutationObserver(() => {
    if (window.__spinnerSeen && !row.querySelector('[data-cell="busy"]')) { window.__spinnerGone = Date.now(); seen.disconnect(); }
    if (row.querySelector('[data-cell="busy"]')) window.__spinnerSeen = true;
  });
  window.__spinnerSeen = false;
  seen.observe(row, { subtree: true, childList: true, attributes: true });`;

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'swk-bench-offline-'));
const trace = path.join(scratch, 'host.trace');
const loadBefore = loadAverage();
const shipped = await shippedProgram();
// The service builds its archive once per text; that is the service's work, not the client's.
const archive = await ensureArchive('eng');
const xvfb = await startXvfb();
const wm = await startWindowManager(xvfb.display);
// The row's dot and button are small: a few dozen pixels.
const watch = await watchFrames(xvfb.display, 20);
const host = await startHost({
  display: xvfb.display, executable: shipped.host,
  env: { ...LOCALE, SWK_E2E_START_SCRIPT: EXPOSE_SERVICES_SCRIPT, SWK_TRACE_STARTUP: trace },
});
try {
  await host.waitForPage('main', 30000);
  // Registered and loaded first, so the figures hold neither the registration nor the book list.
  await until(
    () => host.evaluate('main', `const b = __service('bible'); await b.load(); await b.primary().getBooks();
                                 return !!__service('user').credentials() && !!document.querySelector('[data-vx]')`),
    'the registration, the book list and the first chapter',
  );
  await host.evaluate('main', `__service('stage').pushSheet('sheet-translation'); return true`);
  await until(() => host.evaluate('main', `return !!${ROW}`), 'the translation sheet');
  await new Promise((r) => setTimeout(r, 1000));

  const own = { screen: [], mark: [], phases: [] };
  const held = { screen: [], mark: [] };
  const removeFirst = async () => {
    await host.evaluate('main', `await __service('bible').primary().removeDownload(); return true`);
    await until(() => host.evaluate('main', `return !${ROW}.hasAttribute('data-downloaded')`), 'the removal shown');
    await new Promise((r) => setTimeout(r, 500));
  };
  for (let i = 0; i < rounds; i++) {
    // The path's own: the model's download, the sheet showing its outcome.
    await removeFirst();
    const offset = fs.existsSync(trace) ? fs.statSync(trace).size : 0;
    const { started, done, box } = await host.evaluate('main', `
      const bible = __service('bible').primary();
      const started = Date.now();
      await bible.download();
      if (!bible.isDownloaded) throw new Error('not installed');
      const done = Date.now();
      const r = ${ROW}.getBoundingClientRect();
      return { started, done, box: { top: r.top, bottom: r.bottom } }`);
    const bar = await host.automation('main', { op: 'menubar' });
    const top = bar.y + bar.height + box.top;
    const bottom = bar.y + bar.height + box.bottom;
    // The first change inside the row's band once the model holds the download.
    const change = await watch.first(done, (c) => c.box[1] < bottom && c.box[1] + c.box[3] > top);
    own.screen.push(change.at - started);
    own.mark.push(done - started);
    const marks = hostMarks(trace, offset);
    const at = (kind, command) => marks.find(([k, c]) => k === kind && c === command)?.[2] - started;
    own.phases.push({
      opened: at('answered', 'plugin:fs|open'),
      firstWrite: at('call', 'plugin:fs|write'),
      written: at('call', 'plugin:resources|close'),
      install: at('answered', 'process_offline_bible') - at('call', 'process_offline_bible'),
      after: done - started - at('answered', 'process_offline_bible'),
      writes: marks.filter(([k, c]) => k === 'call' && c === 'plugin:fs|write').length,
    });

    // Through the sheet's button, with its hold.
    await removeFirst();
    await host.evaluate('main', `${WATCH_SPINNER}; return true`);
    const from = Date.now();
    await clickSettled(host, xvfb.display, 'main', `${'[data-sheet="sheet-translation"] li[id="eng"] button[aria-label="Download"]'}`);
    const press = await watch.input(from, 'button');
    const gone = await until(() => host.evaluate('main', 'return window.__spinnerGone'), 'the spinner to end', 30000);
    const end = await watch.first(gone);
    held.screen.push(end.at - press.at);
    held.mark.push(gone - press.at);
  }
  console.log(`load average before ${loadBefore}, after ${loadAverage()}`);
  const phase = (field) => ms(median(own.phases.map((p) => p[field])));
  console.log(`download + install of English (${(archive.size / 1048576).toFixed(1)} MiB archive), the path's own, call to the row on screen: ${summary(own.screen)}; target 300 ms`);
  console.log(`  the model's own end: ${summary(own.mark)}`);
  console.log(`  where it goes (medians, from the call): file open at ${phase('opened')}, first write at ${phase('firstWrite')}, body written by ${phase('written')} in ${median(own.phases.map((p) => p.writes))} writes, install ${phase('install')}, reopening after it ${phase('after')}`);
  console.log(`download + install through the sheet's button, click to the spinner's end on screen (held to at least 2000 ms): ${summary(held.screen)}`);
  console.log(`  the page's mark of the spinner's end: ${summary(held.mark)}`);

  // Chapters across the canon, none read before in this page.
  const chapters = Array.from({ length: reads }, (_, i) => [1 + ((i * 7) % 66), 1]);
  // Silently moved, the reader does not follow: the figure is the request to the rows in the
  // model. Moved as the reader's paging does, the reader renders the move meanwhile on the same
  // thread, and the answer waits for that render.
  const readAll = (list, silent = true) =>
    host.evaluate(
      'main',
      `const bible = __service('bible').primary();
       const times = [];
       for (const [book, chapter] of ${JSON.stringify(list)}) {
         bible.book(book, ${silent});
         bible.chapter(chapter, ${silent});
         const started = performance.now();
         const reply = await bible.verses();
         times.push(performance.now() - started);
         if (!reply.data.length || reply.links) throw new Error('not read from the database');
       }
       return times`,
    );
  await host.evaluate('main', `__service('stage').popSheet(); return true`);
  await shipped.stop();
  const unreachable = await readAll(chapters);
  console.log(`chapter read in the model, service unreachable (online attempt fails, then the database): first ${ms(unreachable[0])}, ${summary(unreachable.slice(1))}; target 10 ms`);
  // The web view reports offline: the executor goes to the database at once.
  await host.evaluate('main', `Object.defineProperty(Navigator.prototype, 'onLine', { configurable: true, get: () => false }); return true`);
  const offline = await readAll(chapters);
  console.log(`chapter read in the model, web view offline (the database alone): ${summary(offline)}; target 10 ms`);
  // The second chapter of each book, skipping the books that have only one.
  const single = new Set([31, 57, 63, 64, 65]);
  const following = await readAll(chapters.filter(([b]) => !single.has(b)).map(([b]) => [b, 2]), false);
  console.log(`chapter read, web view offline, the reader following each move: ${summary(following)} (its render included)`);
  console.log(`load average at the end ${loadAverage()}`);
} finally {
  await host.stop();
  watch.stop();
  wm.stop();
  xvfb.stop();
  await shipped.stop();
  fs.rmSync(scratch, { recursive: true, force: true });
}
