// The window's query string as shared state: any view may read and change it, and every reader in
// the window hears each change through the window event "searchparamschange".
import { useCallback, useEffect, useRef, useState } from 'react';
import type { Params } from './address';

export const SEARCH_PARAMS_EVENT = 'searchparamschange';

/** The address's query as an object, one value per key (the last when a key repeats). */
export function readParams(search: string = location.search): Params {
  const params: Params = {};
  for (const [key, value] of new URLSearchParams(search)) params[key] = value;
  return params;
}

/** `params` with one change applied: a null, absent or blank value removes the key. */
export function withParam(params: Params, key: string, value: unknown): Params {
  const next = { ...params };
  if (value === null || value === undefined || (typeof value === 'string' && value.trim() === '')) delete next[key];
  else next[key] = String(value);
  return next;
}

/**
 * Puts `params` in the address in place of the current query (any fragment is dropped), keeping
 * the history state and adding no entry; fires the change event only when the address changed.
 */
export function writeParams(params: Params): boolean {
  const query = new URLSearchParams(params).toString();
  const next = query === '' ? location.pathname : `${location.pathname}?${query}`;
  if (next === location.pathname + location.search) return false;
  history.replaceState(history.state, '', next);
  window.dispatchEvent(new Event(SEARCH_PARAMS_EVENT));
  return true;
}

export interface SearchParamsHook {
  params: Params;
  setParam(key: string, value: unknown): void;
  clearParams(): void;
}

export function useSearchParams(): SearchParamsHook {
  const [params, setParams] = useState<Params>(() => readParams());
  // Successive changes in one step build on each other, not on the last render's copy.
  const copy = useRef(params);

  useEffect(() => {
    const reread = () => {
      copy.current = readParams();
      setParams(copy.current);
    };
    reread();
    window.addEventListener('popstate', reread);
    window.addEventListener(SEARCH_PARAMS_EVENT, reread);
    return () => {
      window.removeEventListener('popstate', reread);
      window.removeEventListener(SEARCH_PARAMS_EVENT, reread);
    };
  }, []);

  const setParam = useCallback((key: string, value: unknown) => {
    copy.current = withParam(copy.current, key, value);
    writeParams(copy.current);
  }, []);

  const clearParams = useCallback(() => {
    copy.current = {};
    writeParams(copy.current);
  }, []);

  return { params, setParam, clearParams };
}
