import { cloneElement, isValidElement, useCallback, useEffect, useLayoutEffect, useRef, useState, type ReactElement, type ReactNode } from 'react';
import { m } from '../framework/motion';
import { useDrag } from '@use-gesture/react';
import { AppWindow } from '../windows/AppWindow';
import { getContainer } from '../framework/container';
import { isNativeDesktop } from '../framework/platform';
import { Sheets } from './sheets';
import type { StageProps } from './stage';
import { safeAreaInset } from './safeArea';

/* eslint-disable @typescript-eslint/no-explicit-any */

export const SHEET_SPRING = { type: 'spring', stiffness: 275, damping: 25 } as const;
/** Height at which a dragged sheet closes, and its lowest height while dragged. */
export const SHEET_MIN_DRAG = 120;
/** A press that travels further than this is a drag, not a tap. */
export const SHEET_TAP_TRAVEL = 10;
/** A swipe over the overlay at least this long closes the sheet. */
export const OVERLAY_SWIPE = 100;

export type SheetVariant = 'default' | 'editor';

export interface SheetContainerProps {
  ontop?: boolean;
  overlay?: boolean;
  variant?: SheetVariant | string;
  name: string;
  props?: StageProps;
  close: () => void;
  children?: ReactNode;
}

function windowHeight(): number {
  return typeof window === 'undefined' ? 800 : window.innerHeight;
}

/** The sheet's height when it opens. */
export function initialHeight(variant: string | undefined, height = windowHeight()): number {
  return variant === 'editor' ? Math.round(height * 0.92) : 600;
}

/** The highest a sheet may be when it is not dragged. */
export function heightCap(variant: string | undefined, height = windowHeight()): number {
  return variant === 'editor' ? height * 0.96 : (height * 5) / 6;
}

/** A dragged height kept between the closing height and the drag ceiling. */
export function dragHeight(start: number, travel: number, variant: string | undefined, height = windowHeight()): number {
  const ceiling = height * (variant === 'editor' ? 0.96 : 0.9);
  return Math.min(ceiling, Math.max(SHEET_MIN_DRAG, start - travel));
}

/** The minimised height: at least 40 px, and 25 px above the bottom safe-area inset. */
export function minimizedHeight(safeBottom: number): number {
  return Math.max(40, safeBottom + 25);
}

const safeAreaBottom = () => safeAreaInset('bottom');

function useWindowHeight(): number {
  const [height, setHeight] = useState(windowHeight);
  useEffect(() => {
    const changed = () => setHeight(windowHeight());
    window.addEventListener('resize', changed);
    return () => window.removeEventListener('resize', changed);
  }, []);
  return height;
}

/** Switches scrolling of the page body and root off while mounted, and restores it afterwards. */
function useScrollLock(): void {
  useEffect(() => {
    const body = document.body.style.overflow;
    const root = document.documentElement.style.overflow;
    document.body.style.overflow = 'hidden';
    document.documentElement.style.overflow = 'hidden';
    return () => {
      document.body.style.overflow = body;
      document.documentElement.style.overflow = root;
    };
  }, []);
}

interface StatusBarLike {
  put(key: string, entry: object): () => void;
}

/**
 * The frame every sheet is shown in: slides up from the bottom, can be resized, minimised and
 * dragged away, closes on Escape, and refuses to close while its content holds unsaved changes.
 */
