// The served text: each translation converted once from its text module into a JSON file in the
// cache folder, keyed by a stamp of the converter and the module's version, then loaded from there.
import { createHash } from 'node:crypto';
import fs from 'node:fs/promises';
import path from 'node:path';
import { localeStamp, nameKey, readLocale, shortNames } from './booknames.mjs';
import { BOOKS, bookByModuleKey } from './books.mjs';
import { translationFor } from './catalogue.mjs';
import { defaultCacheDir, swordRoots } from './paths.mjs';
import { convertMarkup, exportModule, joinHeadings, parseExport } from './sword.mjs';

// Bump whenever the converted form changes, so that cached conversions are redone.
const CONVERTER_VERSION = 6;

/** The module's version fields from its configuration file: {version, date}. */
export async function moduleInfo(moduleName) {
  for (const root of swordRoots()) {
    const dir = path.join(root, 'mods.d');
    let names;
    try {
      names = await fs.readdir(dir);
    } catch {
      continue;
    }
    for (const name of names.filter((n) => n.endsWith('.conf'))) {
      const conf = await fs.readFile(path.join(dir, name), 'utf8');
      if (!conf.split('\n').some((l) => l.trim() === `[${moduleName}]`)) continue;
      const field = (key) => conf.match(new RegExp(`^${key}=(.*)$`, 'm'))?.[1]?.trim() ?? '';
      return { version: field('Version'), date: field('SwordVersionDate') };
    }
  }
  return null;
}

function stampOf(translation, info, locale) {
  return createHash('sha256')
    .update(JSON.stringify([CONVERTER_VERSION, translation.module, info.version, info.date, localeStamp(locale)]))
    .digest('hex')
    .slice(0, 16);
}

const BOOK_DIVISION = /<div\b[^>]*>/g;
const NAME_MILESTONE = /<milestone n="([^"]*)" type="x-usfm-(h|toc1|toc2|toc3)"\s*\/>/g;

/**
 * A book's names from its introduction entry: {title, abbreviations}, in the translation's
 * language. Only the names inside the book's own division count: an introduction entry may also
 * carry front matter or a whole other book that the versification has no place for (the English
 * module files Greek Daniel before Hosea). Without names of its own the book keeps its English one.
 */
export function bookNames(markup, meta) {
  const names = {};
  let inBook = false;
  let from = 0;
  for (const div of markup.matchAll(BOOK_DIVISION)) {
    const attrs = div[0];
    if (!/\btype="book"/.test(attrs)) continue;
    if (inBook) scanNames(markup.slice(from, div.index), names);
    inBook = /\bsID="/.test(attrs) && attrs.includes(`osisID="${meta.osis}"`);
    from = div.index + div[0].length;
  }
  if (inBook) scanNames(markup.slice(from), names);
  const title = names.h || names.toc2 || names.toc1 || meta.canonical;
  const abbreviations = [...new Set([names.toc3, names.toc2].filter(
    (n) => n && n.toLowerCase() !== title.toLowerCase() && n.toLowerCase() !== meta.canonical.toLowerCase(),
  ))];
  return { title, abbreviations };
}

function scanNames(markup, names) {
  for (const m of markup.matchAll(NAME_MILESTONE)) names[m[2]] ??= m[1].trim();
}

/**
 * A book's served abbreviations: its own names from the module, then the language's short names,
 * each form once and none that is already the book's title or canonical name.
 */
export function withShortNames(book, names = []) {
  const seen = new Set([nameKey(book.title), nameKey(book.canonical)]);
  return [...book.abbreviations, ...names].filter((name) => {
    const key = nameKey(name);
    if (!key || seen.has(key)) return false;
    seen.add(key);
    return true;
  });
}

/**
 * Converts a module export into the served form (pure: export text in, text record out);
 * `short` holds the language's short names by book number.
 */
