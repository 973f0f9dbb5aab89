// The pure rules of the results view: which facet a row counts under, its cells, the groups with
// their totals, and where a row leads.
import { headline } from '../framework/words';
import { OfflineNotSupportedError, RequestFailedError } from '../data/errors';
import { toHtml } from '../bible/verses';
import type { SearchMeta, SearchResult } from './SearchRequest';
import { escapeHtml, htmlText, markAll, snippet } from './snippet';
import { facetLabel } from './box';

export { facetLabel };

/** The facet a result is shown, grouped and counted under. */
export function displayFacet(facet: string): string {
  if (facet === 'reference') return 'bible';
  if (facet === 'notes') return 'note';
  return facet;
}

/** The reply's total of a shown facet; the Bible's adds the references. */
export function facetTotal(meta: SearchMeta | null | undefined, facet: string): number {
  const totals = meta?.pagination?.total ?? {};
  const read = (name: string) => (typeof totals[name] === 'number' ? totals[name] : 0);
  if (facet === 'bible') return read('bible') + read('reference');
  if (facet === 'note') return read('note') + read('notes');
  return read(facet);
}

export const SEARCH_GROUP_PREVIEW = 5;

/** Window kinds a row may open in another window of. */
export const FACET_WINDOW_KIND: Readonly<Record<string, string | null>> = Object.freeze({
  bible: 'bible',
  note: null,
  library: 'resource',
});

type Item = Record<string, unknown>;

const firstPresent = (...values: unknown[]): unknown => values.find((v) => v !== undefined && v !== null);
const asText = (value: unknown): string => (typeof value === 'string' ? value : value === undefined || value === null ? '' : String(value));

/**
 * The row's two cells as markup (escaped reply text plus own markup): a note's or a resource's
 * title marks the searched words too, as a match there is often why the row is listed.
 */
export function rowCells(facet: string, item: Item, term: string): { left: string; right: string } | null {
  const shown = displayFacet(facet);
  if (shown === 'bible') {
    const reference = item.reference;
    const left = asText(reference !== null && typeof reference === 'object' ? (reference as Item).value : reference);
    const source = asText(firstPresent(item.content, item.plaintext, item.excerpt, item.title));
    const cut = snippet(source, term, { italics: true });
    return { left: escapeHtml(left), right: cut ?? toHtml(asText(item.content)) };
  }
  if (shown === 'note') {
    const title = firstPresent(item.title);
    const cut = snippet(asText(item.plaintext), term);
    let right: string;
    if (cut !== null) right = cut;
    else {
      const fallback = firstPresent(item.excerpt, item.plaintext);
      right = escapeHtml(fallback !== undefined ? asText(fallback) : typeof item.content === 'string' ? htmlText(item.content) : '');
    }
    return { left: title !== undefined ? markAll(asText(title), term) : 'Untitled note', right };
  }
  if (shown === 'library') {
    return { left: markAll(asText(item.title), term), right: escapeHtml(headline(asText(item.category))) };
  }
  return null;
}

export interface ResultGroup {
  facet: string;
  rows: SearchResult[];
  total: number;
}

/** Rows grouped by shown facet, groups in the order their first row arrives. */
export function groupResults(results: readonly SearchResult[], meta: SearchMeta | null | undefined): ResultGroup[] {
  const groups = new Map<string, ResultGroup>();
  for (const result of results) {
    const facet = displayFacet(result.facet);
    if (facet === 'schedule' || !Object.hasOwn(FACET_WINDOW_KIND, facet)) continue;
    let group = groups.get(facet);
    if (!group) groups.set(facet, (group = { facet, rows: [], total: facetTotal(meta, facet) }));
    group.rows.push(result);
  }
  return [...groups.values()];
}

/** A key that is unique across facets: the same id in two facets names two different things. */
export function resultKey(result: SearchResult): string {
  return `${displayFacet(result.facet)}:${asText(result.item?.id)}`;
}

/** The old results followed by the new ones that are not among them yet. */
export function mergeResults(old: readonly SearchResult[], added: readonly SearchResult[]): SearchResult[] {
  const seen = new Set(old.map(resultKey));
  const out = [...old];
  for (const result of added) {
    const key = resultKey(result);
    if (seen.has(key)) continue;
    seen.add(key);
    out.push(result);
  }
  return out;
}

export type RowTarget =
  | { kind: 'route'; name: 'bible'; bindings: { book: number; chapter: number; verse?: number } }
  | { kind: 'route'; name: 'resource'; bindings: { ulid: string } }
  | { kind: 'sheet'; name: 'sheet-note'; props: { noteId: string; edit: false } };

const positive = (value: unknown): number | null => {
  const n = typeof value === 'number' ? value : typeof value === 'string' && /^\d+$/.test(value) ? Number(value) : Number.NaN;
  return Number.isInteger(n) && n > 0 ? n : null;
};

/**
 * Where a row leads, or null when it names nowhere: a Bible row needs a book and chapter, from
 * its reference object or else from an eight-digit verse id.
 */
export function rowTarget(result: SearchResult): RowTarget | null {
  const facet = displayFacet(result.facet);
  const item = (result.item ?? {}) as Item;
  if (facet === 'bible') {
    const reference = item.reference !== null && typeof item.reference === 'object' ? (item.reference as Item) : {};
    let book = positive(reference.book);
    let chapter = positive(reference.chapter);
    let verse = positive(reference.start);
    const vx = asText(firstPresent(item.vx, item.id));
    if ((book === null || chapter === null) && /^\d{8}$/.test(vx)) {
      book = positive(vx.slice(0, 2));
      chapter = positive(vx.slice(2, 5));
      verse = positive(vx.slice(5));
    }
    if (book === null || chapter === null) return null;
    return { kind: 'route', name: 'bible', bindings: verse === null ? { book, chapter } : { book, chapter, verse } };
  }
  if (facet === 'note') {
    const id = asText(item.id);
    return id === '' ? null : { kind: 'sheet', name: 'sheet-note', props: { noteId: id, edit: false } };
  }
  if (facet === 'library') {
    const id = asText(item.id);
    return id === '' ? null : { kind: 'route', name: 'resource', bindings: { ulid: id } };
  }
  return null;
}



/** Longer terms are not sent: an address that long is refused before the service reads it. */
export const SEARCH_TERM_LIMIT = 2000;

/** Why a search did not answer, in words, and whether asking again may help. */
export interface SearchFailure {
  message: string;
  retry: boolean;
}

export function termTooLong(term: string): SearchFailure | null {
  if (term.length <= SEARCH_TERM_LIMIT) return null;
  return { message: `This search is too long. Shorten it to ${SEARCH_TERM_LIMIT.toLocaleString('en-US')} characters or fewer and search again.`, retry: false };
}

export function searchFailure(error: unknown, online = typeof navigator === 'undefined' || navigator.onLine !== false): SearchFailure {
  if (error instanceof OfflineNotSupportedError || !online) return { message: 'Searching needs an internet connection. Connect and try again.', retry: true };
  if (error instanceof RequestFailedError) {
    const { status } = error;
    if (status === 413 || status === 414 || status === 431) return { message: 'The search service refused this search as too long. Shorten it and search again.', retry: false };
    if (status >= 500) return { message: `The search service failed (error ${status}). Try again in a moment.`, retry: true };
    return { message: `The search service refused this search (error ${status}).`, retry: true };
  }
  return { message: 'The search service could not be reached. Check the connection and try again.', retry: true };
}
