import { describe, expect, it, vi } from 'vitest';
import { hostDrawsChrome } from '../../framework/platform';
import { chromeOf } from './chrome';
import { languageLabel } from './language';
import { applyLayout, canInterleave, chooserLayouts, currentLayout, nextColumn, nextIn } from './layouts';
import { showsSecondaryTab, showsSyncIndicator, showsTwoBibles } from './bibles';
import { activeItem, pillGroup } from './Footer';
import { isCurrentEntry, MENU_ENTRIES } from './menuEntries';
import type { Bible } from '../../bible/Bible';

describe('chrome', () => {
  it.each([
    // where, native desktop, platform, status items → title bar, side menu, status bar
    ['web', false, 'linux', true, { titleBar: false, sideMenu: true, statusBar: false }],
    ['windows host', true, 'windows', false, { titleBar: false, sideMenu: false, statusBar: false }],
    ['windows host with items', true, 'windows', true, { titleBar: false, sideMenu: false, statusBar: true }],
    ['linux host takes the windows branch', true, 'linux', true, { titleBar: false, sideMenu: false, statusBar: true }],
    ['another desktop host', true, 'macos', false, { titleBar: true, sideMenu: false, statusBar: false }],
  ])('%s', (_where, native, platform, items, expected) => {
    expect(chromeOf(native, hostDrawsChrome(native, platform), items)).toEqual(expected);
  });
});

describe('languageLabel', () => {
  it.each([
    [{ localized: 'English', name: 'english' }, undefined, 'English'],
    [null, 'Unknown', 'Unknown'],
    [{ localized: 'Español', name: 'spanish' }, undefined, 'Español (Spanish)'],
    [{ localized: '', name: 'german' }, undefined, 'English (German)'],
    [{ localized: 'Deutsch', name: '' }, undefined, 'Deutsch (English)'],
    [{ localized: 'Kiswahili', name: 'KISWAHILI' }, undefined, 'Kiswahili'],
    // A right-to-left name is isolated so the bracket stays after it on screen.
    [{ localized: 'עברית', name: 'hebrew' }, undefined, '\u2068עברית\u2069 (Hebrew)'],
  ])('%j with fallback %s is %s', (language, fallback, expected) => {
    expect(languageLabel(language, fallback)).toBe(expected);
  });
});

describe('layout chooser', () => {
  it('cycles primary, secondary, stacked, split, and skips what the window does not allow', () => {
    const all = chooserLayouts(['unified', 'stacked', 'split']);
    expect(all).toEqual(['primary', 'secondary', 'stacked', 'split']);
    const seen = [];
    let current = all[0];
    for (let i = 0; i < 4; i++) seen.push((current = nextIn(all, current)!));
    expect(seen).toEqual(['secondary', 'stacked', 'split', 'primary']);
    // A narrow landscape window: no stacking; a split chosen elsewhere starts over at the first.
    expect(nextIn(chooserLayouts(['unified', 'split']), 'secondary')).toBe('split');
    expect(nextIn(chooserLayouts(['unified', 'stacked']), 'split')).toBe('primary');
  });

  it('shows the secondary only while one exists', () => {
    expect(currentLayout('unified', 'secondary', true)).toBe('secondary');
    expect(currentLayout('unified', 'secondary', false)).toBe('primary');
    expect(currentLayout('split', 'secondary', true)).toBe('split');
  });

  it('asks for a secondary Bible before showing it alone, and sets modes directly', () => {
    const target = { setLayoutMode: vi.fn(), setUnifiedBible: vi.fn() };
    const ask = vi.fn();
    applyLayout('secondary', target, false, ask);
    expect(ask).toHaveBeenCalledOnce();
    expect(target.setUnifiedBible).toHaveBeenCalledWith('secondary');
    expect(target.setLayoutMode).toHaveBeenCalledWith('unified');
    applyLayout('stacked', target, false, ask);
    expect(target.setLayoutMode).toHaveBeenLastCalledWith('stacked');
    expect(ask).toHaveBeenCalledOnce();
  });

  it('offers interleaving with a distinct secondary, or alone in unified mode; one option is no choice', () => {
    expect(canInterleave('split', true, true)).toBe(true);
    expect(canInterleave('unified', false, false)).toBe(true);
    expect(canInterleave('unified', true, false)).toBe(false);
    expect(nextColumn(['single'], 'single')).toBeUndefined();
    expect(nextColumn(['single', 'multiple', 'interleaved'], 'interleaved')).toBe('single');
    expect(nextColumn(['single', 'multiple'], 'interleaved')).toBe('single');
  });

  it('decides when two Bibles, the second tab and the sync indicator show', () => {
    expect([showsTwoBibles('unified', 'single', true), showsTwoBibles('unified', 'interleaved', true), showsTwoBibles('stacked', 'single', false)]).toEqual([false, true, true]);
    expect([showsSecondaryTab('split', 'single', false), showsSecondaryTab('stacked', 'interleaved', true), showsSecondaryTab('unified', 'interleaved', true)]).toEqual([true, false, true]);
    expect([showsSyncIndicator('unified', 'single', true, true), showsSyncIndicator('split', 'single', true, true), showsSyncIndicator('unified', 'interleaved', true, false)]).toEqual([false, true, true]);
  });
});

describe('footer and menu', () => {
  const items = [{ screens: ['screen-bible'] }, { screens: ['screen-notebook'] }, { screens: ['screen-library', 'screen-pdf', 'screen-radio'] }];

  it('marks the given item, else the one holding the current screen', () => {
    expect(activeItem(items, 'screen-pdf')).toBe(2);
    expect(activeItem(items, 'screen-other')).toBe(-1);
    expect(activeItem(items, null)).toBe(-1);
    expect(activeItem(items, 'screen-pdf', 0)).toBe(0);
  });

  it('takes the first non-empty verse group: dragged before selected, primary before secondary', () => {
    const primary = { state: { language: 'eng' } } as unknown as Bible;
    const secondary = { state: { language: 'spa' } } as unknown as Bible;
    const group = (dragged: Record<string, string[]>, a: string[], b: string[]) => pillGroup(dragged, { bible: primary, selected: a }, { bible: secondary, selected: b });
    expect(group({ secondary: ['01001003', '01001002'] }, ['01001001'], [])).toEqual({ verses: ['01001002', '01001003'], bible: secondary, dragged: true });
    expect(group({ primary: [] }, [], ['01001005'])).toEqual({ verses: ['01001005'], bible: secondary, dragged: false });
    expect(group({}, [], [])).toBeNull();
  });

  it('knows when an entry is already the current screen', () => {
    const [, readingPlans, devotionals] = MENU_ENTRIES;
    const schedule = { component: 'screen-schedule', props: { type: 'reading' } };
    expect(isCurrentEntry(readingPlans, schedule)).toBe(true);
    expect(isCurrentEntry(devotionals, schedule)).toBe(false);
    expect(isCurrentEntry(MENU_ENTRIES[0], null)).toBe(false);
  });
});
