// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { paintMarkings, rangeFromOffsets } from './drawing';
import { paintSelection, selectionParts, snapSelectionToWords, wordBounds } from './selection';
import { Marking } from './Marking';
import { stubHighlightRegistry } from './testing';

const V1 = '43003016';
const V2 = '43003017';

function pane(): HTMLElement {
  document.body.innerHTML = `
    <div id="pane">
      <div id="eng-${V1}"><div data-toolbar="">16</div><p><span data-vx="${V1}" lang="en">For God so <i>loved</i> the well-known world,</span></p></div>
      <div id="eng-${V2}"><div data-toolbar="">17</div><p><span data-vx="${V2}" lang="en">that he gave his only-begotten Son.</span></p></div>
    </div>
    <p id="outside">elsewhere</p>`;
  return document.getElementById('pane')!;
}

const verse = (vx: string) => document.querySelector(`[data-vx="${vx}"]`)!;

/** Selects from (element, offset) to (element, offset) in the given direction, by text offsets. */
function select(from: [Element, number], to: [Element, number]): Selection {
  const a = rangeFromOffsets(from[0], from[1], from[1])!;
  const b = rangeFromOffsets(to[0], to[1], to[1])!;
  const selection = window.getSelection()!;
  selection.setBaseAndExtent(a.startContainer, a.startOffset, b.startContainer, b.startOffset);
  return selection;
}

const selected = () => window.getSelection()!.toString();

beforeEach(() => {
  pane();
});
afterEach(() => {
  window.getSelection()!.removeAllRanges();
  vi.unstubAllGlobals();
});

describe('offsets', () => {
  it.each([
    [0, 3, 'For'],
    [8, 16, 'so loved'],
    [11, 16, 'loved'],
    [0, 38, 'For God so loved the well-known world,'],
  ])('[%i, %i) covers %j', (start, end, text) => {
    expect(rangeFromOffsets(verse(V1), start, end)?.toString()).toBe(text);
  });

  it('an offset between two text nodes lands at the end of the earlier one; one beyond the text gives null', () => {
    const range = rangeFromOffsets(verse(V1), 11, 11)!;
    expect(range.startContainer).toBe(verse(V1).firstChild);
    expect(range.startOffset).toBe(11);
    expect(rangeFromOffsets(verse(V1), 0, 100)).toBeNull();
  });

  it('selectionParts gives one part per verse, from the gutter on, each with start before end', () => {
    const gutter = document.querySelector('[data-toolbar]')!;
    const selection = window.getSelection()!;
    const end = rangeFromOffsets(verse(V2), 7, 7)!;
    selection.setBaseAndExtent(gutter.firstChild!, 1, end.startContainer, end.startOffset);
    const content = verse(V1).textContent!;
    expect(selectionParts(selection, document.getElementById('pane'))).toEqual([
      { vx: V1, row: `eng-${V1}`, start: 0, end: content.length, text: content, content },
      { vx: V2, row: `eng-${V2}`, start: 0, end: 7, text: 'that he', content: verse(V2).textContent },
    ]);
  });

  it.each([
    ['a collapsed selection', () => select([verse(V1), 3], [verse(V1), 3]), () => document.getElementById('pane')],
    ['no root', () => select([verse(V1), 0], [verse(V1), 3]), () => null],
    ['a range outside the root', () => select([verse(V1), 0], [document.getElementById('outside')!, 4]), () => document.getElementById('pane')],
  ])('selectionParts is empty for %s', (_, make, root) => {
    expect(selectionParts(make(), root())).toEqual([]);
  });
});

describe('word bounds', () => {
  const span = (lang = 'en') => Object.assign(document.createElement('span'), { lang });
  it.each([
    ['inside a plain word', 'For God so', 5, [4, 7]],
    ['in the second half of a hyphenated word', 'the well-known son', 11, [4, 14]],
    ['in the first half of a hyphenated word', 'the well-known son', 5, [4, 14]],
    ['across several hyphens', 'a jack-in-the-box here', 12, [2, 17]],
    ['with the hyphen U+2010', 're\u2010enter now', 1, [0, 8]],
    ['with the non-breaking hyphen U+2011', 're\u2011enter now', 4, [0, 8]],
    ['a trailing hyphen with no word after it', 'well- known', 1, [0, 4]],
    ['a hyphen between spaces', 'so - be', 3, [3, 4]],
    ['on a space', 'For God', 3, [3, 4]],
    ['on punctuation', 'world, that', 5, [5, 6]],
  ])('%s', (_, text, offset, bounds) => {
    expect(wordBounds(span(), text, offset)).toEqual(bounds);
  });

  it('a language the platform rejects falls back to the default rules', () => {
    expect(wordBounds(span('not a tag!'), 'For God so', 5)).toEqual([4, 7]);
  });
});

