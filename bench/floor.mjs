// The floor's pages (bench/floor.c): the first chapter as static HTML beside about 600 KB of script,
// the least a page like ours loads, and the chapters a key press turns to. The Right arrow key
// replaces the text with the next chapter of `turns`, as plain DOM work in the key's own task:
// what the floor's key to changed text on screen costs is the engine's input, layout and paint.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { loadText } from '../standin/text.mjs';
import { cProgram } from './shipped.mjs';

const escape = (s) => s.replace(/&/g, '&amp;').replace(/</g, '&lt;');

/** The English text of chapter `chapter` of book `book` as paragraphs, a verse each. */
async function chapterHtml(book, chapter) {
  const text = await loadText('eng');
  const verses = text.books.find((b) => b.id === book).chapters.find((c) => c.number === chapter).verses;
  return verses.map((v) => `<p><sup>${v.id}</sup> ${escape(v.content)}</p>`).join('\n');
}

/** The floor's pages in a new folder: `first` shown, then each of `turns` by a Right key. */
export async function floorPages(first, turns = []) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'swk-floor-'));
  const fns = [];
  for (let i = 0; fns.join('\n').length < 600_000; i++)
    fns.push(`function f${i}(a, b) { const c = a * ${i} + b; return c > ${i} ? 'v${i}:' + c : [a, b, ${i}].join('-'); }`);
  fns.push(`window.__floor = [${fns.slice(0, 50).map((_, i) => `f${i}(1, 2)`).join(', ')}];`);
  fs.writeFileSync(path.join(dir, 'app.js'), fns.join('\n'));
  const next = await Promise.all(turns.map(([book, chapter]) => chapterHtml(book, chapter)));
  fs.writeFileSync(path.join(dir, 'turns.js'), `window.__turns = ${JSON.stringify(next)};
addEventListener('keydown', (event) => {
  if (event.key !== 'ArrowRight' || !window.__turns.length) return;
  document.getElementById('text').innerHTML = window.__turns.shift();
  scrollTo(0, 0);
});`);
  fs.writeFileSync(
    path.join(dir, 'index.html'),
    `<!doctype html><html lang="en"><head><meta charset="utf-8">
<script>window.__first = performance.timeOrigin + performance.now();</script>
<script src="/app.js"></script>
<script src="/turns.js"></script>
<style>body { font: 18px/1.6 serif; max-width: 40em; margin: 2em auto; }</style>
</head><body><main id="text">${await chapterHtml(...first)}</main>
<script>requestAnimationFrame(() => setTimeout(() => { document.title = 'painted ' + (performance.timeOrigin + performance.now()) + ' first ' + window.__first; }));</script>
</body></html>`,
  );
  fs.writeFileSync(path.join(dir, 'tray.html'), `<!doctype html><html><head><meta charset="utf-8"></head><body><script>document.title = 'loaded';</script></body></html>`);
  return { dir, remove: () => fs.rmSync(dir, { recursive: true, force: true }) };
}

/**
 * The floor program started on `pages` with `env`; answers {child, startedAt, lines()}: its
 * "<label> <title>" lines so far.
 */
export function startFloor(pages, env) {
  const binary = cProgram('floor', ['webkit2gtk-4.1']);
  const startedAt = Date.now();
  const child = spawn(binary, [pages.dir], { env, stdio: ['ignore', 'pipe', 'inherit'] });
  let out = '';
  child.stdout.on('data', (d) => (out += d));
  const stop = async () => {
    if (child.exitCode !== null || child.signalCode !== null) return;
    child.kill('SIGTERM');
    await new Promise((r) => child.once('exit', r));
  };
  return { child, startedAt, lines: () => out, stop };
}
