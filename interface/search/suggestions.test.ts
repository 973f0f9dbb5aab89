import { describe, expect, it } from 'vitest';
import { headline } from '../framework/words';
import { bookFilterOptions } from './groups';
import { normaliseOptions, scoreOption, stepHighlight, suggest } from './suggestions';

const books = [
  { id: 1, canonical: 'Genesis' },
  { id: 40, canonical: 'Matthew' },
  { id: 43, canonical: 'John' },
  { id: 62, canonical: '1 John' },
];
const options = (chosen: string[] = []) => normaliseOptions(bookFilterOptions(books, chosen), headline);

describe('book filter suggestions', () => {
  it('scores initials typed without a space; equal scores sort by label', () => {
    const minor = { value: 'minor prophets', label: 'Minor Prophets' };
    expect(scoreOption(minor, 'mp')).toBe(160);
    expect(scoreOption({ value: 'major prophets', label: 'Major Prophets' }, 'mp')).toBe(160);
    expect(suggest(options(), [], 'mp').map((o) => o.label)).toEqual(['Major Prophets', 'Minor Prophets']);
  });

  it.each([
    ['john', ['John', '1 John']],
    ['1jo', ['1 John']],
    ['gos', ['Gospels']],
    ['zzz', []],
  ])('%s suggests %j', (query, labels) => {
    expect(suggest(options(), [], query).map((o) => o.label)).toEqual(labels);
  });

  it('never suggests what is chosen; books of a chosen group are disabled', () => {
    const list = options(['gospels']);
    expect(list.filter((o) => o.disabled).map((o) => o.value)).toEqual(['book:40', 'book:43']);
    const all = suggest(list, ['gospels'], '');
    expect(all.some((o) => o.value === 'gospels')).toBe(false);
    expect(all).toHaveLength(11 - 1 + books.length);
  });

  it('steps the highlight over enabled suggestions, wrapping; up from none starts before the last', () => {
    const list = [
      { value: 'a', id: 'a', label: 'A', disabled: false },
      { value: 'b', id: 'b', label: 'B', disabled: true },
      { value: 'c', id: 'c', label: 'C', disabled: false },
      { value: 'd', id: 'd', label: 'D', disabled: false },
    ];
    expect(stepHighlight(list, null, 1)).toBe(0);
    expect(stepHighlight(list, 0, 1)).toBe(2);
    expect(stepHighlight(list, 3, 1)).toBe(0);
    expect(stepHighlight(list, null, -1)).toBe(2);
    expect(stepHighlight(list, 2, -1)).toBe(0);
    expect(stepHighlight(list, 0, -1)).toBe(3);
    expect(stepHighlight([], null, 1)).toBeNull();
    expect(stepHighlight([list[1]], null, 1)).toBeNull();
  });

  it('reads options given as texts or records and drops those without a value', () => {
    expect(normaliseOptions(['old testament', { name: 'x' }, { value: 'v', id: 'i', label: 'L', disabled: true }, { label: 'no value' }, null], headline)).toEqual([
      { value: 'old testament', id: 'old testament', label: 'Old Testament', disabled: false },
      { value: 'x', id: 'x', label: 'X', disabled: false },
      { value: 'v', id: 'i', label: 'L', disabled: true },
    ]);
  });
});
