// English book names of the 66 books, the reference pattern built from them, the linkifier that
// turns references in plan and devotional HTML into passage links, and the lookup of a
// user-given book name in a translation's book list.

import { linkTargets, mapLinkableText } from './html-text';

/** One entry of a translation's book list. */
export interface Book {
  /** 1-66, the book number of the verse identifier. */
  id: number;
  /** The book's English name, the one references in other texts are matched against. */
  canonical: string;
  /** The translation's own name of the book, shown wherever the book is named (`bookName`). */
  title?: string | null;
  abbreviations: string[];
  chapters: number;
}

export { bookName } from './bookName';

// Key order is significant: an entry's position (from 1) is its book number, and the first
// abbreviation is the book's short name in reference tokens. None of the keys is an integer-like
// text, so object insertion order holds.
const ABBREVIATIONS: Readonly<Record<string, readonly string[]>> = Object.freeze({
  'Genesis': ['Gen', 'Ge', 'Gens', 'Gensis'],
  'Exodus': ['Exo', 'Ex', 'Exos', 'Exod'],
  'Leviticus': ['Lev', 'Le', 'Levs', 'Levit'],
  'Numbers': ['Num', 'Nu', 'Nus', 'Numb', 'Number'],
  'Deuteronomy': ['Deu', 'De', 'Deus', 'Deut'],
  'Joshua': ['Jos', 'Josu', 'Jsh', 'Josh', 'Joshuas'],
  'Judges': ['Jud', 'Jg', 'Judg', 'Jdgs', 'Judge'],
  'Ruth': ['Rut', 'Ru', 'Rths', 'Ruth'],
  '1 Samuel': ['1 Sam', '1 Sa', 'I Samuel', '1S', '1Sm', '1Sa', '1 Saml', '1Sml', 'I Sam', 'I Saml', 'ISam', 'ISamuel', 'ISaml'],
  '2 Samuel': ['2 Sam', '2 Sa', 'II Samuel', '2S', '2Sm', '2Sa', '2 Saml', '2Sml', 'II Sam', 'II Saml', 'IISam', 'IISamuel', 'IISaml'],
  '1 Kings': ['1 Ki', '1K', '1Kgs', '1Ki', '1 King', '1Kings', 'I Kings', 'IKings', '1King', 'IKgs'],
  '2 Kings': ['2 Ki', '2K', '2Kgs', '2Ki', '2 King', '2Kings', 'II Kings', 'IIKings', '2King', 'IIKgs'],
  '1 Chronicles': ['1 Chron', '1 Ch', '1 Chronicles', '1Ch', '1Chr', '1Chro', '1Chron', 'I Chronicles', '1Chronicles', 'IChron', 'I Chro', 'IChro', 'I Chron'],
  '2 Chronicles': ['2 Chron', '2 Ch', '2 Chronicles', '2Ch', '2Chr', '2Chro', '2Chron', 'II Chronicles', '2Chronicles', 'IIChron', 'II Chro', 'IIChro', 'II Chron'],
  'Ezra': ['Ezr', 'Ez', 'Ezrs'],
  'Nehemiah': ['Neh', 'Ne', 'Nehe', 'Nehem'],
  'Esther': ['Est', 'Es', 'Eths', 'Esth'],
  'Job': ['Jb', 'Jobe'],
  'Psalms': ['Ps', 'Psa', 'Pslm', 'Pslms', 'Psal', 'Psalm'],
  'Proverbs': ['Pro', 'Pr', 'Prov', 'Prvbs', 'Proverb'],
  'Ecclesiastes': ['Ecc', 'Ec', 'Eccl', 'Eccles', 'Eccle', 'Ecclesi'],
  'Song of Solomon': ['Song', 'So', 'Songs', 'Song of Solomon', 'SongSol', 'SoS'],
  'Isaiah': ['Isa', 'Is', 'Isai'],
  'Jeremiah': ['Jer', 'Je', 'Jere', 'Jerem', 'Jereh'],
  'Lamentations': ['Lam', 'La', 'Lament', 'Lamentation', 'Lamns'],
  'Ezekiel': ['Eze', 'Ez', 'Ezek', 'Ezeki', 'Ezekl'],
  'Daniel': ['Dan', 'Da', 'Dnl'],
  'Hosea': ['Hos', 'Ho', 'Hose'],
  'Joel': ['Joe', 'Joel'],
  'Amos': ['Am', 'Amo'],
  'Obadiah': ['Oba', 'Obad', 'Obadi', 'Obd'],
  'Jonah': ['Jon', 'Jnh', 'Jona'],
  'Micah': ['Mic', 'Mi', 'Mich'],
  'Nahum': ['Nah', 'Na', 'Nahm'],
  'Habakkuk': ['Hab', 'Hb', 'Habk', 'Habkuk'],
  'Zephaniah': ['Zep', 'Zeph', 'Zepn', 'Zephn'],
  'Haggai': ['Hag', 'Hagg', 'Hagai'],
  'Zechariah': ['Zec', 'Zech', 'Zach', 'Zecr', 'Zechr'],
  'Malachi': ['Mal', 'Ml', 'Malachi', 'Malch', 'Malc'],
  'Matthew': ['Mt', 'Mtt', 'Mat', 'Matt', 'Matth'],
  'Mark': ['Mr', 'Mk', 'Mrk', 'Mrkh'],
  'Luke': ['Lu', 'Lk', 'Luk'],
  'John': ['Jn', 'Joh', 'Jhn'],
  'Acts': ['Ac', 'Act'],
  'Romans': ['Ro', 'Rm', 'Rom', 'Roma', 'Rmns', 'Roms', 'Roman'],
  '1 Corinthians': ['1 Co', '1 Cor', '1Co', '1Cor', '1 Cori', '1 Corin', '1Corinth', '1 Corinthians', '1Corinthian', 'I Corin', 'I Co', 'I Cor', 'ICo', 'ICor', 'I Cori', 'ICorinth', 'I Corinthians', 'ICorinthian'],
  '2 Corinthians': ['2 Co', '2 Cor', '2Co', '2Cor', '2 Cori', '2 Corin', '2Corinth', '2 Corinthians', '2Corinthian', 'II Corin', 'II Co', 'II Cor', 'IICo', 'IICor', 'II Cori', 'IICorinth', 'II Corinthians', 'IICorinthian'],
  'Galatians': ['Gal', 'Ga', 'Gala', 'Galt', 'Gals'],
  'Ephesians': ['Eph', 'Ephes', 'Ephs', 'Ephe'],
  'Philippians': ['Phi', 'Php', 'Phil', 'Philp', 'Philippians', 'Philip'],
  'Colossians': ['Col', 'Co', 'Colos', 'Cols', 'Colosn', 'Colosians'],
  '1 Thessalonians': ['1 Th', '1 Thess', '1Th', '1Thess', '1 Thessalonians', '1Thessalonians', 'I Th', 'I Thess', 'ITh', 'IThess', 'I Thessalonians', 'IThessalonians'],
  '2 Thessalonians': ['2 Th', '2 Thess', '2Th', '2Thess', '2 Thessalonians', '2Thessalonians', 'II Th', 'II Thess', 'IITh', 'IIThess', 'II Thessalonians', 'IIThessalonians'],
  '1 Timothy': ['1 Ti', '1 Tim', '1Ti', '1Tim', '1 Tm', '1Tm', '1 Timothy', '1Timothy', '1 Timo', '1 Timot', '1Timothe', '1Timoth', '1Timoty', 'I Ti', 'I Tim', 'ITi', 'ITim', 'I Tm', 'ITm', 'I Timothy', 'ITimothy', 'I Timo', 'I Timot', 'ITimothe', 'ITimoth', 'ITimoty'],
  '2 Timothy': ['2 Ti', '2 Tim', '2Ti', '2Tim', '2 Tm', '2Tm', '2 Timothy', '2Timothy', '2 Timo', '2 Timot', '2Timothe', '2Timoth', '2Timoty', 'II Ti', 'II Tim', 'IITi', 'IITim', 'II Tm', 'IITm', 'II Timothy', 'IITimothy', 'II Timo', 'II Timot', 'IITimothe', 'IITimoth', 'IITimoty'],
  'Titus': ['Tit', 'Tts', 'Titus'],
  'Philemon': ['Phm', 'Phmn', 'Phile', 'Philem', 'Philemn'],
  'Hebrews': ['Heb', 'Hebr', 'He', 'Hebres', 'Hebws', 'Hebrew'],
  'James': ['Jas', 'Jam', 'Jms', 'Jame', 'James'],
  '1 Peter': ['1 Pe', '1 Pet', '1Pe', '1Pet', '1 P', '1P', '1 Pt', '1Pt', '1 Peter', '1Peter', 'I P', 'IP', 'I Pet', 'IPt', 'IPetr', 'IPet'],
  '2 Peter': ['2 Pe', '2 Pet', '2Pe', '2Pet', '2 P', '2P', '2 Pt', '2Pt', '2 Peter', '2Peter', 'II P', 'IIP', 'II Pet', 'IIPt', 'IIPetr', 'IIPet'],
  '1 John': ['1 Jn', '1Jo', '1Joh', '1Jhn', '1John', 'I Jn', 'IJo', 'IJoh', 'IJhn', 'IJohn', 'I John'],
  '2 John': ['2 Jn', '2Jo', '2Joh', '2Jhn', '2John', 'II Jn', 'IIJo', 'IIJoh', 'IIJhn', 'IIJohn', 'II John'],
  '3 John': ['3 Jn', '3Jo', '3Joh', '3Jhn', '3John', 'III Jn', 'IIIJo', 'IIIJoh', 'IIIJhn', 'IIIJohn', 'III John'],
  'Jude': ['Jud', 'Jde', 'Jude'],
  'Revelation': ['Rev', 'Rv', 'Revel', 'Revl', 'Revela', 'Revelation', 'Revlation', 'Revlatn', 'Revelatn', 'Revelations'],
});

