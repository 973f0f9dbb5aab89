// The reader's text selection in verse terms: its parts per verse, snapped to whole words, and
// painted as the selection highlight. Loaded with the selection's handling, not at start.
import { offsetOf, rangeFromOffsets, type SelectionPart } from './drawing';
import { SELECTION_HIGHLIGHT, highlightApi } from './highlights';

const noop = () => {};

function rowOf(element: Element): Element | null {
  return element.parentElement?.closest('[id]') ?? null;
}

function verseIdOf(element: Element): string {
  return element.getAttribute('data-vx') ?? '';
}

/** The parts of the selection inside root, one per verse it covers, each with start before end. */
export function selectionParts(selection: Selection | null, root: Element | null): SelectionPart[] {
  if (!selection || !root || selection.isCollapsed || selection.rangeCount === 0) return [];
  const range = selection.getRangeAt(0);
  if (!range || !root.contains(range.commonAncestorContainer)) return [];

  const parts: SelectionPart[] = [];
  for (const element of root.querySelectorAll('[data-vx]')) {
    if (!range.intersectsNode(element)) continue;
    const content = element.textContent ?? '';
    const start = element.contains(range.startContainer)
      ? offsetOf(element, range.startContainer, range.startOffset)
      : 0;
    const end = element.contains(range.endContainer)
      ? offsetOf(element, range.endContainer, range.endOffset)
      : content.length;
    if (start < end) {
      parts.push({
        vx: verseIdOf(element),
        row: rowOf(element)?.id ?? '',
        start,
        end,
        text: content.slice(start, end),
        content,
      });
    }
  }
  return parts;
}

const segmenters = new Map<string, Intl.Segmenter>();

function segmenterFor(language: string): Intl.Segmenter {
  let segmenter = segmenters.get(language);
  if (!segmenter) {
    try {
      segmenter = new Intl.Segmenter(language || undefined, { granularity: 'word' });
    } catch {
      // A language tag the platform rejects: the default locale's rules still split the words.
      segmenter = new Intl.Segmenter(undefined, { granularity: 'word' });
    }
    segmenters.set(language, segmenter);
  }
  return segmenter;
}

const HYPHENS = new Set(['-', '\u2010', '\u2011']);

/**
 * [start, end) of the word at the offset, hyphenated compounds taken whole; [offset, offset + 1]
 * when the offset is not inside a word.
 */
export function wordBounds(element: Element, text: string, offset: number): [number, number] {
  const segments = segmenterFor(element.getAttribute('lang') ?? '').segment(text);
  const at = segments.containing(offset);
  if (!at || !at.isWordLike) return [offset, offset + 1];
  let start = at.index;
  let end = at.index + at.segment.length;
  while (start > 1 && HYPHENS.has(text[start - 1])) {
    const before = segments.containing(start - 2);
    if (!before?.isWordLike || before.index + before.segment.length !== start - 1) break;
    start = before.index;
  }
  while (end + 1 < text.length && HYPHENS.has(text[end])) {
    const after = segments.containing(end + 1);
    if (!after?.isWordLike || after.index !== end + 1) break;
    end = after.index + after.segment.length;
  }
  return [start, end];
}

function findVerse(root: Element, part: SelectionPart): Element | null {
  const row = part.row ? root.ownerDocument.getElementById(part.row) : null;
  if (!row) return null;
  for (const element of row.querySelectorAll('[data-vx]')) {
    if (verseIdOf(element) === part.vx) return element;
  }
  return verseIdOf(row) === part.vx ? row : null;
}

const isSpace = (char: string | undefined) => char !== undefined && /\s/u.test(char);

/** Widens or trims the selection to whole words, keeping its direction; true when it changed it. */
export function snapSelectionToWords(selection: Selection | null, root: Element | null): boolean {
  const parts = selectionParts(selection, root);
  if (!selection || !root || parts.length === 0) return false;
  const first = parts[0];
  const last = parts[parts.length - 1];
  const firstElement = findVerse(root, first);
  const lastElement = findVerse(root, last);
  if (!firstElement || !lastElement) return false;

  let a = first.start;
  while (a < first.content.length && isSpace(first.content[a])) a++;
  let b = last.end;
  while (b > 0 && isSpace(last.content[b - 1])) b--;
  if (parts.length === 1 && a >= b) return false;

  const start = wordBounds(firstElement, first.content, a)[0];
  const end = Math.min(wordBounds(lastElement, last.content, b - 1)[1], last.content.length);
  if (start === first.start && end === last.end) return false;

  const from = rangeFromOffsets(firstElement, start, start);
  const to = rangeFromOffsets(lastElement, end, end);
  if (!from || !to) return false;

  const range = selection.getRangeAt(0);
  const backward = selection.anchorNode !== range.startContainer || selection.anchorOffset !== range.startOffset;
  if (backward) {
    selection.setBaseAndExtent(to.startContainer, to.startOffset, from.startContainer, from.startOffset);
  } else {
    selection.setBaseAndExtent(from.startContainer, from.startOffset, to.startContainer, to.startOffset);
  }
  return true;
}

function nextFrame(run: () => void): void {
  const raf = (globalThis as { requestAnimationFrame?: (fn: () => void) => unknown }).requestAnimationFrame;
  if (typeof raf === 'function') raf(run);
  else setTimeout(run, 16);
}

/** Paints the range as the current selection; answers the step that takes the paint away. */
export function paintSelection(range: Range): () => void {
  const api = highlightApi();
  if (!api) return noop;
  const highlight = api.create(range);
  highlight.priority = 1;
  api.registry.set(SELECTION_HIGHLIGHT, highlight);
  return () => {
    highlight.clear();
    if (api.registry.get(SELECTION_HIGHLIGHT) === highlight) api.registry.delete(SELECTION_HIGHLIGHT);
    // Engines may leave the cleared highlight on screen until the area is painted again.
    const ancestor = range.commonAncestorContainer;
    const element = (ancestor.nodeType === 1 ? ancestor : ancestor.parentElement) as HTMLElement | null;
    if (element?.style) {
      element.style.opacity = '0.999';
      nextFrame(() => {
        element.style.opacity = '';
      });
    }
  };
}

