// How the service's reply becomes the languages list: entries read, then ordered by English name.
import type { Language, LanguagesReply } from './languageRecords';

/**
 * The list a reply gives: each entry's language record with the entry's distributor added,
 * ordered by English name without regard to case.
 */
export function languagesFromReply(reply: LanguagesReply | null | undefined): Language[] {
  const entries = Array.isArray(reply?.data) ? reply.data : [];
  const list: Language[] = [];
  for (const entry of entries) {
    const language = entry?.language;
    if (!language || typeof language !== 'object' || typeof language.iso3 !== 'string') continue;
    list.push({ ...language, distributor: entry.distributor ?? null });
  }
  return sortLanguages(list);
}

// Printable ASCII (lower case) in the order the default collation gives it. Names made of these
// are compared by this table, which gives localeCompare's order without loading the collation
// data into the page; any other character hands the pair to localeCompare.
const COLLATED_ASCII = " _-,;:!?.'\"()[]{}@*/\\&#%`^+<=>|~$0123456789abcdefghijklmnopqrstuvwxyz";
const RANK = new Int8Array(128).fill(-1);
for (let i = 0; i < COLLATED_ASCII.length; i++) RANK[COLLATED_ASCII.charCodeAt(i)] = i;

/** `a.localeCompare(b)`'s sign, for lower-case texts. */
export function compareNames(a: string, b: string): number {
  const n = Math.min(a.length, b.length);
  for (let i = 0; i < n; i++) {
    const x = a.charCodeAt(i);
    const y = b.charCodeAt(i);
    const rx = x < 128 ? RANK[x] : -1;
    const ry = y < 128 ? RANK[y] : -1;
    if (rx < 0 || ry < 0) return a.localeCompare(b);
    if (rx !== ry) return rx - ry;
  }
  for (let i = n; i < a.length || i < b.length; i++) {
    const c = i < a.length ? a.charCodeAt(i) : b.charCodeAt(i);
    if (c >= 128 || RANK[c] < 0) return a.localeCompare(b);
  }
  return a.length - b.length;
}

export function sortLanguages(list: Language[]): Language[] {
  const key = (l: Language) => (typeof l.name === 'string' ? l.name : '').toLowerCase();
  return [...list].sort((a, b) => compareNames(key(a), key(b)));
}
