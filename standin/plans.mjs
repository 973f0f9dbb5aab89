// Reading plans and devotionals, laid out over a translation's real text: a plan is a list of days,
// each naming whole chapters or verse ranges. The same records feed the plan endpoints and the
// offline database's plan tables, so online and offline agree on ids, titles and day order.
import { vx } from './books.mjs';

// Per language: the plans served. Titles are the permalinks' words (the offline query compares the
// lower-cased title with the permalink's words), so they keep to ASCII letters.
const DEFINITIONS = {
  eng: [
    { id: 1, type: 'reading', title: 'Bible in a Year', permalink: 'bible-in-a-year', layout: 'year' },
    { id: 2, type: 'reading', title: 'Gospel of John', permalink: 'gospel-of-john', layout: { book: 43 } },
    { id: 3, type: 'devotional', title: 'Morning Psalms', permalink: 'morning-psalms', layout: 'wisdom' },
  ],
  spa: [
    { id: 11, type: 'reading', title: 'Evangelio de Juan', permalink: 'evangelio-de-juan', layout: { book: 43 } },
    { id: 12, type: 'devotional', title: 'Salmos y Proverbios', permalink: 'salmos-y-proverbios', layout: 'wisdom' },
  ],
};

export const ATTRIBUTION = 'Scrollwick';
const DAYS_IN_YEAR = 365;
const WORDS_PER_MINUTE = 200;

const QUESTIONS = {
  eng: (ref) => [`What does ${ref} show you about God?`, `Which verse of ${ref} will you carry with you today?`],
  spa: (ref) => [`¿Qué te muestra ${ref} acerca de Dios?`, `¿Qué versículo de ${ref} llevarás contigo hoy?`],
};
const READ_LINE = {
  eng: (ref) => `Read ${ref} slowly, and let its words stay with you through the day.`,
  spa: (ref) => `Lee ${ref} con calma y deja que sus palabras te acompañen durante el día.`,
};

const escapeHtml = (s) => s.replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' })[c]);
// Verse text marks supplied words with "*" pairs; in HTML they become italics.
const verseHtml = (text) => escapeHtml(text).split('*').map((part, i) => (i % 2 ? `<em>${part}</em>` : part)).join('');
const plainText = (text) => text.replaceAll('*', '');

/** A day's passage: one chapter of a book, whole, or verses `from`..`to` of it. */
function passage(book, chapter, from = null, to = null) {
  const verses = chapter.verses.filter((v) => (from === null || v.id >= from) && (to === null || v.id <= to));
  const first = verses[0]?.id ?? 1;
  const last = verses.at(-1)?.id ?? first;
  return { book, chapter, verses, first, last, reference: `${book.title} ${chapter.number}:${first}${last !== first ? `-${last}` : ''}` };
}

/** Every chapter of the text in order, split into `days` runs of about equal verse counts. */
function yearDays(text, days) {
  const chapters = text.books.flatMap((book) => book.chapters.map((chapter) => ({ book, chapter })));
  const total = chapters.reduce((n, c) => n + c.chapter.verses.length, 0);
  const out = Array.from({ length: days }, () => []);
  let done = 0;
  for (const c of chapters) {
    // The day in which this chapter's middle verse falls.
    const day = Math.min(days - 1, Math.floor(((done + c.chapter.verses.length / 2) / total) * days));
    out[day].push(passage(c.book, c.chapter));
    done += c.chapter.verses.length;
  }
  // A day left empty by rounding borrows the previous day's last chapter.
  for (let i = 1; i < days; i++) if (out[i].length === 0 && out[i - 1].length > 1) out[i].push(out[i - 1].pop());
  return out.filter((d) => d.length > 0);
}

/** Psalms then Proverbs, a chapter a day (the longest split in parts), for a whole year. */
function wisdomDays(text, days) {
  const find = (id) => text.books.find((b) => b.id === id);
  const pieces = [];
  for (const book of [find(19), find(20)].filter(Boolean)) {
    for (const chapter of book.chapters) {
      const n = chapter.verses.length;
      const parts = Math.ceil(n / 24);
      const size = Math.ceil(n / parts);
      for (let start = 1; start <= n; start += size) pieces.push([passage(book, chapter, start, Math.min(n, start + size - 1))]);
    }
  }
  return Array.from({ length: days }, (_, i) => pieces[i % pieces.length]);
}

