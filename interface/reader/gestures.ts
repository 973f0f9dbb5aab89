// The reader's drag gestures. The gesture library is not needed to show the first chapter: it
// loads after the view's first paint, and the view's handlers pass events on to it from then on.
import { useEffect, useMemo, useRef } from 'react';
import type { SyntheticEvent } from 'react';
import type { Controller } from '@use-gesture/core';
import type { FullGestureState, UserDragConfig } from '@use-gesture/core/types';

export type DragState = FullGestureState<'drag'>;
type Handler = (state: DragState) => unknown;
type Listener = (event: SyntheticEvent) => void;

/** Every element event a drag can listen to, pointer or touch, with or without keys and taps. */
export const DRAG_EVENTS = [
  'onPointerDown',
  'onPointerMove',
  'onPointerUp',
  'onPointerCancel',
  'onLostPointerCapture',
  'onTouchStart',
  'onTouchMove',
  'onTouchEnd',
  'onTouchCancel',
  'onMouseDown',
  'onMouseMove',
  'onMouseUp',
  'onKeyDown',
  'onKeyUp',
  'onClickCapture',
] as const;

let engine: Promise<typeof import('./gestureEngine')> | null = null;
const loadEngine = () => (engine ??= import('./gestureEngine'));

/** A drag on an element: spread the returned function's result onto it, as with the library's. */
export function useDrag(handler: Handler, config: UserDragConfig = {}): () => Record<string, Listener> {
  const latest = useRef(handler);
  latest.current = handler;
  const settings = useRef(config);
  const live = useRef<{ controller: Controller; props: Record<string, Listener | undefined> } | null>(null);
  useEffect(() => {
    let mounted = true;
    loadEngine().then(
      ({ createDrag }) => {
        if (!mounted) return;
        const controller = createDrag((state) => latest.current(state as DragState), settings.current);
        live.current = { controller, props: (controller.bind() ?? {}) as Record<string, Listener | undefined> };
      },
      (error) => console.error('Failed to load the gesture engine.', error),
    );
    return () => {
      mounted = false;
      live.current?.controller.clean();
      live.current = null;
    };
  }, []);
  const props = useMemo(
    () => Object.fromEntries(DRAG_EVENTS.map((name) => [name, (event: SyntheticEvent) => live.current?.props[name]?.(event)])) as Record<string, Listener>,
    [],
  );
  return () => props;
}
