import { isHost } from './bridge';

/** Fixed when the interface loads: whether the host marked this page before its scripts ran. */
export const isNative: boolean = isHost();
export const isWeb: boolean = !isNative;
export const runtimeMode: 'native' | 'web' = isNative ? 'native' : 'web';

type Entry<T> = () => T;
interface Entries<T> {
  native?: Entry<T>;
  web?: Entry<T>;
}

/**
 * Calls the entry of the current runtime mode: one callable (the native entry), an object with
 * `native` and/or `web`, two callables (native, web) or two texts (native, web).
 */
export function run<T>(...args: unknown[]): T | undefined {
  let entries: Entries<T>;
  const [first, second] = args;
  if (args.length >= 2 && typeof first === 'string' && typeof second === 'string') {
    entries = { native: () => first as T, web: () => second as T };
  } else if (args.length >= 2) {
    entries = {
      native: typeof first === 'function' ? (first as Entry<T>) : undefined,
      web: typeof second === 'function' ? (second as Entry<T>) : undefined,
    };
  } else if (typeof first === 'function') {
    entries = { native: first as Entry<T> };
  } else if (typeof first === 'object' && first !== null) {
    const given = first as Entries<T>;
    entries = {
      native: typeof given.native === 'function' ? given.native : undefined,
      web: typeof given.web === 'function' ? given.web : undefined,
    };
  } else {
    entries = {};
  }
  if (!entries.native && !entries.web) throw new Error('Invalid arguments passed to run: ' + JSON.stringify(entries));
  const entry = isNative ? entries.native : entries.web;
  return entry ? entry() : undefined;
}

export function runOnWeb<T>(fn: () => T): T | undefined {
  return isWeb ? fn() : undefined;
}

export function runOnNative<T>(fn: () => T): T | undefined {
  return isNative ? fn() : undefined;
}