export function SheetContainer({ ontop = false, overlay = true, variant = 'default', name, props = {}, close, children }: SheetContainerProps) {
  const inPanel = AppWindow.current.kind === 'panel';
  const viewport = useWindowHeight();
  const [height, setHeight] = useState(() => initialHeight(variant));
  const [dragging, setDragging] = useState(false);
  const [minimized, setMinimized] = useState(false);
  const [closing, setClosing] = useState(false);
  const [dirty, setDirtyState] = useState(false);
  const [prompt, setPrompt] = useState<ReactNode>(null);
  const blocking = useRef(true);
  const dirtyRef = useRef(false);
  const onClose = useRef<(() => unknown) | null>(null);
  const onDirtyCloseAttempt = useRef<(() => unknown) | null>(null);
  const dragStart = useRef(0);
  /** Whether this drag already asked to close, so a dirty sheet asks its content once per drag. */
  const dragClosed = useRef(false);
  const closed = useRef(false);

  const setDirty = useCallback((flag: boolean) => {
    dirtyRef.current = !!flag;
    setDirtyState(!!flag);
  }, []);
  const setBlockWhenDirty = useCallback((flag: boolean) => {
    blocking.current = !!flag;
  }, []);
  const setOnClose = useCallback((fn: (() => unknown) | null) => {
    onClose.current = fn;
  }, []);
  const setOnDirtyCloseAttempt = useCallback((fn: (() => unknown) | null) => {
    onDirtyCloseAttempt.current = fn;
  }, []);

  /** Whether the content's unsaved changes hold the sheet; runs the content's callback if so. */
  const refuses = useCallback((): boolean => {
    if (!(dirtyRef.current && blocking.current)) return false;
    onDirtyCloseAttempt.current?.();
    return true;
  }, []);

  /** Starts the exit without the dirty test. */
  const dismiss = useCallback(() => {
    if (closed.current) return;
    closed.current = true;
    if (inPanel) {
      onClose.current?.();
      close();
      return;
    }
    setClosing(true);
  }, [close, inPanel]);

  const requestClose = useCallback(() => {
    if (closed.current) return;
    if (refuses()) return;
    dismiss();
  }, [dismiss, refuses]);

  const finishExit = useCallback(() => {
    onClose.current?.();
    close();
  }, [close]);

  // Escape closes; the window itself may not close while the content is dirty and blocking.
  useEffect(() => {
    const key = (event: KeyboardEvent) => {
      if (event.key === 'Escape') requestClose();
    };
    window.addEventListener('keydown', key);
    const release = AppWindow.current.guard(refuses);
    return () => {
      window.removeEventListener('keydown', key);
      release();
    };
  }, [requestClose, refuses]);
  useScrollLock();

  // New content opens the editor at its full height again and leaves the minimised state.
  const contentKey = isValidElement(children) ? children : null;
  useLayoutEffect(() => {
    setMinimized(false);
    if (variant === 'editor') setHeight(initialHeight(variant));
  }, [contentKey, variant]);

  const dragHandle = useDrag(
    ({ first, last, tap, xy: [, y], initial: [, startY], event }) => {
      // Travel from where the press began, so the sheet's edge stays under the pointer.
      const travel = y - startY;
      if (tap) {
        setMinimized((was) => !was);
        return;
      }
      if (first) {
        dragClosed.current = false;
        dragStart.current = minimized ? minimizedHeight(safeAreaBottom()) : Math.min(height, heightCap(variant));
        setMinimized(false);
        setDragging(true);
        if ((event as PointerEvent).pointerType === 'mouse') document.body.style.userSelect = 'none';
      }
      const next = dragHeight(dragStart.current, travel, variant);
      setHeight(next);
      if (next <= SHEET_MIN_DRAG && !dragClosed.current) {
        dragClosed.current = true;
        setDragging(false);
        document.body.style.userSelect = '';
        requestClose();
        return;
      }
      if (last) {
        setDragging(false);
        document.body.style.userSelect = '';
      }
    },
    { filterTaps: true, tapsThreshold: SHEET_TAP_TRAVEL, pointer: { touch: true } },
  );

  const overlaySwipe = useDrag(
    ({ last, tap, movement: [mx, my] }) => {
      if (tap || (last && Math.hypot(mx, my) >= OVERLAY_SWIPE)) requestClose();
    },
    { filterTaps: true, enabled: !minimized },
  );

  const popOutProps = { variant: variant === 'default' ? undefined : variant, props };
  const leavable = isNativeDesktop && Sheets.canLeave(name) && !dirty;
  const chooseWindow = (event: { preventDefault(): void }) => {
    event.preventDefault();
    void Sheets.chooseWindow(name, popOutProps, dismiss);
  };
  const popOut =
    leavable && !inPanel ? (
      <button
        type="button"
        aria-label="Pop out"
        className="flex size-8 items-center justify-center rounded-full bg-light-gray text-dark dark:bg-darker-gray dark:text-light"
        onClick={() => void Sheets.popOut(name, popOutProps).then(dismiss)}
        onContextMenu={chooseWindow}
      >
        <svg viewBox="0 0 16 16" className="size-4" fill="none" stroke="currentColor" strokeWidth="1.5" aria-hidden="true">
          <path d="M9 2h5v5M14 2 7 9M12 9v4.5a.5.5 0 0 1-.5.5h-9a.5.5 0 0 1-.5-.5v-9a.5.5 0 0 1 .5-.5H7" />
        </svg>
      </button>
    ) : (
      false
    );

  // In a panel the pin sits in the status bar while the sheet is shown and clean.
  useEffect(() => {
    if (!inPanel || !leavable) return;
    const container = getContainer();
    if (!container?.bound('statusbar')) return;
    const bar = container.make('statusbar') as StatusBarLike;
    return bar.put('pin', {
      icon: 'pin',
      label: 'Pin panel',
      action: () => void Sheets.pin(name, popOutProps),
      menu: () => void Sheets.choosePin(name, popOutProps),
    });
    // popOutProps is rebuilt every render from `variant` and `props`.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [inPanel, leavable, name, variant, props]);

  const content = isValidElement(children)
    ? cloneElement(children as ReactElement<any>, {
        minimized,
        setOnClose,
        setOnDirtyCloseAttempt,
        setPrompt,
        close: (fn?: () => unknown) => {
          if (typeof fn === 'function') fn();
          dismiss();
        },
        dirty,
        setDirty,
        setBlockWhenDirty,
        popOut,
      })
    : children;

  const body = (
    <>
      {prompt && !minimized ? (
        <m.div initial={{ opacity: 0 }} animate={{ opacity: 1 }} data-sheet-prompt="">
          {prompt}
        </m.div>
      ) : null}
      <div id="sheet" className="relative min-h-0 flex-1 overflow-auto">
        {content}
      </div>
      <div aria-hidden="true" className="pointer-events-none absolute inset-x-0 bottom-0 h-6 bg-linear-to-t from-white to-transparent dark:from-dark" />
    </>
  );

  if (inPanel) {
    return (
      <div
        data-sheet-frame={name}
        className="fixed inset-x-0 flex flex-col bg-white dark:bg-dark"
        style={{ top: 'var(--title-bar-height, 0px)', bottom: 'var(--status-bar-height, 0px)', zIndex: ontop ? 99 : 50 }}
      >
        {body}
      </div>
    );
  }

  const shown = closing ? 0 : minimized ? minimizedHeight(safeAreaBottom()) : dragging ? height : Math.min(height, heightCap(variant, viewport));
  const wideClass = variant === 'editor' ? 'md:max-w-[75vw]' : 'md:max-w-lg';

  return (
    <div className="pointer-events-none fixed inset-0" style={{ zIndex: ontop ? 99 : 50 }}>
      {overlay ? (
        <m.div
          {...(overlaySwipe() as object)}
          data-sheet-overlay=""
          className={`absolute inset-0 touch-none ${minimized ? 'pointer-events-none' : 'pointer-events-auto'}`}
          initial={{ opacity: 0 }}
          animate={{ opacity: closing || minimized ? 0 : 1 }}
          style={{ backgroundColor: 'rgb(0 0 0 / 0.3)', backdropFilter: 'blur(1px)' }}
        />
      ) : null}
      <m.div
        data-sheet-frame={name}
        data-minimized={minimized ? 'true' : 'false'}
        role="dialog"
        className={`pointer-events-auto absolute inset-x-0 bottom-0 mx-auto flex w-full flex-col overflow-hidden rounded-t-2xl bg-white shadow-2xl dark:bg-dark ${wideClass}`}
        initial={{ height: 0 }}
        animate={{ height: shown }}
        transition={dragging ? { duration: 0 } : SHEET_SPRING}
        onAnimationComplete={() => {
          if (closing) finishExit();
        }}
      >
        <div
          {...dragHandle()}
          data-sheet-handle=""
          className="flex h-6 shrink-0 cursor-grab touch-none items-center justify-center gap-1"
          onContextMenu={leavable ? chooseWindow : undefined}
        >
          <span className="h-1 w-5 rounded-full bg-mid-gray dark:bg-dark-gray" />
          <span className="h-1 w-5 rounded-full bg-mid-gray dark:bg-dark-gray" />
        </div>
        {body}
      </m.div>
    </div>
  );
}
