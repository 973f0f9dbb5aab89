import { describe, expect, it, vi } from 'vitest';
import { cursorFromLink, decodeSearchSettings, settingsFromAddress, settingsFromParams, settingsToParams } from './address';
import { defaultSearchSettings, mergeSettings, rememberTerm } from './settings';

const base64 = (value: unknown) => btoa(String.fromCharCode(...new TextEncoder().encode(JSON.stringify(value))));

describe('settings in the address', () => {
  const current = { order: 'relevance', max: 25, group: ['gospels'] };
  it.each([
    ['plain keys: order kept, a bad max ignored, no group read as empty', { order: 'book', max: 'abc' }, { order: 'book', max: 25, group: [] }],
    ['an empty order is ignored; groups are trimmed and empty parts dropped', { order: '', max: '15', group: ' gospels, ,book:43 ' }, { order: 'relevance', max: 15, group: ['gospels', 'book:43'] }],
    ['"settings" with "within" in place of group', { settings: base64({ order: 'book', within: ['gospels'] }) }, { order: 'book', max: 25, group: ['gospels'] }],
    ['plain keys win over "settings"', { max: '50', settings: base64({ order: 'book' }) }, { order: 'relevance', max: 50, group: [] }],
    ['a max beyond what a request may ask is cut', { max: '1e9' }, { order: 'relevance', max: 100, group: [] }],
  ])('%s', (_name, params, expected) => {
    const read = settingsFromParams(params as Record<string, string>);
    expect(settingsFromAddress(current, read!)).toEqual(expected);
  });

  it('gives nothing without settings keys; a malformed "settings" is reported and ignored', () => {
    expect(settingsFromParams({ keywords: 'x' })).toBeNull();
    const warn = vi.fn();
    for (const bad of ['%%%', btoa('not json'), base64([1, 2]), base64('text')]) {
      expect(decodeSearchSettings(bad, warn)).toBeNull();
    }
    expect(warn).toHaveBeenCalledTimes(4);
  });

  it('cannot reach object prototypes through the settings', () => {
    const hostile = base64(JSON.parse('{"__proto__": {"polluted": true}, "constructor": {"prototype": {"polluted": true}}, "order": "book"}'));
    const read = decodeSearchSettings(hostile)!;
    const merged = mergeSettings(defaultSearchSettings(), read);
    expect(merged.order).toBe('book');
    expect(({} as Record<string, unknown>).polluted).toBeUndefined();
    expect(Object.getPrototypeOf(merged)).toBe(Object.prototype);
    expect(Object.keys(merged)).toEqual(['order', 'max', 'group']);
  });

  it('writes the term and settings back, dropping "settings" and an empty group', () => {
    expect(settingsToParams('water', { order: 'book', max: 15, group: ['gospels', 'book:1'] })).toEqual({
      keywords: 'water', settings: null, order: 'book', max: '15', group: 'gospels,book:1',
    });
    expect(settingsToParams('water', defaultSearchSettings()).group).toBeNull();
  });
});

describe('stored settings and history', () => {
  it('merges stored keys over the defaults and keeps unknown ones', () => {
    expect(mergeSettings(defaultSearchSettings(), { max: 50, extra: 1 })).toEqual({ order: 'relevance', max: 50, group: [], extra: 1 });
    expect(mergeSettings(defaultSearchSettings(), 'nonsense')).toEqual(defaultSearchSettings());
    expect(mergeSettings(defaultSearchSettings(), { group: 'gospels' }).group).toEqual([]);
  });

  it('keeps the history newest first, without duplicates, at most ten', () => {
    expect(rememberTerm(['c', 'b', 'a'], 'b')).toEqual(['b', 'c', 'a']);
    const ten = Array.from({ length: 10 }, (_, i) => `t${i}`);
    expect(rememberTerm(ten, 'new')).toEqual(['new', ...ten.slice(0, 9)]);
    expect(rememberTerm(['a'], '')).toEqual(['a']);
  });
});

describe('cursorFromLink', () => {
  it.each([
    [undefined, null],
    ['', null],
    ['?cursor=abc&max=10', 'abc'],
    ['cursor=abc', 'abc'],
    ['?cursor=', null],
    ['http://127.0.0.1:4791/search?facets%5B%5D=bible&cursor=abc', 'abc'],
    ['/search?cursor=abc', null],
    ['http://127.0.0.1:4791/search', null],
  ])('%s gives %s', (link, cursor) => {
    expect(cursorFromLink(link)).toBe(cursor);
  });
});
