// The browser's text selection inside one pane, turned into selected verse parts once the user has
// finished adjusting it: snapped to whole words and painted as the selection highlight. The code
// that follows it (./selectionWatch) loads with the reader's views, or at the first press or
// selection change; a press made before then is handed to it.
import { useCallback, useEffect, useRef, useState } from 'react';
import { loadSelectionWatch, selectionWatchLoaded } from './deferred';
import type { VerseSelection } from './shapes';

export interface VerseSelectionState {
  selected: VerseSelection | null;
  adjusting: boolean;
  clear(): void;
}

export function useVerseSelection(pane: HTMLElement | null): VerseSelectionState {
  const [selected, setSelected] = useState<VerseSelection | null>(null);
  const [adjusting, setAdjusting] = useState(false);
  const committed = useRef<Range | null>(null);
  const paint = useRef<((range: Range) => () => void) | null>(null);

  const clear = useCallback(() => {
    setSelected(null);
    setAdjusting(false);
    committed.current = null;
  }, []);

  useEffect(() => {
    if (!pane) return;
    let stop: (() => void) | null = null;
    let live = true;
    let down: PointerEvent | null = null;
    const onDown = (event: PointerEvent) => {
      down = event;
      void start();
    };
    const onUp = () => {
      down = null;
    };
    const start = () =>
      loadSelectionWatch().then(
        ({ watchSelection, paintSelection }) => {
          if (!live || stop) return;
          paint.current = paintSelection;
          quiet();
          stop = watchSelection(pane, { select: setSelected, adjusting: setAdjusting, committed }, down);
        },
        (error: unknown) => console.error('Failed to load the selection handling.', error),
      );
    const quiet = () => {
      document.removeEventListener('pointerdown', onDown, true);
      document.removeEventListener('pointerup', onUp, true);
      document.removeEventListener('selectionchange', start);
    };
    document.addEventListener('pointerdown', onDown, true);
    document.addEventListener('pointerup', onUp, true);
    document.addEventListener('selectionchange', start);
    if (selectionWatchLoaded()) void start();
    return () => {
      live = false;
      quiet();
      stop?.();
    };
  }, [pane]);

  // The committed range is drawn as the selection highlight until it changes.
  useEffect(() => {
    if (!selected || !paint.current) return;
    return paint.current(selected.range);
  }, [selected]);

  return { selected, adjusting, clear };
}
