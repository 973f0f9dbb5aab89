// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import type { SearchResult } from './SearchRequest';
import { facetTotal, groupResults, mergeResults, rowCells, rowTarget } from './results';

const verse = (vx: string, facet = 'bible'): SearchResult => ({
  facet,
  item: { id: vx, reference: { value: `Ref ${vx}`, book: Number(vx.slice(0, 2)), chapter: Number(vx.slice(2, 5)), start: Number(vx.slice(5)) }, content: 'water' },
});

describe('grouping and totals', () => {
  it('groups by shown facet in arrival order; the Bible total adds the references, every time it is read', () => {
    const results = [verse('43004010', 'reference'), { facet: 'notes', item: { id: 'n' } }, verse('43004011'), { facet: 'schedule', item: {} }];
    const meta = { pagination: { total: { bible: 12, reference: 3, notes: 1, schedule: 4 } } };
    for (let i = 0; i < 2; i++) {
      expect(groupResults(results, meta).map((g) => [g.facet, g.rows.length, g.total])).toEqual([
        ['bible', 2, 15],
        ['note', 1, 1],
      ]);
    }
    expect(meta.pagination.total).toEqual({ bible: 12, reference: 3, notes: 1, schedule: 4 });
    expect(facetTotal(null, 'bible')).toBe(0);
  });

  it('merges pages by facet and id, so equal ids of different facets both stay', () => {
    const first = [verse('43004010'), { facet: 'note', item: { id: '43004010' } }];
    const merged = mergeResults(first, [verse('43004010'), verse('43004010', 'reference'), { facet: 'library', item: { id: '43004010' } }, verse('43004011')]);
    expect(merged.map((r) => `${r.facet}:${r.item.id}`)).toEqual(['bible:43004010', 'note:43004010', 'library:43004010', 'bible:43004011']);
  });
});

const K = (word: string) => `<span class="search-keyword">${word}</span>`;

describe('row cells', () => {
  it.each([
    ['a verse falls back to its whole text with italics', 'bible', { reference: 'John 1:1', content: 'y *el* Verbo' }, 'agua', 'John 1:1', 'y <i>el</i> Verbo'],
    ['an untitled note shows its excerpt', 'note', { excerpt: 'first line', plaintext: 'no match' }, 'agua', 'Untitled note', 'first line'],
    ['an empty title is a title', 'note', { title: '', plaintext: 'x' }, 'agua', '', 'x'],
    ['a note without text shows the text of its HTML, escaped', 'note', { title: 'T', content: '<p>a &lt;b&gt;</p><img src=x onerror=alert(1)>' }, 'q', 'T', 'a &lt;b&gt;'],
    ['a resource shows its category in headline case and marks its title', 'library', { title: 'Grace Radio', category: 'radio_station' }, 'grace', `${K('Grace')} Radio`, 'Radio Station'],
    ['a note matched in its title marks it and shows its excerpt', 'note', { title: 'Agua & <vida>', excerpt: 'first line', plaintext: 'no match' }, 'agua', `${K('Agua')} &amp; &lt;vida&gt;`, 'first line'],
    ['a verse matched by a phrase shows the phrase', 'bible', { reference: 'John <4:10>', content: 'a b c d e f given thee *living* water.' }, 'living water', 'John &lt;4:10&gt;', `...e f given thee <i>${K('living')}</i> ${K('water')}.`],
    ['absent fields give empty cells', 'library', {}, 'x', '', ''],
  ])('%s', (_name, facet, item, term, left, right) => {
    expect(rowCells(facet, item, term)).toEqual({ left, right });
  });
});

describe('where a row leads', () => {
  it.each([
    ['a reference object', verse('43004010'), { kind: 'route', name: 'bible', bindings: { book: 43, chapter: 4, verse: 10 } }],
    ['a text reference with a verse id', { facet: 'reference', item: { id: '01001003', reference: 'Genesis 1:3' } }, { kind: 'route', name: 'bible', bindings: { book: 1, chapter: 1, verse: 3 } }],
    ['a text reference without book and chapter leads nowhere', { facet: 'bible', item: { id: 'x1', reference: 'Genesis 1:3' } }, null],
    ['a reference object missing its chapter leads nowhere', { facet: 'bible', item: { reference: { value: 'Genesis', book: 1 } } }, null],
    ['a note opens its sheet to read', { facet: 'notes', item: { id: 'n1' } }, { kind: 'sheet', name: 'sheet-note', props: { noteId: 'n1', edit: false } }],
    ['a resource opens its route', { facet: 'library', item: { id: '01abc' } }, { kind: 'route', name: 'resource', bindings: { ulid: '01abc' } }],
    ['a plan item leads nowhere', { facet: 'schedule', item: { id: 'p' } }, null],
  ])('%s', (_name, result, target) => {
    expect(rowTarget(result as SearchResult)).toEqual(target);
  });
});
