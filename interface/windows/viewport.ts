/**
 * View hooks for the page's size: `useViewport` (size and orientation), `useBreakpointValue` (a
 * value chosen by width breakpoint) and `useSafeArea` (insets that keep content clear of notches).
 */
import { useEffect, useState } from 'react';
import { listen, type Unlisten } from '../framework/bridge';
import { isNative } from '../framework/runtime';
import { isPhone } from '../framework/platform';
import { breakpoints as defaultBreakpoints, lookupBreakpoint, type BreakpointTable } from './LayoutManager';

export type Orientation = 'landscape-primary' | 'landscape-secondary' | 'portrait-primary' | 'portrait-secondary';

export interface Viewport {
  width?: number;
  height?: number;
  density?: number;
  landscape?: boolean;
  orientation?: Orientation;
}

/** "-secondary" for a device turned the other way round; without an angle, the usual one. */
export function orientationOf(landscape: boolean, angle: number | null | undefined): Orientation {
  if (landscape) {
    const turned = angle ?? 90;
    return turned === 270 || turned === -90 ? 'landscape-secondary' : 'landscape-primary';
  }
  return (angle ?? 0) === 180 ? 'portrait-secondary' : 'portrait-primary';
}

const LANDSCAPE = '(orientation: landscape)';

function landscapeQuery(): MediaQueryList | null {
  return typeof window.matchMedia === 'function' ? window.matchMedia(LANDSCAPE) : null;
}

export function measureViewport(): Viewport {
  const width = window.innerWidth;
  const height = window.innerHeight;
  const query = landscapeQuery();
  const landscape = query ? query.matches : width > height;
  const angle = typeof screen === 'undefined' ? undefined : screen.orientation?.angle;
  return { width, height, density: window.devicePixelRatio, landscape, orientation: orientationOf(landscape, angle) };
}

function sameViewport(a: Viewport, b: Viewport): boolean {
  return (
    a.width === b.width &&
    a.height === b.height &&
    a.density === b.density &&
    a.landscape === b.landscape &&
    a.orientation === b.orientation
  );
}

/**
 * The page's size and orientation, measured as the component mounts: in its first render already,
 * so a view sized by breakpoints is not built for no width first and then built again.
 */
export function useViewport(): Viewport {
  const [viewport, setViewport] = useState<Viewport>(() => (typeof window === 'undefined' ? {} : measureViewport()));

  useEffect(() => {
    const measure = () => {
      const next = measureViewport();
      setViewport((current) => (sameViewport(current, next) ? current : next));
    };
    measure();
    window.addEventListener('resize', measure);
    window.addEventListener('orientationchange', measure);
    const query = landscapeQuery();
    query?.addEventListener('change', measure);

    let stopped = false;
    const hostStops: Unlisten[] = [];
    if (isNative && !isPhone) {
      for (const event of ['host://moved', 'host://resized']) {
        listen(event, measure).then(
          (stop) => (stopped ? stop() : hostStops.push(stop)),
          () => {},
        );
      }
    }
    return () => {
      stopped = true;
      window.removeEventListener('resize', measure);
      window.removeEventListener('orientationchange', measure);
      query?.removeEventListener('change', measure);
      for (const stop of hostStops.splice(0)) stop();
    };
  }, []);

  return viewport;
}

/**
 * The value of the largest breakpoint that the page's width reaches and that `values` names; the
 * default while the width is unknown or 0, or when no named breakpoint is reached.
 */
export function useBreakpointValue<T>(
  values: Partial<Record<string, T>>,
  fallback: T,
  table: BreakpointTable = defaultBreakpoints,
): T {
  const { width } = useViewport();
  if (!width) return fallback;
  const found = lookupBreakpoint(values, width, table);
  return found === undefined ? fallback : found;
}

export interface SafeArea {
  top: number;
  bottom: number;
  left: number;
  right: number;
  notch?: 'top' | 'left' | 'right' | 'bottom';
}

const NO_INSETS: SafeArea = { top: 0, bottom: 0, left: 0, right: 0 };
/** An inset above this many pixels is a notch or a rounded screen corner, not a status bar. */
const NOTCH = 20;
const SETTLE_DELAY = 150;

function leadingNumber(text: string): number {
  const value = Number.parseFloat(text.trim());
  return Number.isFinite(value) ? value : 0;
}

/** The arguments of a function call's text, split at its top-level commas. */
function callArguments(inner: string): string[] {
  const parts: string[] = [];
  let depth = 0;
  let start = 0;
  for (let index = 0; index < inner.length; index++) {
    const char = inner[index];
    if (char === '(') depth++;
    else if (char === ')') depth--;
    else if (char === ',' && depth === 0) {
      parts.push(inner.slice(start, index));
      start = index + 1;
    }
  }
  parts.push(inner.slice(start));
  return parts;
}

/**
 * A computed inset in pixels: "max(a, b)" gives the larger of the numbers that a and b start
 * with; any other text its leading number; text without a number 0.
 */
export function parseInset(text: string | null | undefined): number {
  const trimmed = (text ?? '').trim();
  const call = /^max\((.*)\)$/s.exec(trimmed);
  if (call) {
    const [a = '', b = ''] = callArguments(call[1]);
    return Math.max(leadingNumber(a), leadingNumber(b));
  }
  return leadingNumber(trimmed);
}

/** Reads the safe area from the custom properties of the root's computed style. */
export function readSafeArea(style: Pick<CSSStyleDeclaration, 'getPropertyValue'>): SafeArea {
  const inset = (name: string) => parseInset(style.getPropertyValue(name));
  const area: SafeArea = {
    top: inset('--safe-top'),
    bottom: inset('--safe-bottom'),
    left: inset('--inset-left'),
    right: inset('--inset-right'),
  };
  if (inset('--inset-top') > NOTCH) area.notch = 'top';
  else if (inset('--inset-left') > NOTCH) area.notch = 'left';
  else if (inset('--inset-right') > NOTCH) area.notch = 'right';
  else if (inset('--inset-bottom') > NOTCH) area.notch = 'bottom';
  return area;
}

function sameArea(a: SafeArea, b: SafeArea): boolean {
  return a.top === b.top && a.bottom === b.bottom && a.left === b.left && a.right === b.right && a.notch === b.notch;
}

/**
 * The safe-area insets, measured on mount and whenever the page's size changes: at once, at the
 * next frame and once more 150 ms later, since the web view settles its insets after a resize.
 */
export function useSafeArea(): SafeArea {
  const { width, height } = useViewport();
  const [area, setArea] = useState<SafeArea>(NO_INSETS);

  useEffect(() => {
    const measure = () => {
      const next = readSafeArea(getComputedStyle(document.documentElement));
      setArea((current) => (sameArea(current, next) ? current : next));
    };
    measure();
    const frame = typeof requestAnimationFrame === 'function' ? requestAnimationFrame(measure) : null;
    const timer = setTimeout(measure, SETTLE_DELAY);
    return () => {
      if (frame !== null) cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
  }, [width, height]);

  return area;
}