for (const list of Object.values(ABBREVIATIONS)) Object.freeze(list);

const ENTRIES: ReadonlyArray<readonly [string, readonly string[]]> = Object.entries(ABBREVIATIONS);

// For resolving a matched reference: per book, every name it answers to, longest first (a stable
// sort keeps equal lengths in table order).
const RESOLVERS: ReadonlyArray<{ book: number; names: string[] }> = ENTRIES.map(([key, abbreviations], i) => ({
  book: i + 1,
  names: [...abbreviations, key].map((n) => n.toLowerCase()).sort((a, b) => b.length - a.length),
}));

const SHORT_NAMES = new Map<string, string>(ENTRIES.map(([key, abbreviations]) => [key.toLowerCase(), abbreviations[0] ?? key]));

/** A reference found in text: where the passage link points. */
export interface FoundReference {
  book: number;
  chapter: number;
  verse: number;
}

const NUMBERS = String.raw`\d+(?::\d+)?(?:-\d+)?`;
const BRANCH_TAIL = String.raw`\.?[\s+\n+]` + NUMBERS + String.raw`(?:\s+to\s+` + NUMBERS + String.raw`|,\s*` + NUMBERS + ')*';
const WORD_CHAR = /[\p{L}\p{N}_]/u;

export class BookNames {
  /** Canonical English name to its abbreviations, in canonical book order. */
  static readonly abbreviations = ABBREVIATIONS;

