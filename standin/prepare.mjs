// Converts the translations' text and builds their download archives into the cache folder.
// Run once at set-up (`node standin/prepare.mjs`); the server does the same lazily when needed.
import { pathToFileURL } from 'node:url';
import { prepareAudio } from './audio.mjs';
import { TRANSLATIONS } from './catalogue.mjs';
import { ensureArchive } from './offline-db.mjs';
import { ensureLibraryMedia } from './library-media.mjs';
import { defaultCacheDir } from './paths.mjs';
import { loadText } from './text.mjs';

/** Prepares every translation; answers [{iso3, books, chapters, verses, archive, textMs, archiveMs}]. */
export async function prepareAll({ cacheDir = defaultCacheDir() } = {}) {
  const prepared = await Promise.all(Object.keys(TRANSLATIONS).map(async (iso3) => {
    const t0 = performance.now();
    const text = await loadText(iso3, { cacheDir });
    const t1 = performance.now();
    const archive = await ensureArchive(iso3, { cacheDir });
    const t2 = performance.now();
    const chapters = text.books.reduce((n, b) => n + b.chapters.length, 0);
    const verses = text.books.reduce((n, b) => n + b.chapters.reduce((m, c) => m + c.verses.length, 0), 0);
    return { iso3, books: text.books.length, chapters, verses, archive, textMs: t1 - t0, archiveMs: t2 - t1 };
  }));
  // The library's PDFs are laid out from the converted text, so they come after it.
  await ensureLibraryMedia({ cacheDir });
  return prepared;
}

if (import.meta.url === pathToFileURL(process.argv[1] ?? '').href) {
  const cacheDir = defaultCacheDir();
  const started = performance.now();
  try {
    for (const r of await prepareAll({ cacheDir })) {
      console.log(`${r.iso3}: ${r.books} books, ${r.chapters} chapters, ${r.verses} verses; ` +
        `text ${r.textMs.toFixed(0)} ms, archive ${r.archiveMs.toFixed(0)} ms (${r.archive.size} bytes, version ${r.archive.version})`);
    }
    const audioStarted = performance.now();
    const recordings = await prepareAudio({ cacheDir });
    console.log(`audio: ${recordings} chapters in ${((performance.now() - audioStarted) / 1000).toFixed(1)} s`);
    console.log(`prepared in ${((performance.now() - started) / 1000).toFixed(1)} s under ${cacheDir}`);
  } catch (error) {
    console.error(`prepare failed: ${error.message}`);
    process.exitCode = 1;
  }
}
