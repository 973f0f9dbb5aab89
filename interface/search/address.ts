// The codecs by which search settings travel in the address.
import { isRecord, mergeSettings, safeAssign, type SearchSettings } from './settings';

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
