import { describe, expect, it } from 'vitest';
import { paragraphGroups } from './ChapterView';
import { placeToolbar } from './VerseTools';
import { allowedMode } from './BibleScreen';
import { isRestricted, passageTarget } from './pickers';

const box = (left: number, right: number, bottom = 100) => ({ left, right, bottom, width: right - left });

describe('reader layout decisions', () => {
  it.each([
    ['centred under the selection', [box(300, 500)], 200, 1000, { left: 400, top: 112, caret: 0, above: false }],
    ['kept 8 px inside the right edge, caret towards the selection', [box(900, 990)], 200, 1000, { left: 892, top: 112, caret: 53, above: false }],
    ['caret at most 28 px from the edge', [box(0, 20)], 200, 1000, { left: 108, top: 112, caret: -72, above: false }],
    ['below the last line of several', [box(100, 600, 50), box(0, 0, 70), box(100, 300, 80)], 100, 1000, { left: 350, top: 92, caret: 0, above: false }],
  ])('places the toolbar %s', (_name, rects, width, viewport, expected) => {
    expect(placeToolbar(rects, width, viewport, { left: 0, top: 0 })).toEqual(expected);
  });

  const line = (top: number, bottom: number) => ({ left: 300, right: 500, top, bottom, width: 200 });
  const band = { top: 100, bottom: 568 };
  it.each([
    ['below the selection while there is room', [line(200, 220)], 232, false],
    ['above the selection when it would reach the status bar', [line(520, 540), line(540, 560)], 468, true],
    ['inside the band when it fits on neither side', [line(120, 140), line(540, 560)], 520, false],
  ])('keeps the toolbar %s', (_name, rects, top, above) => {
    expect(placeToolbar(rects, 200, 1000, { left: 0, top: 0 }, { height: 40, band })).toMatchObject({ top, above });
  });

  it('has no place without a visible rectangle', () => {
    expect(placeToolbar([box(5, 5)], 100, 1000, { left: 0, top: 0 })).toBeNull();
  });

  it('cuts paragraphs at listed starts and headings, the first verse always opening one', () => {
    const verses = ['01', '02', '03', '04', '05'].map((n) => ({ vx: `010010${n}`, heading: n === '04' ? 'Title' : null }));
    expect(paragraphGroups(verses, ['01001003']).map((g) => g.map((v) => v.vx.slice(-1)))).toEqual([['1', '2'], ['3'], ['4', '5']]);
    expect(paragraphGroups(verses, []).map((g) => g.length)).toEqual([3, 2]);
  });

  it.each([
    ['split', true, true, 'split'],
    ['split', true, false, 'stacked'],
    ['stacked', false, true, 'split'],
    ['stacked', false, false, 'unified'],
    ['unified', false, false, 'unified'],
  ] as const)('a %s layout with stack %s and split %s becomes %s', (mode, stack, split, expected) => {
    expect(allowedMode(mode, stack, split)).toBe(expected);
  });

  it('restricts and moves passages by layout, sync and shared books', () => {
    expect(isRestricted('unified', true, false)).toBe(false);
    expect(isRestricted('stacked', true, false)).toBe(true);
    expect(isRestricted('unified', false, true)).toBe(true);
    expect(passageTarget('unified', 'secondary', true, true)).toBe('secondary');
    expect(passageTarget('stacked', 'primary', true, true)).toBeNull();
    expect(passageTarget('stacked', 'primary', true, false)).toBe('primary');
    expect(passageTarget('split', 'secondary', true, false)).toBeNull();
    expect(passageTarget('split', 'primary', false, true)).toBe('primary');
  });
});
