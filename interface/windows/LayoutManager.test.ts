// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { proxy } from 'valtio/vanilla';
import { LayoutManager, lookupBreakpoint, type FollowedWindow } from './LayoutManager';
import type { LayoutMode } from './Preferences';

const bridge = vi.hoisted(() => ({ handlers: new Map<string, () => void>(), unlistened: [] as string[] }));
vi.mock('../framework/bridge', async (original) => ({
  ...(await original<typeof import('../framework/bridge')>()),
  listen: vi.fn(async (event: string, handler: () => void) => {
    bridge.handlers.set(event, handler);
    return () => bridge.unlistened.push(event);
  }),
}));

function sized(width: number, height: number, landscape = width > height, mode: LayoutMode = 'unified') {
  const manager = new LayoutManager({ layoutMode: mode }, { native: false, phone: false });
  manager.size = { width, height, density: 1, landscape };
  return manager;
}

function setWindow(width: number, height: number) {
  Object.assign(window, { innerWidth: width, innerHeight: height });
}

afterEach(() => {
  bridge.handlers.clear();
  bridge.unlistened.length = 0;
});

describe('layouts a window size allows', () => {
  it.each([
    // width, height, landscape, modes, columns without interleaving
    [700, 900, false, ['unified', 'stacked'], ['single', 'multiple']],
    [1000, 460, true, ['unified', 'split'], ['single', 'multiple']],
    [1000, 480, true, ['unified', 'stacked', 'split'], ['single', 'multiple']],
    [470, 800, false, ['unified', 'stacked'], ['single']],
    [639, 800, false, ['unified', 'stacked'], ['single']],
    [640, 800, false, ['unified', 'stacked'], ['single', 'multiple']],
    [767, 1000, false, ['unified', 'stacked'], ['single', 'multiple']],
    [768, 1000, false, ['unified', 'stacked', 'split'], ['single', 'multiple']],
  ] as const)('%i × %i (landscape %s): modes %j, columns %j', (width, height, landscape, modes, columns) => {
    const manager = sized(width, height, landscape);
    expect(manager.modes).toEqual(modes);
    expect(manager.columnOptions(false)).toEqual(columns);
    expect(manager.columnOptions(true)).toEqual([...columns, 'interleaved']);
    expect(manager.canUnify()).toBe(true);
  });

  it.each([
    [1000, 'unified', true],
    [1000, 'split', false],
    [1279, 'split', false],
    [1280, 'split', true],
    [700, 'stacked', true],
  ] as const)('several columns at %i px in %s mode: %s', (width, mode, expected) => {
    expect(sized(width, 900, false, mode).canMultiColumn()).toBe(expected);
    // Asked about another window's mode (the tray about the working window), that mode counts.
    expect(sized(width, 900, false, 'unified').columnOptions(false, mode).includes('multiple')).toBe(expected);
  });

  it('tests a given size in place of its own', () => {
    const manager = sized(400, 900);
    expect(manager.canSplit({ width: 800 })).toBe(true);
    expect(manager.canStack({ height: 300, landscape: true })).toBe(false);
    expect(manager.canMultiColumn({ width: 640 })).toBe(true);
  });

  it('before any measurement allows stacking only', () => {
    const manager = new LayoutManager({ layoutMode: 'unified' }, { native: false, phone: false });
    expect([manager.isLandscape, manager.canSplit(), manager.canMultiColumn(), manager.canStack()]).toEqual([false, false, false, true]);
    expect(manager.width).toBeUndefined();
  });
});

describe('breakpoint lookup', () => {
  it.each([
    [{ md: 'M' }, 767, undefined],
    [{ md: 'M' }, 768, 'M'],
    [{ md: 'M' }, 5000, 'M'],
    [{ sm: 'S', lg: 'L' }, 800, 'S'],
    [{ sm: 'S', lg: 'L' }, 1100, 'L'],
    [{ sm: 'S', lg: 'L' }, 500, undefined],
    [{ '3xs': 'tiny' }, 255, undefined],
    [{ md: 'M' }, undefined, undefined],
  ])('%j at %s px gives %s', (values, pixels, expected) => {
    expect(lookupBreakpoint(values, pixels)).toBe(expected);
    expect(sized(1, 1).find(values, pixels)).toBe(expected);
  });

  it('sorts a given table before walking it', () => {
    expect(lookupBreakpoint({ big: 'B', small: 's' }, 150, { big: 200, small: 100 })).toBe('s');
  });
});

describe('measuring', () => {
  it('measures the page and again on every resize until stopped', () => {
    setWindow(1024, 700);
    const manager = proxy(new LayoutManager({ layoutMode: 'unified' }, { native: false, phone: false })).start();
    expect([manager.width, manager.height, manager.isLandscape]).toEqual([1024, 700, true]);
    setWindow(500, 900);
    window.dispatchEvent(new Event('resize'));
    expect([manager.width, manager.height, manager.isLandscape]).toEqual([500, 900, false]);
    manager.stop();
    setWindow(800, 600);
    window.dispatchEvent(new Event('resize'));
    expect(manager.width).toBe(500);
  });

  it("inside the host follows this window's moved and resized events", async () => {
    setWindow(900, 600);
    const manager = proxy(new LayoutManager({ layoutMode: 'unified' }, { native: true, phone: false })).start();
    await vi.waitFor(() => expect([...bridge.handlers.keys()].sort()).toEqual(['host://moved', 'host://resized']));
    setWindow(1300, 800);
    bridge.handlers.get('host://resized')!();
    expect(manager.width).toBe(1300);
    manager.stop();
    expect(bridge.unlistened.sort()).toEqual(['host://moved', 'host://resized']);
  });

  it("a phone keeps its first measurement", () => {
    setWindow(390, 844);
    proxy(new LayoutManager({ layoutMode: 'unified' }, { native: true, phone: true })).start();
    expect(bridge.handlers.size).toBe(0);
  });

  it('follows another window by its physical size and scale, the latest measurement winning', async () => {
    let resized = () => {};
    const answers: { width: number; height: number }[] = [];
    const slow: ((size: { width: number; height: number }) => void)[] = [];
    const main: FollowedWindow = {
      innerSize: () => (answers.length ? Promise.resolve(answers.shift()!) : new Promise((done) => slow.push(done))),
      scaleFactor: async () => 2,
      onMoved: async () => () => {},
      onResized: async (handler) => {
        resized = handler;
        return () => {};
      },
    };
    const tray = proxy(new LayoutManager({ layoutMode: 'unified' }, { native: true, phone: false }));
    answers.push({ width: 2000, height: 1200 });
    tray.follow(main);
    await vi.waitFor(() => expect([tray.width, tray.height, tray.density, tray.isLandscape]).toEqual([1000, 600, 2, true]));

    // A measurement still on its way is overtaken by a newer one; the older answer is dropped.
    resized();
    answers.push({ width: 1200, height: 2000 });
    resized();
    await vi.waitFor(() => expect(tray.width).toBe(600));
    slow[0]({ width: 3000, height: 1000 });
    await new Promise((done) => setTimeout(done, 0));
    expect([tray.width, tray.height, tray.isLandscape]).toEqual([600, 1000, false]);
  });
});
