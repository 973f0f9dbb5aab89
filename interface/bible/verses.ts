// The verse identifier and the pure operations on it. A verse identifier ("vx") is eight decimal
// digits: book (2), chapter (3) and verse (3), each left-padded with "0". Because the widths are
// fixed, a plain text sort of identifiers is canonical order; callers rely on that.

import { bookName, BookNames } from './books';

export type VX = string;

/** A verse as the service and the offline database deliver it. */
export interface Verse {
  vx: VX;
  /** The verse text; spans between asterisks are italic. */
  content: string;
  heading?: string | null;
  reference?: string | { value: string } | null;
  /** Offline rows carry the other columns of the verses table too. */
  [column: string]: unknown;
}

export interface VerseParts {
  book: number;
  chapter: number;
  verse: number;
}

export interface VerseRange {
  book: number;
  chapter: number;
  start: number;
  end: number;
  /** The contents of the covered verses, joined by one space. */
  content: string;
}

export interface ReferenceToken {
  range: VerseRange;
  label: string;
  /** Printed before the label: "", ", " or "; ". */
  separator: '' | ', ' | '; ';
}

/** Book-name list: position book - 1 holds the name to print; it may have holes. */
export type BookNameList = ReadonlyArray<string | null | undefined>;

export interface Location {
  book: number;
  chapter: number;
  label: string;
}

export type InterleavedRow<V, M> =
  | (V & { displayIdx: number })
  | (V & { displayIdx: number; model: M; secondary: true });

/** The identifier of book, chapter and verse; a number too long for its field is kept whole. */
export function vx(book: number | string = 1, chapter: number | string = 1, verse: number | string = 1): VX {
  return String(book).padStart(2, '0') + String(chapter).padStart(3, '0') + String(verse).padStart(3, '0');
}

export function parseVX(id: VX): VerseParts {
  return {
    book: Number.parseInt(id.slice(0, 2), 10),
    chapter: Number.parseInt(id.slice(2, 5), 10),
    verse: Number.parseInt(id.slice(5, 8), 10),
  };
}

/** The next verse of the same chapter; never crosses into another chapter. */
export function next(id: VX): VX {
  const { book, chapter, verse } = parseVX(id);
  return vx(book, chapter, verse + 1);
}

/**
 * The previous verse of the same chapter. Before verse 1 comes verse 0, which names no verse
 * and serves only to ask whether a neighbouring verse is selected.
 */
export function previous(id: VX): VX {
  const { book, chapter, verse } = parseVX(id);
  return vx(book, chapter, verse - 1);
}

/**
 * Book, chapter and "<name> <chapter>" of a chapter reply, the book named as the translation names
 * it (`bookName`), or null without verses or name.
 */
export function locationOf(
  verses: ReadonlyArray<{ vx: VX }> | null | undefined,
  meta: { book?: { canonical?: string | null; title?: string | null } | null } | null | undefined,
): Location | null {
  const first = verses?.[0];
  const name = bookName(meta?.book);
  if (!first || !name) return null;
  const { book, chapter } = parseVX(first.vx);
  return { book, chapter, label: `${name} ${chapter}` };
}

/**
 * Groups verses into ranges of consecutive verses, ordered by book, chapter and verse. A verse
 * given twice opens a second one-verse range.
 */
export function verseIntoRanges(verses: ReadonlyArray<{ vx: VX; content?: string | null }> | null | undefined): VerseRange[] {
  if (!Array.isArray(verses) || verses.length === 0) return [];
  const parsed = verses
    .map((v) => ({ ...parseVX(v.vx), content: v.content ?? '' }))
    .sort((a, b) => a.book - b.book || a.chapter - b.chapter || a.verse - b.verse);

  const ranges: VerseRange[] = [];
  let last: VerseRange | undefined;
  for (const v of parsed) {
    if (last && last.book === v.book && last.chapter === v.chapter && v.verse === last.end + 1) {
      last.end = v.verse;
      last.content = `${last.content} ${v.content}`;
    } else {
      last = { book: v.book, chapter: v.chapter, start: v.verse, end: v.verse, content: v.content };
      ranges.push(last);
    }
  }
  return ranges;
}

function versesOf(range: VerseRange): string {
  return range.start === range.end ? `${range.start}` : `${range.start}-${range.end}`;
}

function nameOf(names: BookNameList, book: number): string {
  return names[book - 1] ?? '';
}

/**
 * Ranges as one reference string ("John 3:16-17, 19, 4:1; Acts 2:1"): books in ascending order,
 * ranges of a book in the order given, a chapter written only where it changes.
 */
export function rangesIntoReferenceString(ranges: readonly VerseRange[], names: BookNameList): string {
  const groups = new Map<number, { chapter: number | null; refs: string[] }>();
  for (const range of ranges) {
    let group = groups.get(range.book);
    if (!group) groups.set(range.book, (group = { chapter: null, refs: [] }));
    const prefix = group.chapter === range.chapter ? '' : `${range.chapter}:`;
    group.refs.push(prefix + versesOf(range));
    group.chapter = range.chapter;
  }
  return [...groups.entries()]
    .sort(([a], [b]) => a - b)
    .map(([book, group]) => `${nameOf(names, book)} ${group.refs.join(', ')}`)
    .join('; ');
}

/** Ranges as clickable tokens in the order given, each label as short as its neighbours allow. */
export function rangesIntoTokens(ranges: readonly VerseRange[], names: BookNameList): ReferenceToken[] {
  const tokens: ReferenceToken[] = [];
  let book: number | null = null;
  let chapter: number | null = null;
  for (const range of ranges) {
    const verses = versesOf(range);
    if (range.book !== book) {
      const short = BookNames.shortName(nameOf(names, range.book));
      tokens.push({ range, label: `${short} ${range.chapter}:${verses}`, separator: book === null ? '' : '; ' });
    } else if (range.chapter !== chapter) {
      tokens.push({ range, label: `${range.chapter}:${verses}`, separator: ', ' });
    } else {
      tokens.push({ range, label: verses, separator: ', ' });
    }
    book = range.book;
    chapter = range.chapter;
  }
  return tokens;
}

/** The ranges' contents as one quotation, gaps marked by an ellipsis. */
export function rangesIntoContentString(ranges: readonly VerseRange[]): string {
  return ranges
    .map((r) => r.content)
    .join('... ')
    .replace(/[.;:]\.\.\./g, '...');
}

const ESCAPES: Record<string, string> = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

function escapeHtml(text: string): string {
  return text.replace(/[&<>"']/g, (c) => ESCAPES[c]);
}

/**
 * Verse or heading text as markup: spans between asterisks become italic (an unpaired last
 * asterisk italicises the rest), and everything else is escaped, so the italic elements are the
 * only markup in the result.
 */
export function toHtml(text: string | null | undefined): string {
  return (text ?? '')
    .split('*')
    .map((piece, i) => (i % 2 === 1 ? `<i>${escapeHtml(piece)}</i>` : escapeHtml(piece)))
    .join('');
}

/**
 * Rows of two translations paired by position, not by identifier: when the translations number a
 * chapter differently, the longer list's surplus follows alone.
 */
export function interleaveVerses<V extends object, M>(
  primary: readonly V[],
  secondary: readonly V[],
  model: M,
): InterleavedRow<V, M>[] {
  const rows: InterleavedRow<V, M>[] = [];
  const length = Math.max(primary.length, secondary.length);
  for (let p = 0; p < length; p++) {
    if (p < primary.length) rows.push({ ...primary[p], displayIdx: p });
    if (p < secondary.length) rows.push({ ...secondary[p], model, secondary: true as const, displayIdx: p });
  }
  return rows;
}
