import { describe, expect, it } from 'vitest';
import { ConfigRepository, createConfigRepository, deepMerge, env } from './config';
import { configuration } from '../config';

const fresh = () => createConfigRepository('./', configuration);

describe('ConfigRepository get', () => {
  it.each([
    ['app.name', undefined, 'Scrollwick'],
    ['app.name.more', undefined, null],
    ['links.store.linux', undefined, null],
    ['missing', () => 'computed', 'computed'],
    ['missing', 'plain', 'plain'],
  ])('%s', (key, fallback, expected) => {
    expect(fresh().get(key, fallback)).toBe(expected);
  });

  it('answers subtrees, the whole tree, and a present null', () => {
    const repo = new ConfigRepository({ app: { name: 'S', gone: null } });
    expect(repo.get('app')).toEqual({ name: 'S', gone: null });
    expect(repo.get('')).toBe(repo.items);
    expect(repo.get('app.gone', 'default')).toBeNull();
    expect(repo.get(['app.name', 'x'])).toEqual({ 'app.name': 'S', x: null });
    expect(repo.getMany({ 'app.name': 1, x: 2 })).toEqual({ 'app.name': 'S', x: 2 });
  });

  it('does not read inherited members', () => {
    const repo = new ConfigRepository({ app: {} });
    expect(repo.get('app.constructor')).toBeNull();
    expect(repo.get('app.toString', 'none')).toBe('none');
  });

  it('has: every key present and not null; false and empty text count', () => {
    const repo = new ConfigRepository({ a: false, b: '', c: null });
    expect(repo.has(['a', 'b'])).toBe(true);
    expect(repo.has(['a', 'c'])).toBe(false);
    expect(repo.has(['a', 'missing'])).toBe(false);
  });
});

describe('ConfigRepository set, push, prepend', () => {
  it('creates objects on the way and replaces texts found there', () => {
    const repo = new ConfigRepository({ app: { name: 'S' } });
    repo.set('one.two.three', 3);
    expect(repo.all().one).toEqual({ two: { three: 3 } });
    repo.set('app.name.short', 'S');
    expect(repo.get('app.name')).toEqual({ short: 'S' });
    repo.set({ 'x.y': 1, z: 2 });
    expect(repo.get('x.y') + repo.get('z')).toBe(3);
  });

  it('pushes and prepends onto lists, creating them when missing', () => {
    const repo = new ConfigRepository();
    repo.push('list', 'b');
    repo.prepend('list', 'a');
    repo.push('list', 'c');
    expect(repo.get('list')).toEqual(['a', 'b', 'c']);
  });

  it('never writes through to prototypes', () => {
    const repo = new ConfigRepository();
    repo.set('__proto__.polluted', true);
    repo.set('a.constructor.prototype.polluted', true);
    expect(({} as Record<string, unknown>).polluted).toBeUndefined();
    expect(repo.get('a')).toBeNull();
  });

  it('keeps each repository a copy of the configuration object', () => {
    const repo = fresh();
    repo.set('app.name', 'Other');
    expect(configuration.app.name).toBe('Scrollwick');
    expect(fresh().get('app.name')).toBe('Scrollwick');
  });
});

describe('deepMerge', () => {
  it('replaces one address and keeps the rest of the api tree', () => {
    const merged = deepMerge(structuredClone(configuration) as Record<string, any>, { api: { url: { live: 'https://new' } } });
    expect(merged.api.url).toEqual({ ...configuration.api.url, live: 'https://new' });
    expect(merged.api.share).toEqual(configuration.api.share);
  });

  it('replaces lists and texts rather than combining them', () => {
    expect(deepMerge({ list: [1, 2], text: 'a' }, { list: [3], text: 'b' })).toEqual({ list: [3], text: 'b' });
  });

  it('does not modify the merged-in nested objects of the target', () => {
    const inner = { a: 1 };
    const target = { inner };
    deepMerge(target, { inner: { b: 2 } });
    expect(inner).toEqual({ a: 1 });
    expect(target.inner).toEqual({ a: 1, b: 2 });
  });

  it('ignores prototype keys in parsed outside input', () => {
    const hostile = JSON.parse('{"__proto__": {"polluted": true}, "constructor": {"prototype": {"polluted": true}}, "ok": 1}');
    const target: Record<string, unknown> = {};
    deepMerge(target, hostile);
    expect(({} as Record<string, unknown>).polluted).toBeUndefined();
    expect(Object.getPrototypeOf(target)).toBe(Object.prototype);
    expect(target).toEqual({ ok: 1 });
  });
});

describe('env', () => {
  const sources = { build: { A: '  TRUE ', B: 'yes', C: '(null)', D: 'Empty', E: 0 }, process: { B: 'no', F: 'false' } };
  it.each([
    ['A', true],
    ['B', 'yes'],
    ['C', null],
    ['D', ''],
    ['E', 0],
    ['F', false],
    ['G', 'fallback'],
  ])('%s', (key, expected) => {
    expect(env(key, 'fallback', sources)).toBe(expected);
  });
});
