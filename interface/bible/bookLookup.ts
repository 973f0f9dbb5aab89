// The lookup of a user-given book name in a translation's book list.

/** One entry of a translation's book list. */
export interface Book {
  /** 1-66, the book number of the verse identifier. */
  id: number;
  /** The name used in reference strings and in the passage picker. */
  canonical: string;
  /** The translation's own title. */
  title?: string | null;
  abbreviations: string[];
  chapters: number;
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
