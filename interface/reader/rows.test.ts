import { describe, expect, it } from 'vitest';
import type { Bible } from '../bible/Bible';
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
