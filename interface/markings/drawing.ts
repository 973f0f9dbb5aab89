// Verse text in the page turned into character offsets and back, and partial markings drawn through
// custom highlights, leaving the verse markup untouched. Every offset counts UTF-16 code units of
// the text content of a `[data-vx]` element. The selection's parts and paint are in ./selection.
import type { MarkingShape } from './Marking';
import { isPartial } from './Marking';
import type { MarkingPart } from './MarkingStore';
import { UNDERLINE_HIGHLIGHT, colorHighlight, highlightApi, highlightNamed, type HighlightLike } from './highlights';

export type SelectionPart = MarkingPart;

const noop = () => {};

function textNodes(element: Element): Text[] {
  const walker = element.ownerDocument.createTreeWalker(element, 4 /* NodeFilter.SHOW_TEXT */);
  const nodes: Text[] = [];
  for (let node = walker.nextNode(); node; node = walker.nextNode()) nodes.push(node as Text);
  return nodes;
}

/**
 * A range over the element's text from `start` to `end`, or null when an offset lies outside the
 * text. An offset that falls between two text nodes lands at the end of the earlier one.
 */
export function rangeFromOffsets(element: Element, start: number, end: number): Range | null {
  if (start < 0 || end < start) return null;
  let before = 0;
  let startNode: Text | null = null;
  let startOffset = 0;
  for (const node of textNodes(element)) {
    const after = before + node.data.length;
    if (!startNode && after >= start) {
      startNode = node;
      startOffset = start - before;
    }
    if (startNode && after >= end) {
      const range = element.ownerDocument.createRange();
      range.setStart(startNode, startOffset);
      range.setEnd(node, end - before);
      return range;
    }
    before = after;
  }
  return null;
}

/** The length of the element's text from its beginning to the point (node, offset) inside it. */
export function offsetOf(element: Element, node: Node, offset: number): number {
  const range = element.ownerDocument.createRange();
  range.setStart(element, 0);
  range.setEnd(node, offset);
  return range.toString().length;
}

/**
 * Paints the verse's partial highlights and underlines whose stored text still matches the verse
 * (another translation or a changed text is not drawn); answers the step that removes exactly these
 * ranges. Whole-verse markings are drawn by class names, comments by their buttons.
 */
export function paintMarkings(element: Element, markings: readonly MarkingShape[]): () => void {
  const api = highlightApi();
  if (!api) return noop;
  const text = element.textContent ?? '';
  const painted: [HighlightLike, Range][] = [];
  for (const marking of markings) {
    if (!isPartial(marking) || !marking.selection) continue;
    const [start, end] = marking.selection;
    if (marking.text !== undefined && text.slice(start, end) !== marking.text) continue;
    let name: string;
    if (marking.type === 'underline') name = UNDERLINE_HIGHLIGHT;
    else if (marking.type === 'highlight' && marking.color) name = colorHighlight(marking.color);
    else continue;
    const range = rangeFromOffsets(element, start, end);
    if (!range) continue;
    const highlight = highlightNamed(api, name);
    highlight.add(range);
    painted.push([highlight, range]);
  }
  return () => {
    for (const [highlight, range] of painted) highlight.delete(range);
  };
}
