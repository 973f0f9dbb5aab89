#!/usr/bin/env node
/*
 * PDF screen in the real host under Xvfb (prints figures; asserts nothing): time from pushing the
 * PDF screen of the stand-in's long book (over fifty pages) to its first page painted, the first opening (the
 * engine starts) and later ones (engine warm). Target: under 1 s.
 *   node bench/pdf.mjs            ROUNDS=10 node bench/pdf.mjs
 * Needs the host built (build/native/scrollwick_e2e_pages, or SWK_E2E_HOST).
 */
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { IDS } from '../standin/library.mjs';
import { EXPOSE_SERVICES_SCRIPT, startHost, startLocal } from '../native/tests/e2e/harness.mjs';
import { median } from './kit.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const rounds = Number(process.env.ROUNDS ?? 6);
const fmt = (ms) => `${ms.toFixed(0)} ms`;

const { pages, xvfb, stop } = await startLocal();
const host = await startHost({
  display: xvfb.display,
  executable: process.env.SWK_E2E_HOST ?? path.join(root, 'build/native/scrollwick_e2e_pages'),
  env: { SWK_E2E_PAGES: pages.dir, SWK_E2E_START_SCRIPT: EXPOSE_SERVICES_SCRIPT },
});
try {
  await host.waitForPage('main');
  const src = await host.evaluate('main', `
    const library = await __ready('library');
    window.__book = await library.get(${JSON.stringify(IDS.genesis)}, 'eng', { expands: ['resource.attachment'], includes: ['resource.languages', 'resource.collections'] });
    await library.languages();
    return (await window.__book.attachments())[0].uri;
  `);
  // One opening: push the screen, wait for its first page painted; answers the time between.
  const open = () =>
    host.evaluate('main', `
      const stage = __service('stage');
      stage.popScreen();
      await new Promise((r) => setTimeout(r, 200));
      const painted = new Promise((done) => window.addEventListener('swk:pdf-painted', () => done(performance.now()), { once: true }));
      const start = performance.now();
      stage.pushScreen('screen-pdf', { props: { resource: window.__book, src: ${JSON.stringify(src)} } });
      const end = await Promise.race([painted, new Promise((r) => setTimeout(() => r(NaN), 15000))]);
      const pages = document.querySelector('[data-pdf-viewer]')?.shadowRoot?.querySelectorAll('[data-page]').length ?? 0;
      stage.popSheet();
      return { ms: end - start, pages };
    `);
  const first = await open();
  const warm = [];
  for (let i = 0; i < rounds; i++) warm.push((await open()).ms);
  console.log(`PDF of ${first.pages} pages, first page painted after opening the screen (target < 1000 ms)`);
  console.log(`  first opening (engine starts):  ${fmt(first.ms)}`);
  console.log(`  later openings, median of ${rounds}:  ${fmt(median(warm))}   (min ${fmt(Math.min(...warm))}, max ${fmt(Math.max(...warm))})`);
} finally {
  await host.stop();
  await stop();
}
