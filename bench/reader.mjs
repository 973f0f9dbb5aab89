#!/usr/bin/env node
/*
 * Reader figures in Chromium against the stand-in on loopback (prints figures; asserts nothing):
 * navigation to the first verse painted, a key press to the next chapter painted, Psalm 119
 * rendered, and the longest task seen while paging. Targets: < 300 ms, < 60 ms, < 100 ms, and no
 * task over 50 ms while paging.
 *   node bench/reader.mjs            ROUNDS=10 node bench/reader.mjs      PAUSE=<ms between presses>
 */
import { fileURLToPath } from 'node:url';

import { openMain, showing, startReader } from '../interface/tests/browser/reader-kit.mjs';

const rounds = Number(process.env.ROUNDS ?? 8);
const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
const fmt = (ms) => `${ms.toFixed(1)} ms`;

/** Watches long tasks in the page; chapter-painted.js tells when a chapter's rows are painted. */
function instrument() {
  window.__longTasks = [];
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) window.__longTasks.push(entry.duration);
  }).observe({ type: 'longtask', buffered: true });
}
const paintedScript = { path: fileURLToPath(new URL('./chapter-painted.js', import.meta.url)) };

const reader = await startReader();
try {
  const context = await reader.app.newContext();
  const firstVerse = [];
  for (let i = 0; i < rounds; i++) {
    const page = await openMain(context, { link: `${reader.app.url}/john/3` });
    // Watches paints from the next load on; the measured load is a reload, with warm caches.
    await page.addInitScript(instrument);
    await page.addInitScript(paintedScript);
    await page.reload();
    const painted = await page.evaluate(() => window.__paintedChapter('43:3'));
    firstVerse.push(painted);
    await page.close();
  }

  const page = await openMain(context, { link: `${reader.app.url}/genesis/1` });
  await page.addInitScript(instrument);
  await page.addInitScript(paintedScript);
  await page.reload();
  await page.setViewportSize({ width: 1200, height: 900 });
  await showing(page, '1:1');
  await page.evaluate(() => (window.__longTasks.length = 0));
  const keyToNext = [];
  for (let i = 0; i < rounds * 2; i++) {
    const chapter = await page.evaluate(() => document.querySelector('[data-pane="primary"]').getAttribute('data-chapter'));
    const [book, number] = chapter.split(':').map(Number);
    const next = `${book}:${number + 1}`;
    const started = await page.evaluate(() => performance.now());
    const waiting = page.evaluate((c) => window.__paintedChapter(c), next);
    await page.keyboard.press('ArrowRight');
    keyToNext.push((await waiting) - started);
    // A quick reader's pace: the reader asks for a chapter's neighbours once it has stayed on it.
    await page.waitForTimeout(Number(process.env.PAUSE ?? 500));
  }
  const pagingTasks = await page.evaluate(() => window.__longTasks.slice());

  const psalm = [];
  for (let i = 0; i < Math.max(3, rounds / 2); i++) {
    await page.evaluate(() => window.__service('bible').changeLocation(19, 1, 'primary'));
    await showing(page, '19:1');
    const started = await page.evaluate(() => performance.now());
    const waiting = page.evaluate(() => window.__paintedChapter('19:119'));
    await page.evaluate(() => window.__service('bible').changeLocation(19, 119, 'primary'));
    psalm.push((await waiting) - started);
  }

  console.log(`navigation to first verse painted: median ${fmt(median(firstVerse))} (target < 300 ms; ${firstVerse.map(fmt).join(', ')})`);
  console.log(`key press to next chapter painted: median ${fmt(median(keyToNext))}, worst ${fmt(Math.max(...keyToNext))} (target < 60 ms; includes the stand-in's answer)`);
  console.log(`Psalm 119 (176 verses) rendered: median ${fmt(median(psalm))} (target < 100 ms; includes the stand-in's answer)`);
  console.log(`longest task while paging: ${pagingTasks.length ? fmt(Math.max(...pagingTasks)) : 'none over 50 ms'} (${pagingTasks.length} long tasks; target none > 50 ms)`);
  await context.close();
} finally {
  await reader.close();
}
