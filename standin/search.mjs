// Search over the served text of a translation, an account's notes and the library fixtures.
//
// The Bible facet runs on an inverted index (folded word -> verse numbers with counts) built once
// per text and kept for the life of the process: a query touches only the posting lists of its
// words, never the whole text. Words are runs of letters and digits, compared in a folded form
// (lower case, accents removed), so "agua" finds "Agua" and "esta" finds "está", and a word
// matches only a whole word ("water" does not find "waters"). A verse's heading is part of it.
//
// Query syntax: words separated by spaces or commas match any of them; "+word" must be present,
// "-word" must be absent, and a quoted phrase must appear as written (in folded form). Results
// are ranked by BM25 over the verses, or listed in canonical order.
import { nameKey } from './booknames.mjs';
import { vx } from './books.mjs';

const K1 = 1.2;
const B = 0.75;
export const MAX_RESULTS = 100;
const DEFAULT_MAX = 10;

export const FACETS = ['bible', 'reference', 'note', 'notes', 'library', 'schedule'];

// Book groups by key, over book numbers 1..66.
export const BOOK_GROUPS = {
  'new testament': (b) => b > 39,
  'old testament': (b) => b <= 39,
  pentateuch: (b) => b <= 5,
  historical: (b) => b >= 6 && b <= 17,
  poetry: (b) => b >= 18 && b <= 22,
  'major prophets': (b) => b >= 23 && b <= 27,
  'minor prophets': (b) => b >= 28 && b <= 39,
  gospels: (b) => b >= 40 && b <= 43,
  personal: (b) => b >= 54 && b <= 57,
  church: (b) => b >= 45 && b <= 53,
  general: (b) => b >= 58,
};

/** The comparison form of a text: decomposed, combining marks dropped, lower case. */
export function fold(text) {
  return String(text ?? '').normalize('NFD').replace(/\p{M}+/gu, '').toLowerCase();
}

const WORD = /[\p{L}\p{N}]+/gu;

/** The folded words of a text, in order. */
export function words(text) {
  return fold(text).match(WORD) ?? [];
}

/**
 * The parts of a search term: {any, all, none, phrases}, each a list of folded words (a phrase a
 * list of lists). An unclosed quote runs to the end of the term.
 */
export function parseQuery(term) {
  const query = { any: [], all: [], none: [], phrases: [] };
  const text = String(term ?? '');
  const pattern = /([+-]?)"([^"]*)"?|([+-]?)([^\s,"]+)/g;
  for (const m of text.matchAll(pattern)) {
    if (m[2] !== undefined) {
      const phrase = words(m[2]);
      if (phrase.length === 0) continue;
      if (m[1] === '-') query.none.push(...(phrase.length === 1 ? phrase : []));
      else if (phrase.length === 1) query.all.push(phrase[0]);
      else query.phrases.push(phrase);
      continue;
    }
    const parts = words(m[4]);
    if (parts.length === 0) continue;
    // "don't" folds to two words: they must stand together, so it reads as a phrase.
    const sign = m[3];
    if (parts.length > 1 && sign !== '-') query.phrases.push(parts);
    else if (sign === '+') query.all.push(...parts);
    else if (sign === '-') query.none.push(...parts);
    else query.any.push(parts[0]);
  }
  return query;
}

const isEmptyQuery = (q) => q.any.length + q.all.length + q.phrases.length === 0;

// ---- the Bible index ----

/** Ascending document numbers present in both sorted lists. */
function intersect(a, b) {
  const out = [];
  for (let i = 0, j = 0; i < a.length && j < b.length; ) {
    if (a[i] === b[j]) {
      out.push(a[i]);
      i++;
      j++;
    } else if (a[i] < b[j]) i++;
    else j++;
  }
  return Uint32Array.from(out);
}

// A token between a verse's heading and its text, which no phrase can match across.
const BREAK = 0xffffffff;

