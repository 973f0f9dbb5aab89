// The download archive: a tar holding "<language>.sqlite", an offline database built from the same
// converted text the online endpoints serve, with the plan tables filled from the plan fixtures.
// Each language's archive is built once per text stamp and fixture content, and kept in the cache.
import { createHash } from 'node:crypto';
import fs from 'node:fs/promises';
import path from 'node:path';
import { vx } from './books.mjs';
import { STANDIN_DIR, defaultCacheDir } from './paths.mjs';
import { execScript, sqlLiteral } from './sqlite.mjs';
import { tarArchive } from './tar.mjs';
import { loadText } from './text.mjs';

// Bump whenever the database layout changes.
const FORMAT_VERSION = 1;
export const PLANS_FILE = path.join(STANDIN_DIR, 'fixtures', 'plans.json');

const SCHEMA = `
CREATE TABLE books (
  id INTEGER PRIMARY KEY,
  canonical TEXT NOT NULL,
  title TEXT,
  abbreviations TEXT
);
-- Clustered on (book, chapter, verse): a chapter's rows come out in verse order without ORDER BY.
CREATE TABLE verses (
  book_id INTEGER NOT NULL,
  chapter INTEGER NOT NULL,
  id INTEGER NOT NULL,
  vx TEXT NOT NULL,
  content TEXT NOT NULL,
  heading TEXT,
  reference TEXT,
  PRIMARY KEY (book_id, chapter, id)
) WITHOUT ROWID;
CREATE TABLE schedules (
  id INTEGER PRIMARY KEY,
  type TEXT NOT NULL,
  title TEXT NOT NULL
);
CREATE TABLE schedule_items (
  id INTEGER PRIMARY KEY,
  schedule_id INTEGER NOT NULL REFERENCES schedules (id),
  title TEXT NOT NULL
);
CREATE INDEX schedule_items_by_schedule ON schedule_items (schedule_id, id);
`;

/** The verse record both the chapter endpoint and the verses table hold, in column order. */
export function verseRecord(book, chapterNumber, verse) {
  return {
    book_id: book.id,
    chapter: chapterNumber,
    id: verse.id,
    vx: vx(book.id, chapterNumber, verse.id),
    content: verse.content,
    heading: verse.heading,
    reference: `${book.title} ${chapterNumber}:${verse.id}`,
  };
}

/** The plans of a language from the fixture file (an empty list for a language without plans). */
export async function loadPlans(iso3, file = PLANS_FILE) {
  const all = JSON.parse(await fs.readFile(file, 'utf8'));
  return Array.isArray(all[iso3]) ? all[iso3] : [];
}

/** The SQL script that fills an empty database with a text and its plans. */
export function databaseScript(text, plans) {
  const rows = (table, columns, values) =>
    `INSERT INTO ${table} (${columns.join(', ')}) VALUES (${values.map(sqlLiteral).join(', ')});`;
  const lines = ['PRAGMA journal_mode = DELETE;', 'BEGIN;', SCHEMA];
  for (const book of text.books) {
    lines.push(rows('books', ['id', 'canonical', 'title', 'abbreviations'],
      [book.id, book.canonical, book.title, JSON.stringify(book.abbreviations)]));
    for (const chapter of book.chapters) {
      for (const verse of chapter.verses) {
        const record = verseRecord(book, chapter.number, verse);
        lines.push(rows('verses', Object.keys(record), Object.values(record)));
      }
    }
  }
  for (const plan of plans) {
    lines.push(rows('schedules', ['id', 'type', 'title'], [plan.id, plan.type, plan.title]));
    for (const item of plan.items) {
      lines.push(rows('schedule_items', ['id', 'schedule_id', 'title'], [item.id, plan.id, item.title]));
    }
  }
  lines.push('COMMIT;', 'VACUUM;', '');
  return lines.join('\n');
}

const built = new Map(); // "cacheDir|iso3" -> Promise of the archive description

/**
 * The download archive of a language: {file, version, size}, where `version` is the text's date
 * (the "X-Version" of the download). Null for a language without text. Concurrent callers share
 * one build; a finished build is reused until the text or the plan fixtures change.
 */
export function ensureArchive(iso3, { cacheDir = defaultCacheDir(), plansFile = PLANS_FILE } = {}) {
  const key = `${cacheDir}|${iso3}|${plansFile}`;
  if (!built.has(key)) {
    const work = buildArchive(iso3, cacheDir, plansFile);
    built.set(key, work);
    work.catch(() => built.delete(key));
  }
  return built.get(key);
}

async function buildArchive(iso3, cacheDir, plansFile) {
  const text = await loadText(iso3, { cacheDir });
  if (!text) return null;
  const plansSource = await fs.readFile(plansFile);
  const stamp = createHash('sha256')
    .update(JSON.stringify([FORMAT_VERSION, text.stamp]))
    .update(plansSource)
    .digest('hex')
    .slice(0, 16);
  const file = path.join(cacheDir, `bible-${iso3}-${stamp}.tar`);
  const version = text.date;
  try {
    const stat = await fs.stat(file);
    return { file, version, size: stat.size };
  } catch {
    // not built yet
  }
  await fs.mkdir(cacheDir, { recursive: true });
  const scratch = await fs.mkdtemp(path.join(cacheDir, `build-${iso3}-`));
  try {
    const dbFile = path.join(scratch, `${iso3}.sqlite`);
    const plans = await loadPlans(iso3, plansFile);
    await execScript(dbFile, databaseScript(text, plans));
    const mtime = Math.floor(Date.parse(`${text.date}T00:00:00Z`) / 1000) || 0;
    const archive = tarArchive([{ name: `${iso3}.sqlite`, data: await fs.readFile(dbFile) }], { mtimeSeconds: mtime });
    const tmp = path.join(scratch, 'archive.tar');
    await fs.writeFile(tmp, archive);
    await fs.rename(tmp, file);
    const names = await fs.readdir(cacheDir);
    await Promise.all(names
      .filter((n) => n.startsWith(`bible-${iso3}-`) && n !== path.basename(file))
      .map((n) => fs.rm(path.join(cacheDir, n), { force: true })));
    return { file, version, size: archive.length };
  } finally {
    await fs.rm(scratch, { recursive: true, force: true });
  }
}
