import { describe, expect, it } from 'vitest';
import {
  interleaveVerses,
  locationOf,
  next,
  parseVX,
  previous,
  rangesIntoContentString,
  rangesIntoReferenceString,
  rangesIntoTokens,
  toHtml,
  verseIntoRanges,
  vx,
  type VerseRange,
} from './verses';

// Canonical English names at position id - 1, as a translation's book list gives them.
const NAMES: string[] = [];
NAMES[42] = 'John';
NAMES[43] = 'Acts';
NAMES[0] = 'Genesis';
NAMES[8] = '1 Samuel';
NAMES[18] = 'Psalms';

const range = (book: number, chapter: number, start: number, end = start, content = ''): VerseRange => ({
  book,
  chapter,
  start,
  end,
  content,
});

describe('vx and its parts', () => {
  it.each([
    [[], '01001001'],
    [[1, 1, 1], '01001001'],
    [[66, 22, 21], '66022021'],
    [[43, 3, 16], '43003016'],
    [['43', '3', '16'], '43003016'],
    [[19, 119, 176], '19119176'],
    [[1, 1, 1000], '010011000'],
  ] as const)('vx(%j) is %s', (args, id) => {
    expect(vx(...(args as unknown as [number, number, number]))).toBe(id);
  });

  it.each([
    ['43003016', { book: 43, chapter: 3, verse: 16 }],
    ['01001001', { book: 1, chapter: 1, verse: 1 }],
    ['19119176', { book: 19, chapter: 119, verse: 176 }],
    ['66022000', { book: 66, chapter: 22, verse: 0 }],
  ])('parseVX(%s)', (id, parts) => {
    expect(parseVX(id)).toEqual(parts);
    expect(vx(parts.book, parts.chapter, parts.verse)).toBe(id);
  });

  it('sorts canonically as plain text', () => {
    const ids = [vx(44, 2, 1), vx(43, 10, 1), vx(43, 3, 16), vx(9, 1, 1), vx(43, 3, 2)];
    expect([...ids].sort()).toEqual([vx(9, 1, 1), vx(43, 3, 2), vx(43, 3, 16), vx(43, 10, 1), vx(44, 2, 1)]);
  });
});

describe('next and previous', () => {
  it.each([
    ['43003016', '43003017', '43003015'],
    ['43003001', '43003002', '43003000'],
    ['43003999', '430031000', '43003998'],
    ['19119176', '19119177', '19119175'],
  ])('%s: next %s, previous %s (never another chapter)', (id, after, before) => {
    expect(next(id)).toBe(after);
    expect(previous(id)).toBe(before);
  });
});

describe('locationOf', () => {
  it('names the chapter of the first verse', () => {
    expect(locationOf([{ vx: '43003001' }, { vx: '43003002' }], { book: { canonical: 'John' } })).toEqual({
      book: 43,
      chapter: 3,
      label: 'John 3',
    });
  });

  it('names the book as the translation does', () => {
    expect(locationOf([{ vx: '19057001' }], { book: { canonical: 'Psalms', title: 'Salmos' } })?.label).toBe('Salmos 57');
  });

  it.each([
    [[], { book: { canonical: 'John' } }],
    [[{ vx: '43003001' }], {}],
    [[{ vx: '43003001' }], null],
    [null, { book: { canonical: 'John' } }],
  ])('is null without verses or canonical name (%j, %j)', (verses, meta) => {
    expect(locationOf(verses, meta)).toBeNull();
  });
});

describe('verseIntoRanges', () => {
  it('gives no ranges for no list or an empty one', () => {
    expect(verseIntoRanges([])).toEqual([]);
    expect(verseIntoRanges(undefined)).toEqual([]);
    expect(verseIntoRanges({} as never)).toEqual([]);
  });

  it('sorts by book, chapter and verse and joins consecutive contents', () => {
    const ranges = verseIntoRanges([
      { vx: '44002001', content: 'Pentecost' },
      { vx: '43003017', content: 'For God sent' },
      { vx: '43003016', content: 'For God so loved' },
    ]);
    expect(ranges).toEqual([range(43, 3, 16, 17, 'For God so loved For God sent'), range(44, 2, 1, 1, 'Pentecost')]);
  });

  it.each([
    ['a gap opens a new range', ['43003016', '43003018'], [range(43, 3, 16), range(43, 3, 18)]],
    ['a repeated verse opens a one-verse range', ['43003016', '43003016'], [range(43, 3, 16), range(43, 3, 16)]],
    ['a new chapter opens a new range', ['43003036', '43004001'], [range(43, 3, 36), range(43, 4, 1)]],
    ['chapters sort numerically', ['43010001', '43009001'], [range(43, 9, 1), range(43, 10, 1)]],
  ])('%s', (_, ids, expected) => {
    expect(verseIntoRanges(ids.map((id) => ({ vx: id, content: '' })))).toEqual(expected);
  });
});

