import { createFacade } from './facade';

/* eslint-disable @typescript-eslint/no-explicit-any */

export type ConfigTree = Record<string, any>;

/**
 * Keys that would reach an object's prototype when written through. Configuration trees can come
 * from parsed outside input, so neither merging nor dotted writes may follow them.
 */
const UNSAFE_KEYS = new Set(['__proto__', 'constructor', 'prototype']);

export function isPlainObject(value: unknown): value is Record<string, any> {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return false;
  const proto = Object.getPrototypeOf(value);
  return proto === Object.prototype || proto === null;
}

/**
 * Merges `source` into `target`, member by member: two plain objects merge (the target's member
 * is copied first), anything else replaces. Returns the modified target.
 */
export function deepMerge<T extends Record<string, any>>(target: T, source: Record<string, any>): T {
  for (const key of Object.keys(source)) {
    if (UNSAFE_KEYS.has(key)) continue;
    const incoming = source[key];
    const current = Object.hasOwn(target, key) ? (target as any)[key] : undefined;
    if (isPlainObject(current) && isPlainObject(incoming)) {
      (target as any)[key] = deepMerge({ ...current }, incoming);
    } else {
      (target as any)[key] = incoming;
    }
  }
  return target;
}

/** A copy of plain objects and lists all the way down; other values are shared. */
export function deepCopy<T>(value: T): T {
  if (Array.isArray(value)) return value.map((each) => deepCopy(each)) as T;
  if (isPlainObject(value)) {
    const copy: Record<string, unknown> = {};
    for (const key of Object.keys(value)) {
      if (!UNSAFE_KEYS.has(key)) copy[key] = deepCopy(value[key]);
    }
    return copy as T;
  }
  return value;
}

type Default = unknown | (() => unknown);

function resolveDefault(fallback: Default): unknown {
  return typeof fallback === 'function' ? (fallback as () => unknown)() : fallback;
}

export class ConfigRepository {
  static readonly key = 'ConfigRepository';
  items: ConfigTree;

  constructor(items: ConfigTree = {}) {
    this.items = items;
  }

  get(key: string | string[], fallback: Default = null): any {
    if (Array.isArray(key)) return this.getMany(key);
    if (key === '') return this.items;
    let current: unknown = this.items;
    for (const segment of key.split('.')) {
      if (!isPlainObject(current) || !Object.hasOwn(current, segment)) return resolveDefault(fallback);
      current = current[segment];
    }
    return current;
  }

  getMany(keys: string[] | Record<string, Default>): Record<string, any> {
    const result: Record<string, any> = {};
    if (Array.isArray(keys)) {
      for (const key of keys) result[key] = this.get(key);
    } else {
      for (const key of Object.keys(keys)) result[key] = this.get(key, keys[key]);
    }
    return result;
  }

  has(key: string | string[]): boolean {
    const keys = Array.isArray(key) ? key : [key];
    return keys.every((each) => this.get(each, undefined) != null);
  }

  set(key: string | Record<string, unknown>, value: unknown = null): void {
    const pairs: [string, unknown][] = typeof key === 'string' ? [[key, value]] : Object.entries(key);
    for (const [path, each] of pairs) {
      const segments = path.split('.');
      if (segments.some((segment) => UNSAFE_KEYS.has(segment))) continue;
      let current: Record<string, any> = this.items;
      for (const segment of segments.slice(0, -1)) {
        if (!isPlainObject(current[segment])) current[segment] = {};
        current = current[segment];
      }
      current[segments[segments.length - 1]] = each;
    }
  }

  prepend(key: string, value: unknown): void {
    const list = this.get(key, null);
    this.set(key, [value, ...(Array.isArray(list) ? list : [])]);
  }

  push(key: string, value: unknown): void {
    const list = this.get(key, null);
    this.set(key, [...(Array.isArray(list) ? list : []), value]);
  }

  all(): ConfigTree {
    return this.items;
  }
}

/** The repository of one application run; it holds a copy, so writes reach no other window. */
export function createConfigRepository(basePath: string, items: ConfigTree): ConfigRepository {
  void basePath; // the application's root; no configuration is read from files
  return new ConfigRepository(deepCopy(items));
}

function convertEnvValue(value: unknown): unknown {
  if (typeof value !== 'string') return value;
  switch (value.trim().toLowerCase()) {
    case '(empty)':
    case 'empty':
      return '';
    case '(false)':
    case 'false':
      return false;
    case '(null)':
    case 'null':
      return null;
    case '(true)':
    case 'true':
      return true;
    default:
      return value;
  }
}

type EnvSource = Record<string, unknown> | undefined;

function buildEnvironment(): EnvSource {
  try {
    return import.meta.env as unknown as EnvSource;
  } catch {
    return undefined;
  }
}

/**
 * Reads a setting from the build-time environment, then the process environment, converting the
 * words true/false/null/empty. The interface itself reads its settings from the configuration.
 */
export function env(key: string, fallback: unknown = null, sources?: { build?: EnvSource; process?: EnvSource }): unknown {
  const build = sources ? sources.build : buildEnvironment();
  const processEnv = sources ? sources.process : (globalThis as any).process?.env;
  for (const source of [build, processEnv]) {
    if (source && Object.hasOwn(source, key) && source[key] !== undefined) return convertEnvValue(source[key]);
  }
  return fallback;
}

/** Installs `env` on the page's global object unless a function of that name is already there. */
export function installEnv(): void {
  const global = globalThis as any;
  if (typeof global.env !== 'function') global.env = env;
}

/** The configuration of the running application, bound under "config". */
export const config = createFacade<ConfigRepository>('config');