describe('snapping to words', () => {
  const root = () => document.getElementById('pane');

  it.each([
    ['forward within a verse', [V1, 1], [V1, 6], ['For God'], false],
    ['backward within a verse', [V1, 6], [V1, 1], ['For God'], true],
    ['starting in the second half of a hyphenated word', [V1, 27], [V1, 33], ['well-known world'], false],
    ['starting on a space moves to the next word', [V1, 3], [V1, 6], ['God'], false],
    ['backward across verses', [V2, 12], [V1, 34], ['world,', 'that he gave'], true],
    ['forward across verses into a hyphenated word', [V1, 35], [V2, 25], ['world,', 'that he gave his only-begotten'], false],
  ] as const)('%s', (_, [fromVx, from], [toVx, to], texts, backward) => {
    const selection = select([verse(fromVx), from], [verse(toVx), to]);
    expect(snapSelectionToWords(selection, root())).toBe(true);
    expect(selectionParts(selection, root()).map((part) => part.text)).toEqual(texts);
    const range = selection.getRangeAt(0);
    const anchorIsStart = selection.anchorNode === range.startContainer && selection.anchorOffset === range.startOffset;
    expect(anchorIsStart).toBe(!backward);
  });

  it.each([
    ['a selection of white space only', [V1, 3], [V1, 4]],
    ['a selection already on whole words', [V1, 4], [V1, 7]],
  ] as const)('leaves alone %s', (_, [fromVx, from], [toVx, to]) => {
    const selection = select([verse(fromVx), from], [verse(toVx), to]);
    const before = selected();
    expect(snapSelectionToWords(selection, root())).toBe(false);
    expect(selected()).toBe(before);
  });
});

describe('painting', () => {
  const partial = (vx: string, type: 'highlight' | 'underline', start: number, end: number, color?: string, text?: string) =>
    new Marking(vx, type, { selection: [start, end], text: text ?? verse(vx).textContent!.slice(start, end), ...(color ? { color } : {}) });

  it('partial highlights of two verses share one entry; removing one verse keeps the other', () => {
    const { texts } = stubHighlightRegistry();
    const first = paintMarkings(verse(V1), [partial(V1, 'highlight', 4, 7, 'blue'), partial(V1, 'underline', 0, 3)]);
    paintMarkings(verse(V2), [partial(V2, 'highlight', 0, 4, 'blue')]);
    expect(texts('mark-blue')).toEqual(['God', 'that']);
    expect(texts('mark-underline')).toEqual(['For']);
    first();
    expect(texts('mark-blue')).toEqual(['that']);
    expect(texts('mark-underline')).toEqual([]);
  });

  it('draws neither stale partial markings, whole-verse markings nor comments', () => {
    const { highlights } = stubHighlightRegistry();
    paintMarkings(verse(V1), [
      partial(V1, 'underline', 0, 3, undefined, 'And'),
      new Marking(V1, 'highlight', { color: 'red' }),
      new Marking(V1, 'note', { note_id: 'N', selection: [0, 3], text: 'For' }),
      partial(V1, 'highlight', 40, 90, 'green', 'x'.repeat(50)),
    ]);
    expect([...highlights.values()].every((h) => h.size === 0)).toBe(true);
  });

  it('the selection paint has priority 1 and its remover leaves a newer selection alone', () => {
    const { highlights } = stubHighlightRegistry();
    vi.stubGlobal('requestAnimationFrame', (fn: () => void) => fn());
    const removeOld = paintSelection(rangeFromOffsets(verse(V1), 0, 3)!);
    expect(highlights.get('mark-selection')!.priority).toBe(1);
    const removeNew = paintSelection(rangeFromOffsets(verse(V2), 0, 4)!);
    removeOld();
    expect(highlights.has('mark-selection')).toBe(true);
    removeNew();
    expect(highlights.has('mark-selection')).toBe(false);
    expect((verse(V2) as HTMLElement).style.opacity).toBe('');
  });

  it('does nothing without a registry', () => {
    expect(() => paintSelection(rangeFromOffsets(verse(V1), 0, 3)!)()).not.toThrow();
    expect(() => paintMarkings(verse(V1), [partial(V1, 'underline', 0, 3)])()).not.toThrow();
  });
});
