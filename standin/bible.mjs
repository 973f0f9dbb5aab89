// Answers of the Bible endpoints, built from a translation's converted text. The verse records are
// the rows of the offline database (same columns, same order), so online and offline agree.
import { vx } from './books.mjs';
import { translationFor } from './catalogue.mjs';
import { verseRecord } from './offline-db.mjs';
import { loadText } from './text.mjs';

const indexes = new WeakMap(); // text record -> index

function indexOf(text) {
  let index = indexes.get(text);
  if (!index) {
    index = new Map();
    for (const book of text.books) {
      const chapters = new Map();
      for (const chapter of book.chapters) chapters.set(chapter.number, chapter);
      index.set(book.id, { book, chapters });
    }
    indexes.set(text, index);
  }
  return index;
}

/** The book as the book list and a chapter's meta carry it. */
function bookRecord(book) {
  return {
    id: book.id,
    canonical: book.canonical,
    title: book.title,
    abbreviations: book.abbreviations,
    chapters: book.chapters.length,
  };
}

export class BibleData {
  constructor(text) {
    this.text = text;
    this.translation = translationFor(text.iso3);
    this.index = indexOf(text);
  }

  /** Null for a language without text. */
  static async load(iso3, options) {
    const text = await loadText(iso3, options);
    return text ? new BibleData(text) : null;
  }

  booksReply() {
    return { data: this.text.books.map(bookRecord) };
  }

  #located(bookId, chapterNumber) {
    const entry = this.index.get(bookId);
    const chapter = entry?.chapters.get(chapterNumber);
    return chapter ? { book: entry.book, chapter } : null;
  }

  #extras(book, chapter, includes) {
    const reply = {};
    if (includes.includes('meta') || includes.includes('paragraph')) {
      const meta = {};
      if (includes.includes('meta')) {
        const t = this.translation;
        meta.book = bookRecord(book);
        meta.bible = {
          id: t.id,
          name: t.name,
          abbreviation: t.abbreviation,
          iso3: t.iso3,
          attribution: t.attribution,
          distributor: t.distributor,
          isComplete: true,
        };
      }
      if (includes.includes('paragraph')) meta.paragraphs = chapter.paragraphs.map((v) => vx(book.id, chapter.number, v));
      reply.meta = meta;
    }
    // The stand-in has no audio Bible: the pattern is there and empty.
    if (includes.includes('links')) reply.links = { audio: null };
    return reply;
  }

  /** {data: verses, meta?, links?}, or null when the translation lacks the chapter. */
  chapterReply(bookId, chapterNumber, includes = []) {
    const found = this.#located(bookId, chapterNumber);
    if (!found) return null;
    const { book, chapter } = found;
    return {
      data: chapter.verses.map((v) => verseRecord(book, chapter.number, v)),
      ...this.#extras(book, chapter, includes),
    };
  }

  /** {data: [verse], meta?, links?}, or null when the translation lacks the verse. */
  verseReply(bookId, chapterNumber, verseNumber, includes = []) {
    const found = this.#located(bookId, chapterNumber);
    const verse = found?.chapter.verses.find((v) => v.id === verseNumber);
    if (!verse) return null;
    return {
      data: [verseRecord(found.book, found.chapter.number, verse)],
      ...this.#extras(found.book, found.chapter, includes),
    };
  }
}