/**
 * The words of a verse as they read on screen: its heading's (a psalm title leads to the verse
 * it heads), a break, then its text's. Italic asterisks are markup, not word breaks: a supplied
 * pronoun joined to its verb ("sáca*lo*") is the one word "sácalo".
 */
export function verseWords(verse) {
  const text = words(verse.content.replace(/\*/g, ''));
  return verse.heading ? [...words(verse.heading.replace(/\*/g, '')), null, ...text] : text;
}

// Documents are verses in canonical order, so document order is book order. Each posting list
// holds its documents ascending with the word's BM25 weight in each, computed at build time; a
// query only adds weights and marks documents in arrays the size of the text.
class BibleIndex {
  constructor(text) {
    this.docs = []; // {book, chapter, verse, tokens: Uint32Array}
    this.vocabulary = new Map(); // folded word -> term number
    const lists = []; // term number -> [doc, count, doc, count, ...]
    let totalLength = 0;
    for (const book of text.books) {
      for (const chapter of book.chapters) {
        for (const verse of chapter.verses) {
          const doc = this.docs.length;
          const list = verseWords(verse);
          const tokens = new Uint32Array(list.length);
          const counts = new Map();
          list.forEach((w, i) => {
            if (w === null) {
              tokens[i] = BREAK;
              return;
            }
            let term = this.vocabulary.get(w);
            if (term === undefined) {
              term = lists.length;
              this.vocabulary.set(w, term);
              lists.push([]);
            }
            tokens[i] = term;
            counts.set(term, (counts.get(term) ?? 0) + 1);
          });
          for (const [term, count] of counts) lists[term].push(doc, count);
          totalLength += list.length;
          this.docs.push({ book, chapter: chapter.number, verse, tokens });
        }
      }
    }
    const n = this.docs.length;
    const average = totalLength / Math.max(1, n);
    this.books = Uint8Array.from(this.docs, (d) => d.book.id);
    this.postings = lists.map((list) => {
      const size = list.length / 2;
      const idf = Math.log(1 + (n - size + 0.5) / (size + 0.5));
      const docs = new Uint32Array(size);
      const weights = new Float32Array(size);
      for (let i = 0; i < size; i++) {
        const doc = list[2 * i];
        const tf = list[2 * i + 1];
        const norm = 1 - B + (B * this.docs[doc].tokens.length) / average;
        docs[i] = doc;
        weights[i] = (idf * tf * (K1 + 1)) / (tf + K1 * norm);
      }
      return { docs, weights, best: weights.reduce((a, w) => Math.max(a, w), 0) };
    });
    this.scores = new Float64Array(n);
    this.marks = new Uint8Array(n);
  }

