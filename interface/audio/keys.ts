// The keys a Bible chapter plays under, without the rest of the playables.
import type { BiblePlayable } from './playables';

/** The language code a Bible's audio is asked in. */
export function languageCode(bible: BiblePlayable): string {
  return bible.language?.iso3 || bible.state.language || 'eng';
}

export function bibleKey(bible: BiblePlayable): string {
  return `bible:${languageCode(bible)}:${bible.state.book}:${bible.state.chapter}`;
}
