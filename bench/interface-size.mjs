#!/usr/bin/env node
/*
 * Initial JavaScript of the main page and time to its first frame.
 *
 * Size: every script that dist/index.html loads before its first render (its module entries and
 * module preloads, followed through their static imports), plain, gzip and brotli.
 * Time: navigation start to the first frame painted after the interface runs, in headless
 * Chromium with the fake host injected, median of several cold page loads.
 *
 *   node bench/interface-size.mjs [--runs N]      (needs `npm run build` first)
 */
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { brotliCompressSync, gzipSync, constants } from 'node:zlib';
import { DIST, openWindow, startApp } from '../interface/tests/browser/harness.mjs';

const TARGET_KB = 400;
const runsArg = process.argv.indexOf('--runs');
const RUNS = runsArg > 0 ? Number(process.argv[runsArg + 1]) : 7;

async function initialScripts() {
  const html = await readFile(join(DIST, 'index.html'), 'utf8');
  const queue = [...html.matchAll(/<(?:script[^>]*type="module"[^>]*src|link[^>]*rel="modulepreload"[^>]*href)="([^"]+)"/g)].map((m) => m[1]);
  const seen = new Set();
  while (queue.length > 0) {
    const path = queue.shift();
    if (seen.has(path)) continue;
    seen.add(path);
    const code = await readFile(join(DIST, path), 'utf8');
    // Static imports only: dynamic import() loads on demand, after the first render.
    for (const match of code.matchAll(/(?:^|[;\s}])import\s*(?:[\w${},*\s]+from\s*)?["']([^"']+)["']/g)) {
      const target = new URL(match[1], `http://x${path}`).pathname;
      if (target.endsWith('.js')) queue.push(target);
    }
  }
  return [...seen];
}

const kb = (bytes) => (bytes / 1024).toFixed(1);

const files = await initialScripts();
let plain = 0;
let gzip = 0;
let brotli = 0;
for (const file of files) {
  const bytes = await readFile(join(DIST, file));
  plain += bytes.length;
  gzip += gzipSync(bytes, { level: 9 }).length;
  brotli += brotliCompressSync(bytes, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
}
console.log(`initial JavaScript of index.html: ${files.length} files`);
for (const file of files) console.log(`  ${file}`);
console.log(`  plain   ${kb(plain)} KB  (target < ${TARGET_KB} KB: ${plain / 1024 < TARGET_KB ? 'met' : 'MISSED'})`);
console.log(`  gzip    ${kb(gzip)} KB`);
console.log(`  brotli  ${kb(brotli)} KB`);

function markFirstFrame() {
  new MutationObserver((changes, observer) => {
    if (document.documentElement.dataset.app !== 'running') return;
    observer.disconnect();
    requestAnimationFrame(() => requestAnimationFrame(() => (window.__firstFrame = performance.now())));
  }).observe(document, { attributes: true, subtree: true, attributeFilter: ['data-app'] });
}

const app = await startApp();
try {
  const times = [];
  for (let run = 0; run < RUNS; run++) {
    const context = await app.newContext();
    // Measured inside the page: the frame after the one in which the interface reports running.
    const page = await openWindow(context, { label: 'main', wait: false, before: markFirstFrame });
    const ms = await page.waitForFunction(() => window.__firstFrame).then((handle) => handle.jsonValue());
    times.push(ms);
    await context.close();
  }
  times.sort((a, b) => a - b);
  const median = times[Math.floor(times.length / 2)];
  console.log(`navigation to first frame after boot (${RUNS} runs): median ${median.toFixed(1)} ms, min ${times[0].toFixed(1)} ms, max ${times[times.length - 1].toFixed(1)} ms`);
} finally {
  await app.close();
}
