// Search settings and history as stored, and the codecs by which settings travel in the address.

export type SearchOrder = 'relevance' | 'book';

export interface SearchSettings {
  order: SearchOrder | string;
  max: number;
  /** Book-group keys and "book:" + book number. */
  group: string[];
  [key: string]: unknown;
}

export const SEARCH_HISTORY_LIMIT = 10;
export const SEARCH_MAX_CHOICES = [10, 15, 25, 50] as const;
/** The most results one request may ask for; a larger `max` from an address is cut to it. */
export const SEARCH_MAX_LIMIT = 100;

export function defaultSearchSettings(): SearchSettings {
  return { order: 'relevance', max: 10, group: [] };
}

const isRecord = (value: unknown): value is Record<string, unknown> =>
  value !== null && typeof value === 'object' && !Array.isArray(value);

/**
 * Copies own keys of an untrusted object onto a fresh record. Keys that would reach or replace an
 * object's prototype are dropped, so a value from the address or from storage cannot change how
 * every object behaves.
 */
export function safeAssign(target: Record<string, unknown>, source: unknown): Record<string, unknown> {
  if (!isRecord(source)) return target;
  for (const key of Object.keys(source)) {
    if (key === '__proto__' || key === 'constructor' || key === 'prototype') continue;
    target[key] = source[key];
  }
  return target;
}

/** A `max` that can be sent: a whole number from 1 to the limit, else the fallback. */
export function boundedMax(value: unknown, fallback: number): number {
  const n = typeof value === 'number' ? value : typeof value === 'string' && value.trim() !== '' ? Number(value) : Number.NaN;
  if (!Number.isFinite(n)) return fallback;
  return Math.min(SEARCH_MAX_LIMIT, Math.max(1, Math.round(n)));
}

/** Stored settings merged key by key over the defaults; unknown keys are kept. */
export function mergeSettings(base: SearchSettings, partial: unknown): SearchSettings {
  const merged = safeAssign(safeAssign({}, base), partial) as SearchSettings;
  merged.max = boundedMax(merged.max, base.max);
  if (!Array.isArray(merged.group)) merged.group = [];
  merged.group = merged.group.filter((g): g is string => typeof g === 'string');
  return merged;
}

/** The history after searching `term`: it first, no duplicates, at most the limit. */
export function rememberTerm(history: readonly string[], term: string): string[] {
  if (term === '') return [...history];
  return [term, ...history.filter((entry) => entry !== term)].slice(0, SEARCH_HISTORY_LIMIT);
}

export type Params = Record<string, string>;

/**
 * Settings given in the address: the plain keys "order", "max" and "group" when any is present,
 * else the base64 JSON of "settings" (whose "within" stands for `group`). Null when neither is
 * given; a "settings" value that does not decode is reported through `warn` and ignored.
 */
export function settingsFromParams(params: Params, warn: (message: string, error: unknown) => void = () => {}): Partial<SearchSettings> | null {
  if ('order' in params || 'max' in params || 'group' in params) {
    const read: Partial<SearchSettings> = {};
    const order = params.order;
    if (typeof order === 'string' && order !== '') read.order = order;
    const max = params.max;
    if (typeof max === 'string' && max.trim() !== '' && Number.isFinite(Number(max))) read.max = Number(max);
    if (typeof params.group === 'string') {
      read.group = params.group
        .split(',')
        .map((part) => part.trim())
        .filter((part) => part !== '');
    }
    return read;
  }
  if (typeof params.settings === 'string' && params.settings !== '') return decodeSearchSettings(params.settings, warn);
  return null;
}

/** Settings from the "settings" parameter; null when it does not decode to an object. */
export function decodeSearchSettings(value: string, warn: (message: string, error: unknown) => void = () => {}): Partial<SearchSettings> | null {
  try {
    const bytes = Uint8Array.from(atob(value), (c) => c.charCodeAt(0));
    const parsed: unknown = JSON.parse(new TextDecoder().decode(bytes));
    if (!isRecord(parsed)) throw new Error('the settings are not an object');
    const read = safeAssign({}, parsed) as Partial<SearchSettings> & { within?: unknown };
    if ('within' in read) {
      if (!('group' in read)) read.group = read.within as string[];
      delete read.within;
    }
    return read;
  } catch (error) {
    warn('Could not read the search settings of the address.', error);
    return null;
  }
}

/** Settings read from the address merged over the current ones: a group not given is empty. */
export function settingsFromAddress(current: SearchSettings, read: Partial<SearchSettings>): SearchSettings {
  const merged = mergeSettings(current, read);
  if (!('group' in read)) merged.group = [];
  return merged;
}

/** The parameter changes after a search: null removes a key. */
export function settingsToParams(term: string, settings: SearchSettings): Record<string, string | null> {
  const group = settings.group.join(',');
  return {
    keywords: term,
    settings: null,
    order: String(settings.order),
    max: String(settings.max),
    group: group === '' ? null : group,
  };
}

/** The cursor of a reply's next link: from a query string, or from an absolute address. */
export function cursorFromLink(link: unknown): string | null {
  if (typeof link !== 'string' || link === '') return null;
  const looksLikeQuery = link.startsWith('?') || (!link.includes('/') && link.includes('='));
  if (looksLikeQuery) {
    const cursor = new URLSearchParams(link.startsWith('?') ? link.slice(1) : link).get('cursor');
    return cursor ? cursor : null;
  }
  try {
    const cursor = new URL(link).searchParams.get('cursor');
    return cursor ? cursor : null;
  } catch {
    return null;
  }
}
