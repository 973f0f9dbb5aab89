#!/usr/bin/env node
/*
 * Initial JavaScript of the main page: every script that dist/index.html loads before its first
 * render (its module entries and module preloads, followed through their static imports), plain,
 * gzip and brotli. Sizes only: the time to the first frame is timed on screen in the shipped
 * program by bench/startup.mjs (and broken down by bench/start-phases.mjs), not here.
 *
 *   node bench/interface-size.mjs      (needs `npm run build` first)
 */
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { brotliCompressSync, gzipSync, constants } from 'node:zlib';
import { DIST } from '../interface/tests/browser/harness.mjs';

const TARGET_KB = 400;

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

