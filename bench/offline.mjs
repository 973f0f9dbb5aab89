// Offline Bible figures, end to end in the real host with a local build of the interface pointed at
// a stand-in service on loopback: the download plus install of the whole English translation
// through the Bible model (request, archive streamed to disk, install command, reopening), and one
// chapter read from the installed database, once with the service unreachable (the failed online
// attempt included) and once with the web view reporting offline (straight to the database).
// Prints figures; asserts nothing. Needs the host build (BUILD_DIR, default build): ROUNDS sets the
// number of downloads (default 5), READS the number of chapter reads of each kind (default 30).
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { ensureArchive } from '../standin/offline-db.mjs';
import { startStandin } from '../standin/server.mjs';
import { EXPOSE_SERVICES_SCRIPT, buildLocalInterface, startHost, startXvfb } from '../native/tests/e2e/harness.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const executable = path.join(root, process.env.BUILD_DIR ?? 'build', 'native', 'scrollwick_e2e_pages');
const rounds = Number(process.env.ROUNDS ?? 5);
const reads = Number(process.env.READS ?? 30);

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const sorted = (xs) => [...xs].sort((a, b) => a - b);
const median = (xs) => sorted(xs)[Math.floor(xs.length / 2)];
// The web view's clock counts whole milliseconds.
const ms = (x) => `${Math.round(x)} ms`;
const summary = (xs) => `median ${ms(median(xs))} (min ${ms(sorted(xs)[0])}, max ${ms(sorted(xs).at(-1))}) over ${xs.length}`;

async function until(read, what, timeoutMs = 30000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    if (await read()) return;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(50);
  }
}

const standin = await startStandin({ port: 0 });
let pages;
let xvfb;
let host;
try {
  // The service builds its archive once per text; that is the service's work, not the client's.
  const archive = await ensureArchive('eng');
  pages = await buildLocalInterface(standin.url);
  xvfb = await startXvfb();
  host = await startHost({
    display: xvfb.display,
    executable,
    env: { SWK_E2E_PAGES: pages.dir, SWK_E2E_START_SCRIPT: EXPOSE_SERVICES_SCRIPT },
  });
  await host.waitForPage('main', 30000);
  // Registered and loaded first, so the figures hold neither the registration nor the book list.
  await until(
    () => host.evaluate('main', `try { const b = __service('bible'); await b.load(); await b.primary().getBooks();
                                        return !!__service('user').credentials(); } catch { return false; }`),
    'the registration and the book list',
  );

  const downloads = [];
  for (let i = 0; i < rounds; i++) {
    downloads.push(await host.evaluate(
      'main',
      `const bible = __service('bible').primary();
       const started = performance.now();
       await bible.download();
       if (!bible.isDownloaded) throw new Error('not installed');
       return performance.now() - started`,
    ));
  }
  console.log(`download + install of English (${(archive.size / 1048576).toFixed(1)} MiB archive): ${summary(downloads)}; target 300 ms`);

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

  await standin.close();
  const unreachable = await readAll(chapters);
  console.log(`chapter read, service unreachable (online attempt fails, then the database): first ${ms(unreachable[0])}, ${summary(unreachable.slice(1))}; target 10 ms`);

  // The web view reports offline: the executor goes to the database at once.
  await host.evaluate('main', `Object.defineProperty(Navigator.prototype, 'onLine', { configurable: true, get: () => false }); return true`);
  const offline = await readAll(chapters);
  console.log(`chapter read, web view offline (the database alone): ${summary(offline)}; target 10 ms`);
  // The second chapter of each book, skipping the books that have only one.
  const single = new Set([31, 57, 63, 64, 65]);
  const following = await readAll(chapters.filter(([b]) => !single.has(b)).map(([b]) => [b, 2]), false);
  console.log(`chapter read, web view offline, the reader following each move: ${summary(following)} (its render included)`);
} finally {
  await host?.stop();
  xvfb?.stop();
  await standin.close();
  pages?.remove();
}
