// Where a toolbar popover goes: below its anchor (above when it does not fit), inside the viewport
// with a margin, as wide as asked, never taller than the room left.
import { useCallback, useLayoutEffect, useState, type CSSProperties, type RefObject } from 'react';

export const FLOAT_MARGIN = 8;

export interface Box {
  left: number;
  top: number;
  bottom: number;
  width: number;
}

export interface FloatOptions {
  x?: number;
  y?: number;
  minWidth?: number;
  zIndex?: number;
}

export function floatingPlacement(
  anchor: Box,
  popup: { width: number; height: number } | null,
  viewport: { width: number; height: number },
  { x = 0, y = 8, minWidth = 0, zIndex = 40 }: FloatOptions = {},
): CSSProperties {
  const m = FLOAT_MARGIN;
  const maxWidth = Math.max(anchor.width, viewport.width - 2 * m);
  const width = Math.min(Math.max(minWidth, anchor.width), maxWidth);
  const h = popup?.height ?? 0;
  const pw = popup?.width ?? width;
  const left = Math.min(Math.max(m, anchor.left + x), Math.max(m, viewport.width - pw - m));
  const below = anchor.bottom + y;
  const above = anchor.top - h - y;
  const top = h === 0 || below + h <= viewport.height - m ? below : Math.max(m, above);
  return {
    position: 'fixed',
    top,
    left,
    width,
    maxWidth,
    maxHeight: Math.max(80, viewport.height - top - m),
    zIndex,
  };
}

/** Places `popup` by `anchor` while open: at once, at the next frame, and on every resize and scroll. */
export function useFloatingPosition(
  anchor: RefObject<HTMLElement | null>,
  popup: RefObject<HTMLElement | null>,
  open: boolean,
  options: FloatOptions = {},
): CSSProperties {
  const [style, setStyle] = useState<CSSProperties>({ position: 'fixed', visibility: 'hidden' });
  const { x, y, minWidth, zIndex } = options;
  const place = useCallback(() => {
    const element = anchor.current;
    if (!element) return;
    const rect = element.getBoundingClientRect();
    const measured = popup.current?.getBoundingClientRect();
    setStyle(
      floatingPlacement(
        { left: rect.left, top: rect.top, bottom: rect.bottom, width: rect.width },
        measured && measured.height > 0 ? { width: measured.width, height: measured.height } : null,
        { width: window.innerWidth, height: window.innerHeight },
        { x, y, minWidth, zIndex },
      ),
    );
  }, [anchor, popup, x, y, minWidth, zIndex]);
  useLayoutEffect(() => {
    if (!open) return;
    place();
    const frame = requestAnimationFrame(place);
    window.addEventListener('resize', place);
    window.addEventListener('scroll', place, true);
    return () => {
      cancelAnimationFrame(frame);
      window.removeEventListener('resize', place);
      window.removeEventListener('scroll', place, true);
    };
  }, [open, place]);
  return style;
}

/** Closes a popup on a pointer press outside every given element. */
export function usePressOutside(refs: RefObject<HTMLElement | null>[], open: boolean, close: () => void): void {
  useLayoutEffect(() => {
    if (!open) return;
    const press = (event: PointerEvent) => {
      const target = event.target as Node | null;
      if (refs.some((ref) => ref.current && target && ref.current.contains(target))) return;
      close();
    };
    document.addEventListener('pointerdown', press, true);
    return () => document.removeEventListener('pointerdown', press, true);
    // The refs are stable objects; the list is rebuilt every render.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open, close]);
}
