// The part of a Bible model the player reads and the keys a Bible chapter plays under, without the
// rest of the playables.

/** The part of a Bible model the player reads. */
export interface BiblePlayable {
  state: { language: string; book: number; chapter: number };
  language?: { iso3?: string } | undefined;
  audio(): string | null;
  getBooks(): Promise<unknown>;
  getBook(id?: number): { canonical?: string | null; title?: string | null } | undefined;
  audioPatternFor(book: number, chapter: number): Promise<string | null>;
}

/** The language code a Bible's audio is asked in. */
export function languageCode(bible: BiblePlayable): string {
  return bible.language?.iso3 || bible.state.language || 'eng';
}

export function bibleKey(bible: BiblePlayable): string {
  return `bible:${languageCode(bible)}:${bible.state.book}:${bible.state.chapter}`;
}
