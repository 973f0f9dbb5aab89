// The pane's text selection followed through the document's events: a selection counts once it has
// rested (longer for a finger than for a mouse) or the pointer is lifted, and is then snapped to
// whole words. Loaded with the reader's views, or at the first press or selection change.
import { paintSelection, selectionParts, snapSelectionToWords } from '../markings/selection';
import type { VerseSelection } from './shapes';

export { paintSelection };

/** How long a selection must rest before it counts: longer for a finger than for a mouse. */
export const SETTLE_TOUCH_MS = 300;
export const SETTLE_MS = 250;

export interface SelectionSink {
  select(selection: VerseSelection | null): void;
  adjusting(on: boolean): void;
  /** The range last handed to `select`, shared with the view's own clearing. */
  committed: { current: Range | null };
}

function insideToolbar(target: EventTarget | null): boolean {
  return target instanceof Element && target.closest('[data-toolbar]') !== null;
}

function sameRange(a: Range | null, b: Range | null): boolean {
  return (
    !!a &&
    !!b &&
    a.startContainer === b.startContainer &&
    a.startOffset === b.startOffset &&
    a.endContainer === b.endContainer &&
    a.endOffset === b.endOffset
  );
}

function currentRange(): Range | null {
  const selection = document.getSelection();
  if (!selection || selection.rangeCount === 0 || selection.isCollapsed) return null;
  return selection.getRangeAt(0);
}

/**
 * Follows the selection in `pane` until the returned stop is called. `down` is a press still held
 * from before this code was there; a selection already made is taken up as if it had just changed.
 */
export function watchSelection(pane: HTMLElement, sink: SelectionSink, down: PointerEvent | null = null): () => void {
  const { committed } = sink;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let pointerDown = false;
  let mouseDown = false;
  let touch = false;
  let fromToolbar = false;
  let suppressClear = false;
  let snapshot = '';

  const cancel = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
  };
  const describe = (selection: Selection | null) => (selection ? `${selection.anchorOffset}:${selection.focusOffset}:${selection.toString()}` : '');

  const commit = () => {
    const selection = document.getSelection();
    const range = currentRange();
    if (range && pane.contains(range.commonAncestorContainer)) {
      snapSelectionToWords(selection, pane);
      snapshot = describe(selection);
    }
    sink.adjusting(false);
    const parts = selectionParts(selection, pane);
    if (parts.length === 0) {
      if (fromToolbar || suppressClear) {
        suppressClear = false;
        return;
      }
      sink.select(null);
      committed.current = null;
      return;
    }
    const first = selection!.getRangeAt(0);
    if (sameRange(first, committed.current)) return;
    const copy = first.cloneRange();
    committed.current = copy;
    sink.select({ parts, range: copy });
  };

  const onSelectionChange = () => {
    cancel();
    const selection = document.getSelection();
    const now = describe(selection);
    if (now !== snapshot && currentRange()) sink.adjusting(true);
    timer = setTimeout(
      () => {
        timer = null;
        if (!mouseDown) commit();
      },
      touch ? SETTLE_TOUCH_MS : SETTLE_MS,
    );
  };
  const onPointerDown = (event: PointerEvent) => {
    pointerDown = true;
    touch = event.pointerType === 'touch';
    mouseDown = event.pointerType === 'mouse';
    fromToolbar = insideToolbar(event.target);
  };
  const onPointerEnd = (event: Event) => {
    pointerDown = false;
    mouseDown = false;
    if (!insideToolbar(event.target)) {
      fromToolbar = false;
      if (currentRange()) {
        cancel();
        commit();
      }
    }
  };
  const onPointerUp = (event: PointerEvent) => {
    if (!fromToolbar && !currentRange()) {
      sink.select(null);
      sink.adjusting(false);
      committed.current = null;
    }
    onPointerEnd(event);
  };
  const onScroll = () => {
    if (pointerDown && touch && currentRange()) {
      document.getSelection()?.removeAllRanges();
      suppressClear = true;
    }
  };

  document.addEventListener('selectionchange', onSelectionChange);
  document.addEventListener('pointerdown', onPointerDown);
  document.addEventListener('pointerup', onPointerUp);
  document.addEventListener('pointercancel', onPointerEnd);
  document.addEventListener('touchend', onPointerEnd, { passive: true });
  document.addEventListener('touchcancel', onPointerEnd, { passive: true });
  document.addEventListener('scroll', onScroll, true);
  if (down) onPointerDown(down);
  if (currentRange()) onSelectionChange();
  return () => {
    cancel();
    document.removeEventListener('selectionchange', onSelectionChange);
    document.removeEventListener('pointerdown', onPointerDown);
    document.removeEventListener('pointerup', onPointerUp);
    document.removeEventListener('pointercancel', onPointerEnd);
    document.removeEventListener('touchend', onPointerEnd);
    document.removeEventListener('touchcancel', onPointerEnd);
    document.removeEventListener('scroll', onScroll, true);
  };
}