  /** Backslash-escapes every character that has a meaning in a regular expression. */
  static escape(text: string): string {
    return text.replace(/[.*+?^${}()\-|[\]\\]/g, (c) => '\\' + c);
  }

  /**
   * The reference expression, one alternative per book in table order. Built anew on each call:
   * it is global, so a shared instance would carry `lastIndex` between callers.
   */
  static pattern(): RegExp {
    const branches = ENTRIES.map(([key, abbreviations]) => {
      const names = [...abbreviations, key].map((n) => BookNames.escape(n)).join('|');
      return `(?:${names})${BRANCH_TAIL}`;
    });
    return new RegExp(branches.join('|'), 'gim');
  }

  /** Short name of a book in reference tokens: its first abbreviation, else the name itself. */
  static shortName(name: string): string {
    return SHORT_NAMES.get(name.toLowerCase()) ?? name;
  }

  /**
   * The book, chapter and verse a matched reference text names, or null when the text does not
   * begin with a book name followed by white space (a match joined by "+" is one).
   */
  static resolve(reference: string): FoundReference | null {
    const text = reference.trim();
    const lower = text.toLowerCase();
    for (const { book, names } of RESOLVERS) {
      for (const name of names) {
        if (!lower.startsWith(name)) continue;
        const rest = /^\.?\s+/.exec(text.slice(name.length));
        if (!rest) continue;
        const numbers = text.slice(name.length + rest[0].length).split(/[,\s]/)[0];
        const [chapterText = '', verseText] = numbers.split(':');
        return {
          book,
          chapter: chapterText === '' ? 1 : leadingNumber(chapterText),
          verse: verseText === undefined ? 1 : leadingNumber(verseText),
        };
      }
    }
    return null;
  }

