// @vitest-environment jsdom
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { chapterComments, commentEntry, commentLabel, loadCommentButtons, markingEnd, placeCommentButtons, type CommentEntry } from './comments';
import { Marking, type MarkingFields } from './Marking';
import { stubHighlightRegistry } from './testing';

const V1 = '43001001';
const V2 = '43001002';
const V3 = '43001003';
const TEXTS: Record<string, string> = {
  [V1]: 'In the beginning was the Word, and the Word was with God.',
  [V2]: 'The same (was) in the beginning with “God” indeed',
  [V3]: 'All things were made by him.',
};

const verse = (vx: string) => document.querySelector(`[data-vx="${vx}"]`)!;
const note = (vx: string, noteId: string, fields: MarkingFields = {}) => new Marking(vx, 'note', { note_id: noteId, ...fields });
const ranged = (vx: string, start: number, end: number, noteId = 'N') =>
  note(vx, noteId, { selection: [start, end], text: TEXTS[vx].slice(start, end) });

beforeEach(() => {
  document.body.innerHTML = `<div id="chapter">${Object.entries(TEXTS)
    .map(([vx, text]) => `<div id="eng-${vx}"><p><span data-vx="${vx}" lang="en">${text}</span></p></div>`)
    .join('')}</div>`;
});
afterEach(() => vi.unstubAllGlobals());
// The buttons' code loads on first use; these tests place them with it in.
beforeAll(() => loadCommentButtons());

describe('comment order and labels', () => {
  it.each([
    [0, 'a'],
    [25, 'z'],
    [26, 'aa'],
    [27, 'ab'],
    [51, 'az'],
    [52, 'ba'],
    [701, 'zz'],
    [702, 'aaa'],
  ])('comment %i is labelled %j', (n, label) => {
    expect(commentLabel(n)).toBe(label);
  });

  it('orders by span end within a verse, whole-verse comments last, with one counter per chapter', () => {
    const whole = note(V1, 'W', { selection: [0, 57] });
    const late = ranged(V1, 10, 29, 'L');
    const early = ranged(V1, 0, 6, 'E');
    const tie = ranged(V1, 3, 6, 'T');
    const highlight = new Marking(V1, 'highlight', { color: 'red' });
    const unlinked = new Marking(V2, 'note', { selection: [0, 3], text: 'The' });
    const next = ranged(V3, 0, 3, 'X');
    const state: Record<string, Marking[]> = { [V1]: [whole, late, early, tie, highlight], [V2]: [unlinked], [V3]: [next] };
    const found = chapterComments([V1, V2, V3], (vx) => state[vx] ?? []);
    expect([...found.keys()]).toEqual([V1, V3]);
    expect(found.get(V1)!.map(({ marking, label }) => [marking.note_id, label])).toEqual([
      ['E', 'a'],
      ['T', 'b'],
      ['L', 'c'],
      ['W', 'd'],
    ]);
    expect(found.get(V3)!.map(({ label }) => label)).toEqual(['e']);
    expect(markingEnd(whole)).toBe(Number.MAX_SAFE_INTEGER);
  });

  it('the 27th comment of a chapter is "aa"', () => {
    const many = Array.from({ length: 27 }, (_, i) => ranged(V1, 0, i + 1, `N${i}`));
    expect(chapterComments([V1], () => many).get(V1)!.at(-1)!.label).toBe('aa');
  });
});

