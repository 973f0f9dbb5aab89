// The text of result rows: a short excerpt around the first place where the searched words stand,
// with every searched word in it marked. Words are compared as the search service compares them:
// runs of letters and digits, folded to lower case without accents, so "corazon" marks "Corazón"
// and a quoted or plain phrase marks its words where they stand together. Reply text is escaped as
// it is placed; the keyword span and the italics of verse text (spans between asterisks) are the
// only markup.

const ESCAPES: Record<string, string> = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

export function escapeHtml(text: string): string {
  return text.replace(/[&<>"']/g, (c) => ESCAPES[c]);
}

/** The comparison form of a text: decomposed, combining marks dropped, lower case. */
export function fold(text: string): string {
  return text.normalize('NFD').replace(/\p{M}+/gu, '').toLowerCase();
}

const WORD = /[\p{L}\p{N}]+/gu;
// A word as it stands in the text, its accents included.
const TEXT_WORD = /[\p{L}\p{N}\p{M}]+/gu;

const foldedWords = (text: string): string[] => fold(text).match(WORD) ?? [];

/** What a term asks to be marked: single words and phrases (two or more words in a row), folded. */
export interface MarkedTerms {
  words: Set<string>;
  phrases: string[][];
}

/**
 * The parts of a term that a result shows: words separated by spaces or commas, "+word" and a
 * quoted phrase; "-word" asks for the word's absence, so it is never marked. An unclosed quote runs
 * to the end of the term. A word the folding splits ("don't") is a phrase of its parts.
 */
export function markedTerms(term: string): MarkedTerms {
  const marked: MarkedTerms = { words: new Set(), phrases: [] };
  for (const m of term.matchAll(/([+-]?)"([^"]*)"?|([+-]?)([^\s,"]+)/g)) {
    const sign = m[2] !== undefined ? m[1] : m[3];
    const parts = foldedWords(m[2] ?? m[4]);
    if (sign === '-' || parts.length === 0) continue;
    if (parts.length === 1) marked.words.add(parts[0]);
    else marked.phrases.push(parts);
  }
  return marked;
}

interface Token {
  word: string;
  start: number;
  end: number;
}

function tokens(source: string): Token[] {
  const out: Token[] = [];
  for (const m of source.matchAll(TEXT_WORD)) {
    const start = m.index;
    const end = start + m[0].length;
    for (const word of foldedWords(m[0])) out.push({ word, start, end });
  }
  return out;
}

/** The character spans of the source that the term's words and phrases cover, in order. */
export function matchSpans(source: string, terms: MarkedTerms): Array<[number, number]> {
  const list = tokens(source);
  const spans: Array<[number, number]> = [];
  for (let i = 0; i < list.length; i++) {
    if (terms.words.has(list[i].word)) spans.push([list[i].start, list[i].end]);
    for (const phrase of terms.phrases) {
      if (i + phrase.length > list.length || !phrase.every((word, j) => list[i + j].word === word)) continue;
      spans.push([list[i].start, list[i + phrase.length - 1].end]);
    }
  }
  return spans.sort((a, b) => a[0] - b[0] || b[1] - a[1]);
}

export const SNIPPET_CONTEXT = 4;

interface Piece {
  text: string;
  start: number;
}

/** The source split at runs of whitespace, each piece with its place in the source. */
function pieces(source: string): Piece[] {
  return [...source.matchAll(/\S+/g)].map((m) => ({ text: m[0], start: m.index }));
}

/**
 * The snippet markup, or null when the source holds none of the term's words: the pieces of the
 * first match with four more on either side, "..." where the text was cut, and every matched word
 * in them marked. With `italics`, asterisks mark italic runs of verse text.
 */
export function snippet(source: string, term: string, { italics = false } = {}): string | null {
  if (term.trim() === '' || source === '') return null;
  const spans = matchSpans(source, markedTerms(term));
  if (spans.length === 0) return null;
  const all = pieces(source);
  const [first, last] = spans[0];
  const a = all.findIndex((piece) => piece.start + piece.text.length > first);
  const b = all.findIndex((piece) => piece.start + piece.text.length >= last);
  const from = Math.max(0, a - SNIPPET_CONTEXT);
  const to = Math.min(all.length, b + SNIPPET_CONTEXT + 1);
  const italic = italics ? italicPieces(all) : all.map(() => false);
  const kept = [];
  for (let i = from; i < to; i++) kept.push(wrapItalic(markPiece(all[i], spans, italics), italic[i]));
  return `${from > 0 ? '...' : ''}${kept.join(' ')}${to < all.length ? '...' : ''}`;
}

/** The whole text with every matched word marked (for short texts such as titles). */
export function markAll(text: string, term: string): string {
  const spans = term.trim() === '' ? [] : matchSpans(text, markedTerms(term));
  return spans.length === 0 ? escapeHtml(text) : markPiece({ text, start: 0 }, spans, false);
}

const KEYWORD_OPEN = '<span class="search-keyword">';

// A mark that runs over several pieces (a phrase) is closed at each piece's end and opened again
// in the next, so it never holds the space between them or an italic boundary.
function markPiece(piece: Piece, spans: ReadonlyArray<[number, number]>, italics: boolean): string {
  let out = '';
  let run = '';
  let open = false;
  const flush = () => {
    if (run !== '') out += open ? `${KEYWORD_OPEN}${escapeHtml(run)}</span>` : escapeHtml(run);
    run = '';
  };
  for (let i = 0; i < piece.text.length; ) {
    const at = piece.start + i;
    const char = String.fromCodePoint(piece.text.codePointAt(i)!);
    i += char.length;
    if (italics && char === '*') continue;
    const inside = spans.some(([start, end]) => at >= start && at < end);
    if (inside !== open) {
      flush();
      open = inside;
    }
    run += char;
  }
  flush();
  return out;
}

const wrapItalic = (markup: string, italic: boolean) => (italic ? `<i>${markup}</i>` : markup);

// Asterisks mark italics in verse text, so a cut may fall inside an italic span: each piece is
// italic when it starts inside a span or holds an asterisk, and carries no asterisk of its own.
function italicPieces(all: readonly Piece[]): boolean[] {
  let inside = false;
  return all.map(({ text }) => {
    const marks = text.split('*').length - 1;
    const italic = inside || marks > 0;
    if (marks % 2 === 1) inside = !inside;
    return italic;
  });
}

/** The text of an HTML fragment, without running or loading anything in it. */
export function htmlText(html: string): string {
  if (typeof DOMParser === 'undefined') return html.replace(/<[^>]*>/g, '');
  // A parsed document that is never attached runs no script and loads no image.
  return new DOMParser().parseFromString(html, 'text/html').body.textContent ?? '';
}
