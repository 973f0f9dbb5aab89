#!/usr/bin/env node
/*
 * Search figures over the whole English text on the stand-in, on loopback (prints figures; asserts
 * nothing), for a common phrase and a rare word:
 *   - the stand-in's answer alone, as a client on loopback sees it (target < 10 ms);
 *   - Chromium, from the Enter key press to the first frame painted with the result rows, through
 *     the window's search service and the results view (target < 50 ms); and the same in the
 *     header's panel, which holds its placeholder rows for its minimum display time of 2 s;
 *   - the same phrase searched with diatheke over the same text module, and the ratio.
 *   node bench/search.mjs            ROUNDS=20 node bench/search.mjs
 */
import { spawnSync } from 'node:child_process';
import http from 'node:http';
import { loadText } from '../standin/text.mjs';
import { translationFor } from '../standin/catalogue.mjs';
import { bibleIndex } from '../standin/search.mjs';
import { startStandin } from '../standin/server.mjs';
import { exposeContainer, openWindow, startFixture } from '../interface/tests/browser/harness.mjs';
import { LOCALE } from '../interface/tests/browser/reader-kit.mjs';

const rounds = Number(process.env.ROUNDS ?? 15);
const TERMS = [
  ['common phrase', '"living water"'],
  ['rare word', 'Melchizedek'],
];
const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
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

const standin = await startStandin({ port: 0 });
process.env.VITE_SWK_LOCAL_API_URL = standin.url;
process.env.VITE_SWK_DEFAULT_API_MODE = 'local';
let app;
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

  app = await startFixture('search');
  const context = await app.newContext();
  const page = await openWindow(context, { path: '/tests/browser/search-fixture/index.html', answers: LOCALE, before: exposeContainer });
  // The header's panel on the Bible screen, as the user sees it: its placeholder rows stay up for
  // the minimum display time, so this figure shows that time rather than the search's.
  const panelTimes = [];
  const panelField = page.locator('#search input[type="search"]');
  await panelField.waitFor();
  for (let i = 0; i < 3; i++) {
    await panelField.fill(i % 2 ? 'Melchizedek' : 'living water');
    await page.evaluate(() => {
      window.__panelPainted = new Promise((done) => {
        document.addEventListener('keydown', (event) => {
          const start = event.timeStamp;
          let searching = false;
          const check = () => {
            searching ||= !!document.querySelector('[data-search-skeleton]');
            if (searching && document.querySelector('[data-search-row]') && !document.querySelector('[data-search-skeleton]')) {
              requestAnimationFrame(() => setTimeout(() => done(performance.now() - start)));
            } else requestAnimationFrame(check);
          };
          check();
        }, { capture: true, once: true });
      });
    });
    await panelField.press('Enter');
    panelTimes.push(await page.evaluate(() => window.__panelPainted));
  }
  console.log(`header panel, key press to rows painted: median ${fmt(median(panelTimes))} (held to the panel's minimum display time)`);

  await page.evaluate(() => window.__service('stage').pushScreen('screen-search-bench'));
  const field = page.locator('[data-bench-field]');
  await field.waitFor();
  for (const [name, term] of TERMS) {
    await field.fill(term);
    const before = await page.evaluate(() => window.__searchTimes.length);
    for (let i = 0; i < rounds + 3; i++) {
      const count = await page.evaluate(() => window.__searchTimes.length);
      await field.press('Enter');
      await page.waitForFunction((n) => window.__searchTimes.length > n, count);
    }
    const times = (await page.evaluate(() => window.__searchTimes)).slice(before + 3);
    console.log(`key press to rows painted, ${name} ${term}: median ${fmt(median(times))}, worst ${fmt(Math.max(...times))} (target < 50 ms)`);
  }
  if (page.errors.length) console.log(`page errors: ${page.errors.map(String).join('; ')}`);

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
  } else {
    console.log(`diatheke did not run (${run.error?.message ?? run.stderr.trim()}); install the diatheke package for the comparison`);
  }
} finally {
  agent.destroy();
  await app?.close();
  await standin.close();
}
