import { describe, expect, it } from 'vitest';
import type { Bible } from '../bible/Bible';
import { firstRows } from './ChapterView';
import { sameRow, type VerseViewProps } from './VerseView';

const model = (language: string) => ({ state: { language }, language: undefined }) as unknown as Bible;
const verse = { vx: '43003016', id: 16, content: 'For God', text: 'For God', html: 'For God' } as VerseViewProps['verse'];
const noop = () => {};
const sharing = { vx: '43003016', selected: false, isBeginning: false, isEnd: false, content: 'For God' };
const row = (extra: Partial<VerseViewProps> = {}): VerseViewProps => ({ verse, idx: 15, sharing, select: noop, share: noop, bible: model('eng'), ...extra });

describe('rows re-render only when what they show changes', () => {
  const selection = { parts: [], range: null } as unknown as VerseViewProps['selection'];
  const shared = model('eng');
  it.each([
    ['a new copy of the same translation', row(), row({ bible: model('eng') }), true],
    ['another translation', row(), row({ bible: model('spa') }), false],
    ['a new copy while the row shows its tools', row({ isSelected: true, selection }), row({ isSelected: true, selection, bible: model('eng') }), false],
    ['the same copy while the row shows its tools', row({ isSelected: true, selection, bible: shared }), row({ isSelected: true, selection, bible: shared }), true],
    ['a changed verse object', row(), row({ verse: { ...verse } }), false],
    ['a new marking list', row({ markings: [] }), row({ markings: [] }), false],
    ['a property added', row(), row({ dragged: false }), false],
  ])('%s: same is %s', (_, before, after, same) => {
    expect(sameRow(before, after)).toBe(same);
  });
});

describe('a long chapter puts its first screenful on screen first', () => {
  // 100 characters of text per row: 160 with a row's own share, so 1 character per pixel makes 160 px rows.
  const rows = (n: number) => Array.from({ length: n }, () => ({ text: 'x'.repeat(100) }));
  it.each([
    ['nothing learnt yet', rows(176), null, 800, 176],
    ['no height', rows(176), 1, 0, 176],
    // 1.2 × 800 px = 960 px, 6 rows of 160 px, and one more in reserve.
    ['a psalm of 176 verses', rows(176), 1, 800, 7],
    ['denser text needs more rows', rows(176), 2, 800, 13],
    ['a chapter whose rest would be a few rows', rows(9), 1, 800, 9],
    ['a chapter with more than a few rows left', rows(10), 1, 800, 7],
    ['an empty chapter', rows(0), 1, 800, 0],
  ])('%s', (_, verses, density, height, count) => {
    expect(firstRows(verses, density, height)).toBe(count);
  });
});
