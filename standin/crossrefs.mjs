// Cross-references from the English text module's own notes: each `<note type="crossReference">`
// names the passages a phrase of its verse quotes or alludes to. The table holds them in both
// directions: from the verse (with the phrase before the note) and to every verse it names.
import fs from 'node:fs/promises';
import path from 'node:path';
import { BOOKS, bookByModuleKey, vx } from './books.mjs';
import { defaultCacheDir } from './paths.mjs';
import { exportModule, parseExport } from './sword.mjs';
import { moduleInfo, removeStale, writeAtomically } from './text.mjs';

const MODULE = 'engWEB2015eb';
// Bump whenever the notes are read differently, so that cached tables are made again.
const FORMAT = 2;

// Names the module's notes use for books, where they differ from the canonical ones.
const ALIASES = { Psalm: 19, Psalms: 19, 'Song of Songs': 22, 'Song of Solomon': 22, Revelation: 66 };
const byName = new Map([...BOOKS.map((b) => [b.canonical, b.id]), ...Object.entries(ALIASES)]);
const NAMES = [...byName.keys()].sort((a, b) => b.length - a.length);

const OPENING_QUOTES = /[“‘"]/g;

/**
 * The passages of a note's reference text ("Exodus 23:13; Psalm 16:4", "Ezra 4:24; 5:1",
 * "2 Chronicles 36:22,23", "Isaiah 61:1-4", "2 Kings 6:31–7:20"): [{book, chapter, start, end}].
 * Any passage of the list may open with "See" or close with the edition it follows ("LXX"). A
 * range across chapters becomes one passage per chapter; `end` is null where a passage runs to
 * its chapter's end, which the note does not say. Books outside the 66 are skipped, and so is
 * anything that does not read as a passage.
 */
export function parseReferences(text) {
  const out = [];
  let book = null;
  for (const raw of text.split(';')) {
    let part = raw.trim().replace(/^See\s+/, '').replace(/\s+[A-Z]{2,}$/, '');
    const name = NAMES.find((n) => part.startsWith(`${n} `));
    if (name) {
      book = byName.get(name);
      part = part.slice(name.length).trim();
    } else if (/^[A-Z]/.test(part)) {
      book = null; // a book this table does not serve
      continue;
    }
    if (book === null) continue;
    const m = /^(\d+):(\d+)(?:[-–](\d+)(?::(\d+))?)?((?:,\s*\d+(?:[-–]\d+)?)*)$/.exec(part);
    if (!m) continue;
    const chapter = Number(m[1]);
    const start = Number(m[2]);
    if (m[4] !== undefined) {
      const last = Number(m[3]);
      out.push({ book, chapter, start, end: null });
      for (let c = chapter + 1; c < last; c++) out.push({ book, chapter: c, start: 1, end: null });
      out.push({ book, chapter: last, start: 1, end: Number(m[4]) });
      continue;
    }
    out.push({ book, chapter, start, end: Number(m[3] ?? m[2]) });
    for (const extra of m[5].split(',').map((s) => s.trim()).filter(Boolean)) {
      const [a, b] = extra.split(/[-–]/).map(Number);
      out.push({ book, chapter, start: a, end: b ?? a });
    }
  }
  return out;
}

const stripTags = (markup) =>
  markup
    .replace(/<note\b[\s\S]*?<\/note>/g, '')
    .replace(/<[^>]+>/g, '')
    .replace(/&amp;/g, '&')
    .replace(/&lt;/g, '<')
    .replace(/&gt;/g, '>')
    .replace(/&quot;/g, '"');

/** The phrase a note sits after: from the last opening quotation mark before it, else the verse's start. */
export function phraseBefore(text) {
  const before = text.replace(/\s+/g, ' ');
  let start = 0;
  for (const m of before.matchAll(OPENING_QUOTES)) start = m.index + 1;
  return before.slice(start).replace(/^[\s,;:.!?’”'"]+|[\s,;:.!?’”'"]+$/g, '').trim();
}

/** The notes of an export: [{vx, phrase, references}], in text order. */
export function notesOf(exportText) {
  const notes = [];
  const lastVerse = new Map(); // "book:chapter" -> the chapter's last verse number
  for (const entry of parseExport(exportText)) {
    const book = bookByModuleKey(entry.book);
    if (!book) continue;
    const key = `${book.id}:${entry.chapter}`;
    lastVerse.set(key, Math.max(lastVerse.get(key) ?? 0, entry.verse));
    if (!entry.markup.includes('crossReference')) continue;
    const pattern = /<note type="crossReference">([\s\S]*?)<\/note>/g;
    for (const m of entry.markup.matchAll(pattern)) {
      const targets = [...m[1].matchAll(/<reference>([^<]*)<\/reference>/g)].map((r) => r[1]).join('; ');
      const references = parseReferences(targets);
      if (references.length === 0) continue;
      const phrase = phraseBefore(stripTags(entry.markup.slice(0, m.index)));
      notes.push({ vx: vx(book.id, entry.chapter, entry.verse), phrase: phrase.split(' ').length <= 24 ? phrase : '', references });
    }
  }
  for (const note of notes) {
    for (const r of note.references) r.end ??= lastVerse.get(`${r.book}:${r.chapter}`) ?? r.start;
  }
  return notes;
}

let loaded = null;

/** The notes of the English module, from the cache when the module's version matches. */
export function loadCrossReferences({ cacheDir = defaultCacheDir() } = {}) {
  loaded ??= (async () => {
    const info = await moduleInfo(MODULE);
    if (!info) return [];
    const file = path.join(cacheDir, `crossrefs-${FORMAT}-${info.version}.json`);
    try {
      return JSON.parse(await fs.readFile(file, 'utf8'));
    } catch {
      const notes = notesOf(await exportModule(MODULE));
      await writeAtomically(file, JSON.stringify(notes));
      await removeStale(cacheDir, 'crossrefs-', path.basename(file));
      return notes;
    }
  })();
  loaded.catch(() => (loaded = null));
  return loaded;
}

const inRange = (id, r) => {
  const [b, c, v] = [Number(id.slice(0, 2)), Number(id.slice(2, 5)), Number(id.slice(5))];
  return b === r.book && c === r.chapter && v >= r.start && v <= r.end;
};

/**
 * The explorer's cross-reference entries for the queried verses: every note of a queried verse,
 * and every note elsewhere that names a queried verse (its `value` is the noting verse's
 * reference, and its one reference is that verse).
 */
export function crossrefEntries(notes, verses, referenceOf) {
  const out = [];
  notes.forEach((note, i) => {
    const match = note.phrase ? 'phrase' : 'verse';
    if (verses.includes(note.vx)) {
      out.push({ id: `x${i}`, vx: note.vx, match, content: note.phrase || null, value: null, references: note.references });
    } else if (verses.some((id) => note.references.some((r) => inRange(id, r)))) {
      const [book, chapter, verse] = [Number(note.vx.slice(0, 2)), Number(note.vx.slice(2, 5)), Number(note.vx.slice(5))];
      out.push({ id: `r${i}`, vx: note.vx, match, content: note.phrase || null, value: referenceOf(note.vx), references: [{ book, chapter, start: verse, end: verse }] });
    }
  });
  return out;
}