function daysFor(definition, text) {
  if (definition.layout === 'year') return yearDays(text, DAYS_IN_YEAR);
  if (definition.layout === 'wisdom') return wisdomDays(text, DAYS_IN_YEAR);
  const book = text.books.find((b) => b.id === definition.layout.book);
  return book ? book.chapters.map((chapter) => [passage(book, chapter)]) : [];
}

function wordCount(passages) {
  return passages.reduce((n, p) => n + p.verses.reduce((m, v) => m + v.content.split(/\s+/).length, 0), 0);
}

/** A day of a devotional: the passage's opening verses quoted, with its reference to read. */
function devotionalHtml(iso3, day) {
  const [p] = day;
  const quoted = p.verses.slice(0, 3).map((v) => verseHtml(v.content)).join(' ');
  const first = p.verses[0]?.id ?? 1;
  return `<p>“${quoted}”</p><p>${escapeHtml(READ_LINE[iso3](p.reference))}</p><p><strong>${escapeHtml(`${p.book.title} ${p.chapter.number}:${first}`)}</strong></p>`;
}

function readingHtml(iso3, day) {
  return `<p>${escapeHtml(READ_LINE[iso3](day.map((p) => p.reference).join('; ')))}</p>`;
}

/**
 * The plans of a language over its text: [{id, type, title, permalink, attribution, items}], each
 * item {id, title, main, questions, references, verses, passages, duration}. Item ids are the plan's id times
 * 1000 plus the day number, so they sort in day order as numbers.
 */
export function buildPlans(text) {
  const iso3 = text.iso3;
  return (DEFINITIONS[iso3] ?? []).map((definition) => {
    const days = daysFor(definition, text);
    const items = days.map((day, i) => {
      const references = day.map((p) => p.reference);
      const verses = day.flatMap((p) =>
        p.verses.map((v) => ({ vx: vx(p.book.id, p.chapter.number, v.id), reference: `${p.book.title} ${p.chapter.number}:${v.id}`, content: v.content })),
      );
      const devotional = definition.type === 'devotional';
      const first = day[0];
      const title = devotional
        ? plainText(first.verses[0]?.content ?? first.reference).split(/[.;:!?]/)[0].trim().slice(0, 60) || first.reference
        : `${definition.title}: ${references[0]}${references.length > 1 ? ` – ${references.at(-1)}` : ''}`;
      return {
        id: definition.id * 1000 + i + 1,
        title,
        main: devotional ? devotionalHtml(iso3, day) : readingHtml(iso3, day),
        questions: devotional ? [] : QUESTIONS[iso3](references[0]),
        references,
        verses,
        passages: day.map((p) => ({ reference: p.reference, book: p.book.id, chapter: p.chapter.number, first: p.first, last: p.last })),
        duration: Math.max(60, Math.round((wordCount(day) / WORDS_PER_MINUTE) * 60)),
      };
    });
    return { id: definition.id, type: definition.type, title: definition.title, permalink: definition.permalink, attribution: ATTRIBUTION, items };
  });
}

/** The catalogue entry of a plan, as the list endpoint and the item's expanded plan carry it. */
export function planRecord(plan) {
  return { id: String(plan.id), title: plan.title, attribution: plan.attribution, permalink: plan.permalink, type: plan.type };
}

/** An item as the service sends it; `withVerses` and `expand` follow the request's include/expand. */
export function itemRecord(plan, item, { withVerses = true, expand = true } = {}) {
  const references = { value: item.references };
  if (withVerses) references.verses = item.verses;
  return {
    id: String(item.id),
    title: item.title,
    content: { main: item.main, questions: item.questions },
    references,
    schedule: expand ? planRecord(plan) : String(plan.id),
  };
}

/** The meta record of an item: how many items follow it, and its reading time in seconds. */
export function itemMeta(plan, index) {
  return { remaining: plan.items.length - index - 1, duration: plan.items[index].duration };
}

const DAY = /^(\d{4})-(\d{2})-(\d{2})$/;

/** Whole calendar days from `start` to `date` ("YYYY-MM-DD" both), or null when either is not a day. */
export function daysBetween(start, date) {
  const ms = (text) => {
    const m = DAY.exec(text ?? '');
    if (!m) return null;
    const t = Date.UTC(Number(m[1]), Number(m[2]) - 1, Number(m[3]));
    const d = new Date(t);
    return d.getUTCFullYear() === Number(m[1]) && d.getUTCMonth() === Number(m[2]) - 1 && d.getUTCDate() === Number(m[3]) ? t : null;
  };
  const a = ms(start);
  const b = ms(date);
  if (a === null || b === null) return null;
  return Math.round((b - a) / 86_400_000);
}
