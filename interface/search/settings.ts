// Search settings and history as stored. The codecs by which they travel in the address are in
// address.ts, which only the search panel loads.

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

export const isRecord = (value: unknown): value is Record<string, unknown> =>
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