describe('comment buttons', () => {
  const entry = (marking: Marking, label: string) => commentEntry(marking, label);
  /** The verse's children as text pieces and button labels, in order. */
  const layout = (vx: string) =>
    [...verse(vx).childNodes]
      .map((node) => (node.nodeType === 1 ? `[${(node as Element).getAttribute('data-label')}]` : (node as Text).data))
      .join('');

  it('buttons asked for before their code is in are placed once it arrives, unless taken away first', async () => {
    vi.resetModules();
    const fresh = await import('./comments');
    const take = fresh.placeCommentButtons(verse(V1), [entry(ranged(V1, 25, 29), 'a')], () => {});
    fresh.placeCommentButtons(verse(V3), [entry(ranged(V3, 0, 3), 'b')], () => {})();
    expect(verse(V1).querySelector('button')).toBeNull();
    await fresh.loadCommentButtons();
    expect(layout(V1)).toBe('In the beginning was the Word,[a] and the Word was with God.');
    expect(layout(V3)).toBe(TEXTS[V3]);
    take();
    expect(layout(V1)).toBe(TEXTS[V1]);
  });

  it.each([
    ['ending before a comma goes after it', V1, 25, 29, 'In the beginning was the Word,[a] and the Word was with God.'],
    ['ending before a full stop at the end goes after it', V1, 53, 56, 'In the beginning was the Word, and the Word was with God.[a]'],
    ['ending before an opening parenthesis stays before it', V2, 0, 9, 'The same [a](was) in the beginning with “God” indeed'],
    ['ending before a closing parenthesis goes after it', V2, 10, 13, 'The same (was)[a] in the beginning with “God” indeed'],
    ['ending inside quotes goes after the closing quote', V2, 38, 41, 'The same (was) in the beginning with “God”[a] indeed'],
  ])('a comment %s', (_, vx, start, end, expected) => {
    placeCommentButtons(verse(vx), [entry(ranged(vx, start, end), 'a')], () => {});
    expect(layout(vx)).toBe(expected);
    expect(verse(vx).textContent).toBe(TEXTS[vx]);
  });

  it('buttons at one place keep their order; the whole-verse one follows those ending at the end', () => {
    const entries = [
      entry(ranged(V1, 0, 29), 'a'),
      entry(ranged(V1, 17, 29), 'b'),
      entry(ranged(V1, 31, 57), 'c'),
      entry(note(V1, 'W', { selection: [0, 57] }), 'd'),
    ];
    placeCommentButtons(verse(V1), entries, () => {});
    expect(layout(V1)).toBe('In the beginning was the Word,[a][b] and the Word was with God.[c][d]');
  });

  it('a comment whose text no longer matches goes to the end; its button opens the note', () => {
    const open = vi.fn();
    const stale = note(V1, 'S', { selection: [0, 5], text: 'Once ', vxs: undefined });
    placeCommentButtons(verse(V1), [entry(stale, 'a')], open);
    expect(layout(V1)).toBe(`${TEXTS[V1]}[a]`);
    const button = verse(V1).querySelector('button')!;
    expect([button.type, button.getAttribute('aria-label'), button.textContent]).toEqual(['button', 'Comment a', '']);
    expect(button.className).toContain('after:content-[attr(data-label)]');
    button.click();
    expect(open).toHaveBeenCalledWith(expect.any(MouseEvent), 'S', undefined);
  });

  it('hovering a three-verse comment marks its span in each verse; leaving and removing clear it', () => {
    const { texts } = stubHighlightRegistry();
    const start = 35; // "Word was with God." in the first verse
    const covered = [TEXTS[V1].slice(start), TEXTS[V2], TEXTS[V3].slice(0, 10)];
    const comment = note(V3, 'N', { selection: [start, 10], text: covered.join(' '), vxs: [V1, V2, V3] });
    const open = vi.fn();
    const remove = placeCommentButtons(verse(V3), [entry(comment, 'a')], open);
    const button = verse(V3).querySelector('button')!;
    expect(layout(V3)).toBe('All things[a] were made by him.');

    button.dispatchEvent(new Event('pointerenter'));
    // Its own span first, then the earlier verses: the first from the comment's start, the middle whole.
    expect(texts('mark-comment')).toEqual([covered[2], covered[0], covered[1]]);
    button.dispatchEvent(new Event('pointerleave'));
    expect(texts('mark-comment')).toEqual([]);

    button.dispatchEvent(new Event('pointerenter'));
    button.click();
    expect(open).toHaveBeenCalledWith(expect.any(MouseEvent), 'N', [V1, V2, V3]);
    remove();
    expect(texts('mark-comment')).toEqual([]);
    expect(verse(V3).querySelector('button')).toBeNull();
    expect(verse(V3).textContent).toBe(TEXTS[V3]);
  });

  it('hovering a comment that no longer matches marks whole verses', () => {
    const { texts } = stubHighlightRegistry();
    const stale: CommentEntry = { id: 'x', label: 'a', noteId: 'N', selection: [0, 4], text: 'Some', vxs: [V2, V3], start: 20 };
    placeCommentButtons(verse(V3), [stale], () => {});
    verse(V3).querySelector('button')!.dispatchEvent(new Event('pointerenter'));
    expect(texts('mark-comment')).toEqual([TEXTS[V3], TEXTS[V2]]);
  });
});
