// The download archive: a tar holding "<language>.sqlite", an offline database built from the same
// converted text the online endpoints serve, with the plans laid out over that text. Each
// language's archive is built once per text stamp and format, and kept in the cache.
import { createHash } from 'node:crypto';
import fs from 'node:fs/promises';
import path from 'node:path';
import { vx } from './books.mjs';
import { defaultCacheDir } from './paths.mjs';
import { buildPlans } from './plans.mjs';
import { execScript, sqlLiteral } from './sqlite.mjs';
import { tarArchive } from './tar.mjs';
import { loadText } from './text.mjs';

// Bump whenever the database layout or the plans change.
const FORMAT_VERSION = 2;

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
  title TEXT NOT NULL,
  permalink TEXT NOT NULL,
  attribution TEXT
);
CREATE TABLE schedule_days (
  id INTEGER PRIMARY KEY,
  schedule_id INTEGER NOT NULL REFERENCES schedules (id),
  title TEXT NOT NULL,
  main TEXT NOT NULL,
  questions TEXT NOT NULL
);
CREATE INDEX schedule_days_by_schedule ON schedule_days (schedule_id, id);
-- A day's passages point into the verses table rather than copying the text.
CREATE TABLE schedule_passages (
  item_id INTEGER NOT NULL,
  seq INTEGER NOT NULL,
  reference TEXT NOT NULL,
  book_id INTEGER NOT NULL,
  chapter INTEGER NOT NULL,
  first INTEGER NOT NULL,
  last INTEGER NOT NULL,
  PRIMARY KEY (item_id, seq)
) WITHOUT ROWID;
-- An item row carries its nested parts as JSON text: content {main, questions}, references
-- {value, verses} and the expanded plan, the same shapes the plan endpoints send.
CREATE VIEW schedule_items AS
SELECT d.id, d.schedule_id, d.title,
  json_object('main', d.main, 'questions', json(d.questions)) AS content,
  json_object(
    'value', json((SELECT json_group_array(p.reference) FROM (SELECT reference FROM schedule_passages WHERE item_id = d.id ORDER BY seq) p)),
    'verses', json((SELECT json_group_array(json_object('vx', v.vx, 'reference', v.reference, 'content', v.content))
      FROM (SELECT v.vx, v.reference, v.content FROM schedule_passages p
            JOIN verses v ON v.book_id = p.book_id AND v.chapter = p.chapter AND v.id BETWEEN p.first AND p.last
            WHERE p.item_id = d.id ORDER BY p.seq, v.id) v))
  ) AS "references",
  (SELECT json_object('id', CAST(s.id AS TEXT), 'title', s.title, 'attribution', s.attribution, 'permalink', s.permalink, 'type', s.type)
     FROM schedules s WHERE s.id = d.schedule_id) AS schedule
FROM schedule_days d;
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
    lines.push(rows('schedules', ['id', 'type', 'title', 'permalink', 'attribution'], [plan.id, plan.type, plan.title, plan.permalink, plan.attribution]));
    for (const item of plan.items) {
      lines.push(rows('schedule_days', ['id', 'schedule_id', 'title', 'main', 'questions'],
        [item.id, plan.id, item.title, item.main, JSON.stringify(item.questions)]));
      item.passages.forEach((p, seq) => {
        lines.push(rows('schedule_passages', ['item_id', 'seq', 'reference', 'book_id', 'chapter', 'first', 'last'],
          [item.id, seq, p.reference, p.book, p.chapter, p.first, p.last]));
      });
    }
  }
  lines.push('COMMIT;', 'VACUUM;', '');
  return lines.join('\n');
}

const built = new Map(); // "cacheDir|iso3" -> Promise of the archive description

/**
 * The download archive of a language: {file, version, size}, where `version` is the text's date
 * (the "X-Version" of the download). Null for a language without text. Concurrent callers share
 * one build; a finished build is reused until the text or the format changes.
 */
export function ensureArchive(iso3, { cacheDir = defaultCacheDir() } = {}) {
  const key = `${cacheDir}|${iso3}`;
  if (!built.has(key)) {
    const work = buildArchive(iso3, cacheDir);
    built.set(key, work);
    work.catch(() => built.delete(key));
  }
  return built.get(key);
}

async function buildArchive(iso3, cacheDir) {
  const text = await loadText(iso3, { cacheDir });
  if (!text) return null;
  const stamp = createHash('sha256')
    .update(JSON.stringify([FORMAT_VERSION, text.stamp]))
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
    const plans = buildPlans(text);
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
