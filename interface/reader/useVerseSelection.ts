// The browser's text selection inside one pane, turned into selected verse parts once the user has
// finished adjusting it: snapped to whole words and painted as the selection highlight.
import { useCallback, useEffect, useRef, useState } from 'react';
import { paintSelection, selectionParts, snapSelectionToWords, type SelectionPart } from '../markings';

export interface VerseSelection {
  parts: SelectionPart[];
  range: Range;
}

export interface VerseSelectionState {
  selected: VerseSelection | null;
  adjusting: boolean;
  clear(): void;
}

/** How long a selection must rest before it counts: longer for a finger than for a mouse. */
export const SETTLE_TOUCH_MS = 300;
export const SETTLE_MS = 250;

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

export function useVerseSelection(pane: HTMLElement | null): VerseSelectionState {
  const [selected, setSelected] = useState<VerseSelection | null>(null);
  const [adjusting, setAdjusting] = useState(false);
  const committed = useRef<Range | null>(null);

  const clear = useCallback(() => {
    setSelected(null);
    setAdjusting(false);
    committed.current = null;
  }, []);

  useEffect(() => {
    if (!pane) return;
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
    const describe = (selection: Selection | null) =>
      selection ? `${selection.anchorOffset}:${selection.focusOffset}:${selection.toString()}` : '';

    const commit = () => {
      const selection = document.getSelection();
      const range = currentRange();
      if (range && pane.contains(range.commonAncestorContainer)) {
        snapSelectionToWords(selection, pane);
        snapshot = describe(selection);
      }
      setAdjusting(false);
      const parts = selectionParts(selection, pane);
      if (parts.length === 0) {
        if (fromToolbar || suppressClear) {
          suppressClear = false;
          return;
        }
        setSelected(null);
        committed.current = null;
        return;
      }
      const first = selection!.getRangeAt(0);
      if (sameRange(first, committed.current)) return;
      const copy = first.cloneRange();
      committed.current = copy;
      setSelected({ parts, range: copy });
    };

    const onSelectionChange = () => {
      cancel();
      const selection = document.getSelection();
      const now = describe(selection);
      if (now !== snapshot && currentRange()) setAdjusting(true);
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
        setSelected(null);
        setAdjusting(false);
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
  }, [pane]);

  // The committed range is drawn as the selection highlight until it changes.
  useEffect(() => {
    if (!selected) return;
    return paintSelection(selected.range);
  }, [selected]);

  return { selected, adjusting, clear };
}