describe('reference strings', () => {
  it('groups books in ascending order and writes chapters only where they change', () => {
    const ranges = verseIntoRanges(
      ['44002001', '43003016', '43003017', '43003019', '43004001'].map((id) => ({ vx: id, content: '' })),
    );
    expect(rangesIntoReferenceString(ranges, NAMES)).toBe('John 3:16-17, 19, 4:1; Acts 2:1');
  });

  it.each([
    [[range(43, 3, 16, 16)], 'John 3:16'],
    [[range(43, 3, 16, 17), range(43, 3, 18, 18)], 'John 3:16-17, 18'],
    // Books sort; ranges within a book keep the order given.
    [[range(44, 2, 1), range(43, 4, 1), range(43, 3, 16)], 'John 4:1, 3:16; Acts 2:1'],
    [[range(43, 3, 16), range(44, 2, 1), range(43, 3, 18)], 'John 3:16, 18; Acts 2:1'],
    [[range(1, 1, 1, 3), range(19, 23, 1)], 'Genesis 1:1-3; Psalms 23:1'],
    // A name missing from the list prints as empty.
    [[range(2, 20, 1, 17)], ' 20:1-17'],
    [[], ''],
  ])('%j gives %s', (ranges, text) => {
    expect(rangesIntoReferenceString(ranges, NAMES)).toBe(text);
  });
});

describe('reference tokens', () => {
  const labels = (ranges: VerseRange[], names = NAMES) =>
    rangesIntoTokens(ranges, names).map((t) => [t.separator, t.label]);

  it('shortens the book and repeats only what changes', () => {
    const ranges = [range(43, 3, 16, 17), range(43, 4, 1), range(44, 2, 1)];
    expect(labels(ranges)).toEqual([
      ['', 'Jn 3:16-17'],
      [', ', '4:1'],
      ['; ', 'Ac 2:1'],
    ]);
    expect(rangesIntoTokens(ranges, NAMES).map((t) => t.range)).toEqual(ranges);
  });

  const spanish = Object.assign([...NAMES], { 42: 'Juan' });
  it.each([
    ['same chapter', [range(43, 3, 16), range(43, 3, 18, 20)], NAMES, [['', 'Jn 3:16'], [', ', '18-20']]],
    ['names of several words', [range(9, 17, 45)], NAMES, [['', '1 Sam 17:45']]],
    ['no sorting: back to an earlier book', [range(44, 2, 1), range(43, 3, 16)], NAMES, [['', 'Ac 2:1'], ['; ', 'Jn 3:16']]],
    ['a name the table lacks prints whole', [range(43, 1, 1)], spanish, [['', 'Juan 1:1']]],
    ['a missing name prints empty', [range(2, 20, 1)], NAMES, [['', ' 20:1']]],
    ['no ranges, no tokens', [], NAMES, []],
  ])('%s', (_, ranges, names, expected) => {
    expect(labels(ranges, names)).toEqual(expected);
  });
});

describe('content strings', () => {
  it.each([
    [['In the beginning.', 'And the earth'], 'In the beginning... And the earth'],
    [['Jesus wept;', 'Then'], 'Jesus wept... Then'],
    [['He said:', 'Truly'], 'He said... Truly'],
    [['no stop', 'next'], 'no stop... next'],
    [['one range only.'], 'one range only.'],
    [['it trailed off:...'], 'it trailed off...'],
    [[], ''],
  ])('%j gives %s', (contents, text) => {
    expect(rangesIntoContentString(contents.map((c, i) => range(1, 1, i * 2 + 1, i * 2 + 1, c)))).toBe(text);
  });
});

describe('toHtml', () => {
  it.each([
    ['plain text', 'plain text'],
    ['*a* b *c*', '<i>a</i> b <i>c</i>'],
    ['the *Lord* said', 'the <i>Lord</i> said'],
    ['unpaired *rest of it', 'unpaired <i>rest of it</i>'],
    ['1 < 2 & 3 > 2', '1 &lt; 2 &amp; 3 &gt; 2'],
    ['<script>alert(1)</script>', '&lt;script&gt;alert(1)&lt;/script&gt;'],
    ['*<b>"x" \'y\'</b>*', '<i>&lt;b&gt;&quot;x&quot; &#39;y&#39;&lt;/b&gt;</i>'],
    ['', ''],
  ])('%s', (text, html) => {
    expect(toHtml(text)).toBe(html);
  });

  it('treats an absent heading as empty', () => {
    expect(toHtml(null)).toBe('');
    expect(toHtml(undefined)).toBe('');
  });
});

describe('interleaveVerses', () => {
  const verses = (prefix: string, n: number) => Array.from({ length: n }, (_, i) => ({ vx: `${prefix}${i}`, content: '' }));
  const model = { language: 'spa' };

  it.each([
    [3, 2, ['P0', 'S0', 'P1', 'S1', 'P2'], [0, 0, 1, 1, 2]],
    [1, 3, ['P0', 'S0', 'S1', 'S2'], [0, 0, 1, 2]],
    [2, 0, ['P0', 'P1'], [0, 1]],
    [0, 0, [], []],
  ])('%i primary and %i secondary verses pair by position', (p, s, order, idx) => {
    const rows = interleaveVerses(verses('P', p), verses('S', s), model);
    expect(rows.map((r) => r.vx)).toEqual(order);
    expect(rows.map((r) => r.displayIdx)).toEqual(idx);
    for (const row of rows) {
      const secondary = row.vx.startsWith('S');
      expect('secondary' in row && row.secondary).toBe(secondary ? true : false);
      expect('model' in row ? row.model : undefined).toBe(secondary ? model : undefined);
    }
  });

  it('leaves the given verses untouched', () => {
    const primary = verses('P', 1);
    interleaveVerses(primary, [], model);
    expect(primary[0]).toEqual({ vx: 'P0', content: '' });
  });
});