  #posting(word) {
    const term = this.vocabulary.get(word);
    return term === undefined ? null : this.postings[term];
  }

  #containsPhrase(doc, terms) {
    const tokens = this.docs[doc].tokens;
    outer: for (let i = 0; i + terms.length <= tokens.length; i++) {
      for (let j = 0; j < terms.length; j++) if (tokens[i + j] !== terms[j]) continue outer;
      return true;
    }
    return false;
  }

  /** Documents holding every word of the phrase in a row, ascending. */
  #phraseDocs(phrase) {
    const terms = phrase.map((w) => this.vocabulary.get(w));
    if (terms.some((t) => t === undefined)) return new Uint32Array(0);
    const lists = terms.map((t) => this.postings[t].docs).sort((a, b) => a.length - b.length);
    let docs = lists[0];
    for (const list of lists.slice(1)) docs = intersect(docs, list);
    return docs.filter((doc) => this.#containsPhrase(doc, terms));
  }

  /**
   * The matching documents: {total, top} where `top` holds the first `limit` documents in the
   * asked order (book order, or best score first with book order between equal scores).
   */
  search(query, allowBook, { order = 'relevance', limit = 10, descending = false } = {}) {
    const { scores, marks, books } = this;
    scores.fill(0);
    marks.fill(0);
    const add = (posting) => {
      if (!posting) return;
      for (let i = 0; i < posting.docs.length; i++) scores[posting.docs[i]] += posting.weights[i];
    };
    const scored = [...query.all, ...query.any, ...query.phrases.flat()];
    for (const word of scored) add(this.#posting(word));
    // Words of the term that stand together in a verse, as typed, rank it above scattered ones.
    if (query.any.length > 1) {
      const together = this.#phraseDocs(query.any);
      const bonus = query.any.reduce((sum, w) => sum + (this.#posting(w)?.best ?? 0), 0);
      for (const doc of together) scores[doc] += bonus;
    }

    // With something required, optional words only rank; otherwise one of them must be present.
    const required = [
      ...query.all.map((w) => this.#posting(w)?.docs ?? new Uint32Array(0)),
      ...query.phrases.map((p) => this.#phraseDocs(p)),
    ];
    if (required.length) {
      let docs = required.sort((a, b) => a.length - b.length)[0];
      for (const list of required.slice(1)) docs = intersect(docs, list);
      for (const doc of docs) marks[doc] = 1;
    } else {
      for (const word of query.any) {
        const posting = this.#posting(word);
        if (posting) for (const doc of posting.docs) marks[doc] = 1;
      }
    }
    for (const word of query.none) {
      const posting = this.#posting(word);
      if (posting) for (const doc of posting.docs) marks[doc] = 0;
    }

    let total = 0;
    const inOrder = [];
    const heap = new TopScores(limit);
    for (let doc = 0; doc < marks.length; doc++) {
      if (marks[doc] === 0 || !allowBook(books[doc])) continue;
      total++;
      if (order === 'book') {
        if (descending) inOrder.push(doc);
        else if (inOrder.length < limit) inOrder.push(doc);
      } else heap.offer(doc, scores[doc]);
    }
    if (order === 'book') return { total, top: descending ? inOrder.reverse().slice(0, limit) : inOrder };
    return { total, top: heap.sorted() };
  }
}

/** The best `size` documents by score; on equal scores the earlier document wins. */
class TopScores {
  constructor(size) {
    this.size = size;
    this.items = []; // a min-heap of [score, doc] by (score, -doc)
  }

  static #less(a, b) {
    return a[0] < b[0] || (a[0] === b[0] && a[1] > b[1]);
  }

  offer(doc, score) {
    if (this.size <= 0) return;
    const items = this.items;
    const item = [score, doc];
    if (items.length < this.size) {
      items.push(item);
      for (let i = items.length - 1; i > 0; ) {
        const parent = (i - 1) >> 1;
        if (!TopScores.#less(items[i], items[parent])) break;
        [items[i], items[parent]] = [items[parent], items[i]];
        i = parent;
      }
      return;
    }
    if (!TopScores.#less(items[0], item)) return;
    items[0] = item;
    for (let i = 0; ; ) {
      const l = 2 * i + 1;
      const r = l + 1;
      let least = i;
      if (l < items.length && TopScores.#less(items[l], items[least])) least = l;
      if (r < items.length && TopScores.#less(items[r], items[least])) least = r;
      if (least === i) break;
      [items[i], items[least]] = [items[least], items[i]];
      i = least;
    }
  }

  sorted() {
    return [...this.items].sort((a, b) => (TopScores.#less(a, b) ? 1 : TopScores.#less(b, a) ? -1 : 0)).map((item) => item[1]);
  }
}

const indexes = new WeakMap(); // text record -> BibleIndex

/** The index of a converted text, built on first use and kept with the text. */
export function bibleIndex(text) {
  let index = indexes.get(text);
  if (!index) {
    index = new BibleIndex(text);
    indexes.set(text, index);
  }
  return index;
}

// ---- references ----

/** Book and chapter (and verse range) of a term like "John 4:10", "jn 4", "1 Cor 13:4-7". */
export function parseReference(term, books) {
  const m = /^\s*(\d?\s*[\p{L}][\p{L}\s.]*?)\.?\s*(\d{1,3})(?:\s*:\s*(\d{1,3})(?:\s*-\s*(\d{1,3}))?)?\s*$/u.exec(String(term ?? ''));
  if (!m) return null;
  const name = nameKey(m[1]);
  if (!name) return null;
  const names = (b) => [b.canonical, b.title, ...(b.abbreviations ?? [])].map(nameKey);
  const book =
    books.find((b) => names(b).includes(name)) ??
    (name.length >= 3 ? books.find((b) => names(b).some((n) => n.startsWith(name))) : undefined);
  if (!book) return null;
  const chapter = book.chapters.find((c) => c.number === Number(m[2]));
  if (!chapter) return null;
  const start = m[3] === undefined ? null : Number(m[3]);
  const end = m[4] === undefined ? start : Math.max(start, Number(m[4]));
  const verses = chapter.verses.filter((v) => start === null || (v.id >= start && v.id <= end));
  return verses.length ? { book, chapter, verses } : null;
}

// ---- items ----

function verseItem(book, chapterNumber, verse) {
  const value = `${book.title} ${chapterNumber}:${verse.id}`;
  return {
    id: vx(book.id, chapterNumber, verse.id),
    reference: { value, book: book.id, chapter: chapterNumber, start: verse.id },
    content: verse.content,
  };
}

/** Whether a small text record (a note, a resource) matches the query, with a simple score. */
function recordMatch(query, text) {
  const list = words(text);
  const present = new Set(list);
  if (query.none.some((w) => present.has(w))) return null;
  if (!query.all.every((w) => present.has(w))) return null;
  const joined = ` ${list.join(' ')} `;
  if (!query.phrases.every((p) => joined.includes(` ${p.join(' ')} `))) return null;
  const hits = query.any.filter((w) => present.has(w)).length;
  if (query.all.length + query.phrases.length === 0 && hits === 0) return null;
  let score = hits + query.all.length + query.phrases.length;
  for (const w of [...query.any, ...query.all]) score += list.filter((x) => x === w).length / (list.length + 1);
  return score;
}

function rankRecords(query, records, textOf) {
  const found = [];
  records.forEach((record, i) => {
    const score = recordMatch(query, textOf(record));
    if (score !== null) found.push({ record, score, i });
  });
  return found;
}

const noteText = (note) => [note.title, note.plaintext, note.excerpt].filter((t) => typeof t === 'string').join('\n');
const resourceText = (r) => [r.title, r.author, r.publisher, r.description, r.category].filter((t) => typeof t === 'string').join('\n');

// ---- request reading ----

export class SearchInputError extends Error {}

/** The cursor of a page: the offset into every facet's results, as base64url JSON. */
export function encodeCursor(offset) {
  return Buffer.from(JSON.stringify({ offset })).toString('base64url');
}

export function decodeCursor(cursor) {
  if (cursor === null || cursor === '') return 0;
  let value;
  try {
    value = JSON.parse(Buffer.from(cursor, 'base64url').toString('utf8'));
  } catch {
    throw new SearchInputError('The cursor is not valid.');
  }
  const offset = value?.offset;
  if (!Number.isInteger(offset) || offset < 0) throw new SearchInputError('The cursor is not valid.');
  return offset;
}

/** The search request's parameters, checked: {facets, groups, keywords, offset, max, order, sort}. */
export function readSearchParams(params) {
  const facets = [...new Set(params.getAll('facets[]'))];
  const unknown = facets.filter((f) => !FACETS.includes(f));
  if (unknown.length) throw new SearchInputError(`Unknown facets: ${unknown.join(', ')}.`);
  const maxText = params.get('max');
  let max = DEFAULT_MAX;
  if (maxText !== null && maxText !== '') {
    max = Number(maxText);
    if (!Number.isInteger(max) || max < 1) throw new SearchInputError('max must be a whole number from 1.');
    max = Math.min(max, MAX_RESULTS);
  }
  const order = params.get('order') === 'book' ? 'book' : 'relevance';
  const sort = params.get('sort') === 'asc' ? 'asc' : params.get('sort') === 'desc' ? 'desc' : order === 'book' ? 'asc' : 'desc';
  return {
    facets: facets.length ? facets : ['bible'],
    groups: params.getAll('groups[]'),
    keywords: params.get('keywords') ?? '',
    offset: decodeCursor(params.get('cursor')),
    max,
    order,
    sort,
  };
}

/** The book filter of a group list; an empty or wholly unknown list lets every book through. */
export function bookFilter(groups) {
  const tests = [];
  for (const group of groups) {
    const key = String(group).trim().toLowerCase();
    if (Object.hasOwn(BOOK_GROUPS, key)) tests.push(BOOK_GROUPS[key]);
    const book = /^book:(\d{1,2})$/.exec(key);
    if (book) tests.push((b) => b === Number(book[1]));
  }
  return tests.length ? (b) => tests.some((t) => t(b)) : () => true;
}

// ---- the search ----

/**
 * Answers a search: `text` is the translation's converted text (or null), `notes` the account's
 * notes, `library` the language's resources, `params` the checked parameters, `query` the request's
 * query text and `base` the service's origin (the next link is an absolute address).
 */
export function search({ text, notes = [], library = [], params, query: rawQuery, base, includes = ['meta', 'links'] }) {
  const query = parseQuery(params.keywords);
  const { offset, max } = params;
  const allow = bookFilter(params.groups);
  const facets = {};

  const ordered = (found, byBook) => {
    if (params.order === 'book') found.sort(byBook);
    else found.sort((a, b) => b.score - a.score || byBook(a, b));
    if (params.order === 'book' && params.sort === 'desc') found.reverse();
    return found;
  };

  for (const facet of params.facets) {
    if (facet === 'bible') {
      if (!text || isEmptyQuery(query)) {
        facets.bible = { total: 0, items: [] };
        continue;
      }
      const index = bibleIndex(text);
      const { total, top } = index.search(query, allow, {
        order: params.order,
        limit: offset + max,
        descending: params.sort === 'desc',
      });
      facets.bible = {
        total,
        items: top.slice(offset, offset + max).map((doc) => {
          const d = index.docs[doc];
          return verseItem(d.book, d.chapter, d.verse);
        }),
      };
    } else if (facet === 'reference') {
      const found = text ? parseReference(params.keywords, text.books) : null;
      const verses = found && allow(found.book.id) ? found.verses : [];
      facets.reference = {
        total: verses.length,
        items: verses.slice(offset, offset + max).map((v) => verseItem(found.book, found.chapter.number, v)),
      };
    } else if (facet === 'note' || facet === 'notes') {
      const live = notes.filter((n) => !n.deleted_at);
      const found = isEmptyQuery(query) ? [] : ordered(rankRecords(query, live, noteText), (a, b) => a.i - b.i);
      facets[facet] = { total: found.length, items: found.slice(offset, offset + max).map((f) => f.record) };
    } else if (facet === 'library') {
      const found = isEmptyQuery(query) ? [] : ordered(rankRecords(query, library, resourceText), (a, b) => a.i - b.i);
      facets.library = { total: found.length, items: found.slice(offset, offset + max).map((f) => f.record) };
    } else {
      facets[facet] = { total: 0, items: [] };
    }
  }

  const reply = { data: [] };
  for (const [facet, { items }] of Object.entries(facets)) for (const item of items) reply.data.push({ facet, item });
  if (includes.includes('meta')) {
    reply.meta = { pagination: { total: Object.fromEntries(Object.entries(facets).map(([f, r]) => [f, r.total])) } };
  }
  if (includes.includes('links')) {
    const more = Object.values(facets).some((r) => r.total > offset + max);
    let next = null;
    if (more) {
      const nextQuery = new URLSearchParams(rawQuery);
      nextQuery.set('cursor', encodeCursor(offset + max));
      next = `${base}/search?${nextQuery}`;
    }
    reply.links = { next };
  }
  return reply;
}
