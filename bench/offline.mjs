// Offline Bible figures, end to end in the real host with a local build of the interface pointed at
// a stand-in service on loopback: the download plus install of the whole English translation
// through the Bible model (request, archive streamed to disk, install command, reopening), and one
// chapter read from the installed database, once with the service unreachable (the failed online
// attempt included) and once with the web view reporting offline (straight to the database).
// Prints figures; asserts nothing. Needs the host build (BUILD_DIR, default build): ROUNDS sets the
// number of downloads (default 5), READS the number of chapter reads of each kind (default 30).
// BASELINE=<another built checkout> runs that tree's host and interface too, its downloads
// interleaved round by round with this tree's.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { ensureArchive } from '../standin/offline-db.mjs';
import { startStandin } from '../standin/server.mjs';
import { EXPOSE_SERVICES_SCRIPT } from '../native/tests/e2e/harness.mjs';
import { loadAverage, median, sorted, startTreeHost, until } from './kit.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const rounds = Number(process.env.ROUNDS ?? 5);
const reads = Number(process.env.READS ?? 30);

// The web view's clock counts whole milliseconds.
const ms = (x) => `${Math.round(x)} ms`;
const summary = (xs) => `median ${ms(median(xs))} (min ${ms(sorted(xs)[0])}, max ${ms(sorted(xs).at(-1))}) over ${xs.length}`;

const standin = await startStandin({ port: 0 });
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'swk-bench-offline-'));

/** One tree's host (its own build) serving that tree's interface, registered and its book list loaded. */
async function startSide(name, tree) {
  const trace = path.join(scratch, `${name.replace(/\W/g, '-')}.trace`);
  const side = { name, downloads: [], phases: [], trace };
  Object.assign(side, await startTreeHost(tree, standin.url, {
    executable: path.join(tree, process.env.BUILD_DIR ?? 'build', 'native', 'scrollwick_e2e_pages'),
    env: { SWK_E2E_START_SCRIPT: EXPOSE_SERVICES_SCRIPT, SWK_TRACE_STARTUP: trace },
  }));
  try {
    await side.host.waitForPage('main', 30000);
    // Registered and loaded first, so the figures hold neither the registration nor the book list.
    await until(
      () => side.host.evaluate('main', `const b = __service('bible'); await b.load(); await b.primary().getBooks();
                                         return !!__service('user').credentials()`),
      'the registration and the book list',
    );
  } catch (error) {
    await side.stop();
    throw error;
  }
  return side;
}

/** The host's marks of one download (wall clock), from the trace written since `offset`. */
function hostMarks(side, offset) {
  const marks = [];
  const text = fs.readFileSync(side.trace, 'utf8').slice(offset);
  for (const line of text.split('\n')) {
    const m = /^swk-trace (\S+) (?:call|answered) main (plugin:fs\|open|plugin:fs\|write|plugin:resources\|close|process_offline_bible)$/.exec(line);
    if (m) marks.push([line.includes(' answered ') ? 'answered' : 'call', m[2], Number(m[1])]);
  }
  return marks;
}

async function download(side) {
  const offset = fs.existsSync(side.trace) ? fs.statSync(side.trace).size : 0;
  const { started, took } = await side.host.evaluate(
    'main',
    `const bible = __service('bible').primary();
     const started = performance.timeOrigin + performance.now();
     await bible.download();
     if (!bible.isDownloaded) throw new Error('not installed');
     return { started, took: performance.timeOrigin + performance.now() - started }`,
  );
  side.downloads.push(took);
  // Where the time went, by the host's marks: the answer's headers until the file is open, the body
  // streamed and written until the close, the install command, and the model's reopening after it.
  const marks = hostMarks(side, offset);
  const at = (kind, command, last = false) => {
    const found = marks.filter(([k, c]) => k === kind && c === command);
    return (last ? found.at(-1) : found[0])?.[2] - started;
  };
  const writes = marks.filter(([k, c]) => k === 'call' && c === 'plugin:fs|write').length;
  side.phases.push({
    opened: at('answered', 'plugin:fs|open'),
    written: at('call', 'plugin:resources|close'),
    install: at('answered', 'process_offline_bible') - at('call', 'process_offline_bible'),
    after: took - at('answered', 'process_offline_bible'),
    writes,
  });
}

const sides = [];
try {
  // The service builds its archive once per text; that is the service's work, not the client's.
  const archive = await ensureArchive('eng');
  sides.push(await startSide('this tree', root));
  if (process.env.BASELINE) sides.push(await startSide('baseline', path.resolve(process.env.BASELINE)));
  for (let i = 0; i < rounds; i++) for (const side of i % 2 ? [...sides].reverse() : sides) await download(side);
  console.log(`load average ${loadAverage()}`);
  for (const side of sides) {
    const phase = (field) => ms(median(side.phases.map((p) => p[field])));
    console.log(`[${side.name}] download + install of English (${(archive.size / 1048576).toFixed(1)} MiB archive): ${summary(side.downloads)}; target 300 ms`);
    console.log(`  where it goes (medians): file open at ${phase('opened')}, body written by ${phase('written')} in ${median(side.phases.map((p) => p.writes))} writes, install ${phase('install')}, reopening after it ${phase('after')}`);
  }

  // Chapters across the canon, none read before in this page.
  const chapters = Array.from({ length: reads }, (_, i) => [1 + ((i * 7) % 66), 1]);
  // Silently moved, the reader does not follow: the figure is the request to the rows in the
  // model. Moved as the reader's paging does, the reader renders the move meanwhile on the same
  // thread, and the answer waits for that render.
  const readAll = (list, silent = true) =>
    sides[0].host.evaluate(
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
  await sides[0].host.evaluate('main', `Object.defineProperty(Navigator.prototype, 'onLine', { configurable: true, get: () => false }); return true`);
  const offline = await readAll(chapters);
  console.log(`chapter read, web view offline (the database alone): ${summary(offline)}; target 10 ms`);
  // The second chapter of each book, skipping the books that have only one.
  const single = new Set([31, 57, 63, 64, 65]);
  const following = await readAll(chapters.filter(([b]) => !single.has(b)).map(([b]) => [b, 2]), false);
  console.log(`chapter read, web view offline, the reader following each move: ${summary(following)} (its render included)`);
} finally {
  for (const side of sides) await side.stop();
  await standin.close();
  fs.rmSync(scratch, { recursive: true, force: true });
}
