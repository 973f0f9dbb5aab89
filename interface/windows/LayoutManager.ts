/**
 * Which Bible layouts the window's size allows. `LayoutManager` measures the window (or, in the
 * tray, the window it follows) in logical pixels and answers whether two translations can be
 * stacked or split and whether verses can flow in several columns.
 */
import { ref } from 'valtio/vanilla';
import { listen, type Unlisten } from '../framework/bridge';
import { isNative } from '../framework/runtime';
import { isPhone } from '../framework/platform';
import type { LayoutColumn, LayoutMode } from './Preferences';

/** Width breakpoints in logical pixels, ascending; a width reaches one when it is at least its value. */
export const breakpoints = {
  '3xs': 256,
  '2xs': 320,
  xs: 480,
  sm: 640,
  md: 768,
  lg: 1024,
  xl: 1280,
  '2xl': 1536,
  '3xl': 1920,
  '4xl': 2560,
  '5xl': 3840,
} as const;

export type Breakpoint = keyof typeof breakpoints;
export type BreakpointTable = Readonly<Record<string, number>>;

/**
 * The value of the largest breakpoint that `pixels` reaches and that `values` names: an entry
 * applies from its breakpoint up to the next named one. Nothing for no pixels or no match.
 */
export function lookupBreakpoint<T>(
  values: Partial<Record<string, T>>,
  pixels: number | null | undefined,
  table: BreakpointTable = breakpoints,
): T | undefined {
  if (pixels === null || pixels === undefined) return undefined;
  const ascending = Object.entries(table).sort(([, a], [, b]) => a - b);
  for (let index = ascending.length - 1; index >= 0; index--) {
    const [name, width] = ascending[index];
    if (pixels >= width && Object.hasOwn(values, name)) return values[name];
  }
  return undefined;
}

export interface Size {
  width?: number;
  height?: number;
  density?: number;
  landscape?: boolean;
}

/** A host window the manager can follow in place of its own (the tray follows "main"). */
export interface FollowedWindow {
  /** Inner size in physical pixels. */
  innerSize(): Promise<{ width: number; height: number }>;
  scaleFactor(): Promise<number>;
  onMoved(handler: () => void): Promise<Unlisten>;
  onResized(handler: () => void): Promise<Unlisten>;
}

/** What the manager reads of the preferences: the current layout mode. */
export interface LayoutPreferences {
  readonly layoutMode: LayoutMode;
}

export interface LayoutOptions {
  native?: boolean;
  phone?: boolean;
}

function pageOrientationType(): string | undefined {
  if (typeof screen === 'undefined') return undefined;
  return screen.orientation?.type;
}

export class LayoutManager {
  static readonly key = 'LayoutManager';
  preferences: LayoutPreferences;
  size: Size = {};
  unlisten: (() => void) | null = null;
  target: FollowedWindow | null = null;
  native: boolean;
  phone: boolean;
  /** Counts measurements, so that only the latest of overlapping asynchronous ones is kept. */
  measurements = ref({ count: 0 });

  constructor(preferences: LayoutPreferences, options: LayoutOptions = {}) {
    this.preferences = preferences;
    this.native = options.native ?? isNative;
    this.phone = options.phone ?? isPhone;
  }

  /** Measures at once, then follows the size of this window or the followed one. */
  start(): this {
    this.stop();
    void this.sync();
    if (this.native) {
      // A phone's web view fills the screen: its first measurement stays true.
      if (this.phone) return this;
      const measure = () => void this.sync();
      const pending: Promise<Unlisten>[] = this.target
        ? [this.target.onMoved(measure), this.target.onResized(measure)]
        : [listen('host://moved', measure), listen('host://resized', measure)];
      let stopped = false;
      const stops: Unlisten[] = [];
      for (const each of pending) {
        each.then(
          (stop) => (stopped ? stop() : stops.push(stop)),
          () => {},
        );
      }
      this.unlisten = ref(() => {
        stopped = true;
        for (const stop of stops.splice(0)) stop();
      });
      return this;
    }
    if (typeof window !== 'undefined') {
      const measure = () => void this.sync();
      window.addEventListener('resize', measure);
      this.unlisten = ref(() => window.removeEventListener('resize', measure));
    }
    return this;
  }

  stop(): this {
    this.unlisten?.();
    this.unlisten = null;
    return this;
  }

  /** Lays this window out by another window's size from now on. */
  follow(target: FollowedWindow): this {
    this.target = ref(target);
    return this.start();
  }

  async sync(): Promise<void> {
    const measurement = ++this.measurements.count;
    if (!this.target) {
      if (typeof window === 'undefined') return;
      const width = window.innerWidth;
      const height = window.innerHeight;
      const type = pageOrientationType();
      this.size = {
        width,
        height,
        density: window.devicePixelRatio,
        landscape: type ? type.includes('landscape') : width > height,
      };
      return;
    }
    const [physical, scale] = await Promise.all([this.target.innerSize(), this.target.scaleFactor()]);
    // A later measurement that finished first is newer: this one is dropped.
    if (measurement !== this.measurements.count) return;
    const factor = scale > 0 ? scale : 1;
    this.size = {
      width: physical.width / factor,
      height: physical.height / factor,
      density: factor,
      landscape: physical.width > physical.height,
    };
  }

  get width(): number | undefined {
    return this.size.width;
  }

  get height(): number | undefined {
    return this.size.height;
  }

  get density(): number | undefined {
    return this.size.density;
  }

  get isLandscape(): boolean {
    return this.size.landscape ?? false;
  }

  find<T>(values: Partial<Record<Breakpoint, T>>, pixels?: number | null): T | undefined {
    return lookupBreakpoint(values, pixels);
  }

  /** Portrait: always; landscape: only when the height reaches "xs". */
  canStack(size: Size = this.size): boolean {
    const landscape = size.landscape ?? this.isLandscape;
    if (!landscape) return true;
    return (size.height ?? this.size.height ?? 0) >= breakpoints.xs;
  }

  canSplit(size: Size = this.size): boolean {
    return (size.width ?? this.size.width ?? 0) >= breakpoints.md;
  }

  canUnify(): boolean {
    return true;
  }

  /**
   * "sm" and wider; a split layout halves the room, so it needs "xl". `mode` is the layout mode of
   * the window asked about (the tray asks about the working window's).
   */
  canMultiColumn(size: Size = this.size, mode: LayoutMode = this.preferences.layoutMode): boolean {
    const width = size.width ?? this.size.width ?? 0;
    return width >= (mode === 'split' ? breakpoints.xl : breakpoints.sm);
  }

  get modes(): LayoutMode[] {
    const modes: LayoutMode[] = ['unified'];
    if (this.canStack()) modes.push('stacked');
    if (this.canSplit()) modes.push('split');
    return modes;
  }

  columnOptions(canInterleave: boolean, mode: LayoutMode = this.preferences.layoutMode): LayoutColumn[] {
    const columns: LayoutColumn[] = ['single'];
    if (this.canMultiColumn(this.size, mode)) columns.push('multiple');
    if (canInterleave) columns.push('interleaved');
    return columns;
  }
}