export function convertExport(exportText, { iso3, module, version, date, stamp, short = new Map() }) {
  const books = new Map();
  const pendingHeading = new Map(); // "book:chapter" -> heading found before the chapter's first verse
  for (const entry of parseExport(exportText)) {
    const meta = bookByModuleKey(entry.book);
    if (!meta) continue;
    let book = books.get(meta.id);
    if (!book) {
      book = { id: meta.id, canonical: meta.canonical, title: meta.canonical, abbreviations: [], chapters: new Map() };
      books.set(meta.id, book);
    }
    if (entry.chapter === 0) {
      Object.assign(book, bookNames(entry.markup, meta));
      continue;
    }
    const converted = convertMarkup(entry.markup);
    const key = `${meta.id}:${entry.chapter}`;
    if (entry.verse === 0) {
      if (converted.heading) pendingHeading.set(key, converted.heading);
      continue;
    }
    let heading = converted.heading;
    if (pendingHeading.has(key)) {
      heading = joinHeadings([pendingHeading.get(key), heading]);
      pendingHeading.delete(key);
    }
    if (!converted.content) {
      // A verse slot the translation leaves empty is no verse; a heading moves to the next one.
      if (heading) pendingHeading.set(key, heading);
      continue;
    }
    let chapter = book.chapters.get(entry.chapter);
    if (!chapter) {
      chapter = { number: entry.chapter, verses: [], paragraphs: [] };
      book.chapters.set(entry.chapter, chapter);
    }
    if (converted.paragraph || chapter.verses.length === 0) chapter.paragraphs.push(entry.verse);
    chapter.verses.push({ id: entry.verse, content: converted.content, heading: heading || null });
  }
  return {
    iso3,
    module,
    version,
    date,
    stamp,
    books: BOOKS.filter((b) => books.has(b.id)).map((b) => {
      const book = books.get(b.id);
      return {
        ...book,
        abbreviations: withShortNames(book, short.get(b.id)),
        chapters: [...book.chapters.values()]
          .sort((x, y) => x.number - y.number)
          .map((c) => ({ ...c, verses: c.verses.sort((x, y) => x.id - y.id) })),
      };
    }),
  };
}

export async function writeAtomically(file, data) {
  await fs.mkdir(path.dirname(file), { recursive: true });
  const tmp = `${file}.${process.pid}.${Date.now()}.tmp`;
  await fs.writeFile(tmp, data);
  await fs.rename(tmp, file);
}

export async function removeStale(dir, prefix, keep) {
  const names = await fs.readdir(dir).catch(() => []);
  await Promise.all(names
    .filter((n) => n.startsWith(prefix) && n !== keep && !n.endsWith('.tmp'))
    .map((n) => fs.rm(path.join(dir, n), { force: true })));
}

const loaded = new Map(); // "cacheDir|iso3" -> Promise of the text record

/**
 * The converted text of a language, from the cache when its stamp matches, else converted now and
 * cached. Answers null for a language without a translation. Concurrent callers share one load.
 */
export function loadText(iso3, { cacheDir = defaultCacheDir() } = {}) {
  const translation = translationFor(iso3);
  if (!translation) return Promise.resolve(null);
  const key = `${cacheDir}|${iso3}`;
  if (!loaded.has(key)) {
    const work = prepareText(translation, cacheDir);
    loaded.set(key, work);
    work.catch(() => loaded.delete(key));
  }
  return loaded.get(key);
}

async function prepareText(translation, cacheDir) {
  const info = await moduleInfo(translation.module);
  if (!info) {
    throw new Error(`text module ${translation.module} is not installed (Debian package ${translation.debianPackage})`);
  }
  const locale = await readLocale(translation.iso3);
  const stamp = stampOf(translation, info, locale);
  const file = path.join(cacheDir, `text-${translation.iso3}-${stamp}.json`);
  try {
    const cached = JSON.parse(await fs.readFile(file, 'utf8'));
    if (cached.stamp === stamp) return cached;
  } catch {
    // missing or unreadable: convert again
  }
  const exportText = await exportModule(translation.module);
  const short = shortNames(translation.iso3, locale);
  const text = convertExport(exportText, { iso3: translation.iso3, module: translation.module, ...info, stamp, short });
  await writeAtomically(file, JSON.stringify(text));
  await removeStale(cacheDir, `text-${translation.iso3}-`, path.basename(file));
  return text;
}
