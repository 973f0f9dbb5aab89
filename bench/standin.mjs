// Stand-in figures: converting the text modules from nothing, building the download archives,
// and, on loopback, a chapter request and a whole-archive download.
//   node bench/standin.mjs
import fs from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';

const cacheDir = await fs.mkdtemp(path.join(os.tmpdir(), 'standin-bench-'));
process.env.SWK_STANDIN_CACHE = cacheDir;
const { prepareAll } = await import('../standin/prepare.mjs');
const { startStandin } = await import('../standin/server.mjs');

const ms = (t) => `${t.toFixed(1)} ms`;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

try {
  const t0 = performance.now();
  const prepared = await prepareAll({ cacheDir });
  console.log(`cold preparation of ${prepared.length} translations: ${ms(performance.now() - t0)}`);
  for (const r of prepared) {
    console.log(`  ${r.iso3}: text ${ms(r.textMs)}, archive ${ms(r.archiveMs)} (${(r.archive.size / 1048576).toFixed(1)} MiB)`);
  }

  const standin = await startStandin({ port: 0, cacheDir });
  try {
    const chapterTimes = [];
    for (let i = 0; i < 50; i++) {
      const t = performance.now();
      const res = await fetch(`${standin.url}/bible/19/119?include%5B%5D=meta&include%5B%5D=links`, { headers: { 'X-Translation': 'eng' } });
      await res.json();
      chapterTimes.push(performance.now() - t);
    }
    console.log(`chapter request (Psalm 119, meta and links), median of 50: ${ms(median(chapterTimes))}`);
    const downloadTimes = [];
    for (let i = 0; i < 5; i++) {
      const t = performance.now();
      const res = await fetch(`${standin.url}/bible/download`, { headers: { 'X-Translation': 'eng' } });
      await res.arrayBuffer();
      downloadTimes.push(performance.now() - t);
    }
    console.log(`whole English archive download, median of 5: ${ms(median(downloadTimes))}`);
  } finally {
    await standin.close();
  }
} finally {
  await fs.rm(cacheDir, { recursive: true, force: true });
}