  /**
   * Wraps every Bible reference in the text of the HTML in a passage link. Only text is
   * searched: tag attributes, comments and the content of links (ones already there and ones
   * made here) are left exactly as they are, so the result can be linkified again unchanged.
   * A reference whose passage some link of the HTML already points to is not linked again.
   */
  static parseContentForReferences(html: string): string {
    if (typeof html !== 'string' || html === '') return html;
    const existing = new Set(linkTargets(html));
    const pattern = BookNames.pattern();
    return mapLinkableText(html, (text) => linkReferences(text, pattern, existing));
  }
}

function leadingNumber(text: string): number {
  const n = Number.parseInt(text, 10);
  return Number.isNaN(n) ? 1 : n;
}

function linkTarget({ book, chapter, verse }: FoundReference): string {
  return `/${book}/${chapter}/${verse}`;
}

// Rebuilds one run of text with each reference wrapped. The text is copied piece by piece and
// never passed through a replacement string, so "$" sequences in it stay literal.
function linkReferences(text: string, pattern: RegExp, existing: ReadonlySet<string>): string {
  pattern.lastIndex = 0;
  let out = '';
  let copied = 0;
  let m: RegExpExecArray | null;
  while ((m = pattern.exec(text)) !== null) {
    // The expression has no word boundaries; a match that starts inside a word ("ruth 3" in
    // "truth 3", "he 12" in "the 12") is no reference. Look again from the next character.
    if (m.index > 0 && WORD_CHAR.test(text[m.index - 1])) {
      pattern.lastIndex = m.index + 1;
      continue;
    }
    const found = BookNames.resolve(m[0]);
    if (!found) continue;
    const target = linkTarget(found);
    if (existing.has(target)) continue;
    const reference = m[0].trim();
    const start = m.index + m[0].indexOf(reference);
    out += text.slice(copied, start) + referenceLink(found, target, reference);
    copied = start + reference.length;
  }
  return copied === 0 ? text : out + text.slice(copied);
}

function referenceLink({ book, chapter, verse }: FoundReference, target: string, content: string): string {
  return (
    `<span class="swk-ref"><a class="swk-link" data-book="${book}" data-chapter="${chapter}" ` +
    `data-verse="${verse}" href="${target}">${content}</a></span>`
  );
}

/**
 * Comparison form of a book name: decomposed, lower case, letters and digits only, so that
 * "1 John" is "1john" and an accented letter matches its plain letter.
 */
export function normalizeBookName(text: string | null | undefined): string {
  return (text ?? '').normalize('NFD').toLowerCase().replace(/[^\p{L}\p{N}]/gu, '');
}

/**
 * The book of the list that a user-given name denotes: first an exact match of the comparison
 * form against canonical name, title or an abbreviation, then the first book whose canonical
 * name contains it. A name with no letter or digit denotes no book.
 */
export function findBook(books: readonly Book[], name: string | null | undefined): Book | undefined {
  const q = normalizeBookName(name);
  if (q === '') return undefined;
  const exact = books.find(
    (b) =>
      normalizeBookName(b.canonical) === q ||
      normalizeBookName(b.title) === q ||
      (b.abbreviations ?? []).some((a) => normalizeBookName(a) === q),
  );
  return exact ?? books.find((b) => normalizeBookName(b.canonical).includes(q));
}
