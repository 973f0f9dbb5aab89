#!/usr/bin/env node
/*
 * PDF screen in the shipped program (bench/shipped.mjs) under Xvfb (prints figures; asserts
 * nothing): time from pushing the PDF screen of the stand-in's long book (over fifty pages) to the
 * first large screen change after the viewer reports its first page drawn (the frame watcher,
 * bench/frames.c), the first opening (uncached), later ones (the previous screen left 200 ms
 * before, its engine still running) and one after the screen was left for longer than the engine
 * outlives its last viewer (15 s: the engine starts again), each labelled; beside them the viewer's
 * own report. Target: under 1 s.
 *   node bench/pdf.mjs            ROUNDS=10 node bench/pdf.mjs
 *   EXECUTABLE=<a copy of an earlier build/bench/shipped/scrollwick_e2e> times that program instead
 */
import { IDS } from '../standin/library.mjs';
import { EXPOSE_SERVICES_SCRIPT, startHost, startXvfb } from '../native/tests/e2e/harness.mjs';
import { LOCALE, loadAverage, median, watchFrames } from './kit.mjs';
import { shippedProgram } from './shipped.mjs';

const rounds = Number(process.env.ROUNDS ?? 6);
const fmt = (ms) => `${ms.toFixed(0)} ms`;

const loadBefore = loadAverage();
const shipped = await shippedProgram();
const xvfb = await startXvfb();
const watch = await watchFrames(xvfb.display);
const host = await startHost({ display: xvfb.display, executable: process.env.EXECUTABLE ?? shipped.host, env: { ...LOCALE, SWK_E2E_START_SCRIPT: EXPOSE_SERVICES_SCRIPT } });
try {
  await host.waitForPage('main');
  const src = await host.evaluate('main', `
    const library = await __ready('library');
    window.__book = await library.get(${JSON.stringify(IDS.genesis)}, 'eng', { expands: ['resource.attachment'], includes: ['resource.languages', 'resource.collections'] });
    await library.languages();
    return (await window.__book.attachments())[0].uri;
  `);
  // One opening: push the screen, wait for its first page painted; answers the time between.
  const open = async (leftMs = 200) => {
    const opening = await host.evaluate('main', `
      const stage = __service('stage');
      stage.popScreen();
      await new Promise((r) => setTimeout(r, ${leftMs}));
      const painted = new Promise((done) => window.addEventListener('swk:pdf-painted', () => done(Date.now()), { once: true }));
      const start = Date.now();
      stage.pushScreen('screen-pdf', { props: { resource: window.__book, src: ${JSON.stringify(src)} } });
      const end = await Promise.race([painted, new Promise((r) => setTimeout(() => r(NaN), 15000))]);
      const pages = document.querySelector('[data-pdf-viewer]')?.shadowRoot?.querySelectorAll('[data-page]').length ?? 0;
      stage.popSheet();
      return { start, end, pages };
    `);
    const screen = await watch.first(opening.end, (c) => c.pixels >= 2000);
    return { ms: screen.at - opening.start, mark: opening.end - opening.start, pages: opening.pages };
  };
  const first = await open();
  const warm = [];
  for (let i = 0; i < rounds; i++) warm.push(await open());
  const restarted = await open(16000);
  const ms = warm.map((w) => w.ms);
  console.log(`load average before ${loadBefore}, after ${loadAverage()}`);
  console.log(`PDF of ${first.pages} pages, first page on screen after opening the screen (target < 1000 ms)`);
  console.log(`  first opening (uncached):  ${fmt(first.ms)}; the viewer's own report ${fmt(first.mark)}`);
  console.log(`  later openings (the previous screen left 200 ms before), median of ${rounds}:  ${fmt(median(ms))}   (min ${fmt(Math.min(...ms))}, max ${fmt(Math.max(...ms))}); the viewer's own report ${fmt(median(warm.map((w) => w.mark)))}`);
  console.log(`  an opening 16 s after the screen was left (the engine starts again):  ${fmt(restarted.ms)}; the viewer's own report ${fmt(restarted.mark)}`);
} finally {
  await host.stop();
  watch.stop();
  xvfb.stop();
  await shipped.stop();
}
