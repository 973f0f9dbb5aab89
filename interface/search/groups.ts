// Book groups over book numbers (1-66, canonical order) and the options of "Search Within".
import { headline } from '../framework/words';

export const BOOK_GROUPS: Readonly<Record<string, (book: number) => boolean>> = Object.freeze({
  'new testament': (b: number) => b > 39,
  'old testament': (b: number) => b <= 39,
  pentateuch: (b: number) => b <= 5,
  historical: (b: number) => b >= 6 && b <= 17,
  poetry: (b: number) => b >= 18 && b <= 22,
  'major prophets': (b: number) => b >= 23 && b <= 27,
  'minor prophets': (b: number) => b >= 28 && b <= 39,
  gospels: (b: number) => b >= 40 && b <= 43,
  personal: (b: number) => b >= 54 && b <= 57,
  church: (b: number) => b >= 45 && b <= 53,
  general: (b: number) => b >= 58,
});

export const BOOK_GROUP_KEYS = Object.keys(BOOK_GROUPS);

export interface FilterOption {
  value: string;
  id?: string;
  label?: string;
  disabled?: boolean;
}

/** A group key's label: its words in headline case, commas read as spaces. */
export function groupLabel(key: string): string {
  return headline(key.replace(/,/g, ' '));
}

/**
 * The groups, then one option per book of the translation; a book is disabled while a chosen group
 * holds it.
 */
export function bookFilterOptions(books: readonly { id: number; canonical: string }[], chosen: readonly string[]): FilterOption[] {
  const groups = chosen.filter((value) => Object.hasOwn(BOOK_GROUPS, value)).map((key) => BOOK_GROUPS[key]);
  return [
    ...BOOK_GROUP_KEYS.map((key) => ({ value: key, label: groupLabel(key) })),
    ...books.map((book) => ({
      value: `book:${book.id}`,
      label: book.canonical,
      disabled: groups.some((inGroup) => inGroup(book.id)),
    })),
  ];
}
