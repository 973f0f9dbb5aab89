// The 66 books in canonical order: the book number (1..66) of a verse identifier, the English
// canonical name the interface prints and matches, the name under which the text modules'
// export keys the book, and the book's OSIS id, which names it inside the modules' markup.
// Books outside this list (deuterocanon) are not served.
const NAMES = [
  ['Genesis', 'Genesis'], ['Exodus', 'Exodus'], ['Leviticus', 'Leviticus'], ['Numbers', 'Numbers'],
  ['Deuteronomy', 'Deuteronomy'], ['Joshua', 'Joshua'], ['Judges', 'Judges'], ['Ruth', 'Ruth'],
  ['1 Samuel', 'I Samuel'], ['2 Samuel', 'II Samuel'], ['1 Kings', 'I Kings'], ['2 Kings', 'II Kings'],
  ['1 Chronicles', 'I Chronicles'], ['2 Chronicles', 'II Chronicles'], ['Ezra', 'Ezra'],
  ['Nehemiah', 'Nehemiah'], ['Esther', 'Esther'], ['Job', 'Job'], ['Psalms', 'Psalms'],
  ['Proverbs', 'Proverbs'], ['Ecclesiastes', 'Ecclesiastes'], ['Song of Solomon', 'Song of Solomon'],
  ['Isaiah', 'Isaiah'], ['Jeremiah', 'Jeremiah'], ['Lamentations', 'Lamentations'],
  ['Ezekiel', 'Ezekiel'], ['Daniel', 'Daniel'], ['Hosea', 'Hosea'], ['Joel', 'Joel'], ['Amos', 'Amos'],
  ['Obadiah', 'Obadiah'], ['Jonah', 'Jonah'], ['Micah', 'Micah'], ['Nahum', 'Nahum'],
  ['Habakkuk', 'Habakkuk'], ['Zephaniah', 'Zephaniah'], ['Haggai', 'Haggai'],
  ['Zechariah', 'Zechariah'], ['Malachi', 'Malachi'],
  ['Matthew', 'Matthew'], ['Mark', 'Mark'], ['Luke', 'Luke'], ['John', 'John'], ['Acts', 'Acts'],
  ['Romans', 'Romans'], ['1 Corinthians', 'I Corinthians'], ['2 Corinthians', 'II Corinthians'],
  ['Galatians', 'Galatians'], ['Ephesians', 'Ephesians'], ['Philippians', 'Philippians'],
  ['Colossians', 'Colossians'], ['1 Thessalonians', 'I Thessalonians'],
  ['2 Thessalonians', 'II Thessalonians'], ['1 Timothy', 'I Timothy'], ['2 Timothy', 'II Timothy'],
  ['Titus', 'Titus'], ['Philemon', 'Philemon'], ['Hebrews', 'Hebrews'], ['James', 'James'],
  ['1 Peter', 'I Peter'], ['2 Peter', 'II Peter'], ['1 John', 'I John'], ['2 John', 'II John'],
  ['3 John', 'III John'], ['Jude', 'Jude'], ['Revelation', 'Revelation of John'],
];

const OSIS = ('Gen Exod Lev Num Deut Josh Judg Ruth 1Sam 2Sam 1Kgs 2Kgs 1Chr 2Chr Ezra Neh Esth Job Ps Prov '
  + 'Eccl Song Isa Jer Lam Ezek Dan Hos Joel Amos Obad Jonah Mic Nah Hab Zeph Hag Zech Mal '
  + 'Matt Mark Luke John Acts Rom 1Cor 2Cor Gal Eph Phil Col 1Thess 2Thess 1Tim 2Tim Titus Phlm Heb Jas '
  + '1Pet 2Pet 1John 2John 3John Jude Rev').split(' ');

export const BOOKS = Object.freeze(
  NAMES.map(([canonical, moduleKey], i) => Object.freeze({ id: i + 1, canonical, moduleKey, osis: OSIS[i] })),
);

const byModuleKey = new Map(BOOKS.map((b) => [b.moduleKey, b]));

/** The book whose export key is `key`, or undefined for a book that is not one of the 66. */
export function bookByModuleKey(key) {
  return byModuleKey.get(key);
}

/** Eight-digit verse identifier: book (2), chapter (3), verse (3), zero-padded. */
export function vx(book, chapter, verse) {
  return String(book).padStart(2, '0') + String(chapter).padStart(3, '0') + String(verse).padStart(3, '0');
}
