// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { orientationOf, parseInset, readSafeArea, useBreakpointValue, useSafeArea, useViewport } from './viewport';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root;
let host: HTMLElement;

function setWindow(width: number, height: number) {
  Object.assign(window, { innerWidth: width, innerHeight: height });
}

async function render(element: React.ReactNode) {
  await act(async () => root.render(element));
  return host.textContent;
}

async function resize(width: number, height: number) {
  setWindow(width, height);
  await act(async () => window.dispatchEvent(new Event('resize')));
  return host.textContent;
}

beforeEach(() => {
  host = document.createElement('div');
  document.body.append(host);
  root = createRoot(host);
});
afterEach(async () => {
  await act(async () => root.unmount());
  host.remove();
  document.documentElement.removeAttribute('style');
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe('safe-area text', () => {
  it.each([
    ['max(0px, 24px)', 24],
    ['max(47px, 24px)', 47],
    [' max(env(safe-area-inset-top, 0px), 24px) ', 24],
    ['47px', 47],
    ['12.5px', 12.5],
    ['env(safe-area-inset-left)', 0],
    ['', 0],
    [null, 0],
  ])('%j reads as %d', (text, expected) => {
    expect(parseInset(text)).toBe(expected);
  });

  it.each([
    [{ '--inset-top': '47px' }, 'top'],
    [{ '--inset-top': '20px', '--inset-left': '44px', '--inset-right': '44px' }, 'left'],
    [{ '--inset-right': '21px' }, 'right'],
    [{ '--inset-bottom': '34px' }, 'bottom'],
    [{ '--inset-top': '20px' }, undefined],
  ])('insets %j put the notch at %s', (values, notch) => {
    const style = { getPropertyValue: (name: string) => (values as Record<string, string>)[name] ?? '' };
    expect(readSafeArea(style).notch).toBe(notch);
  });

  it('reads top and bottom from the safe variables and the sides from the insets', () => {
    const values: Record<string, string> = { '--safe-top': 'max(0px, 24px)', '--safe-bottom': 'max(34px, 24px)', '--inset-left': '5px', '--inset-right': '6px' };
    expect(readSafeArea({ getPropertyValue: (name) => values[name] ?? '' })).toEqual({ top: 24, bottom: 34, left: 5, right: 6 });
  });
});

describe('orientation', () => {
  it.each([
    [true, 270, 'landscape-secondary'],
    [true, -90, 'landscape-secondary'],
    [true, 90, 'landscape-primary'],
    [true, undefined, 'landscape-primary'],
    [false, 180, 'portrait-secondary'],
    [false, 0, 'portrait-primary'],
    [false, undefined, 'portrait-primary'],
  ])('landscape %s at %s degrees is %s', (landscape, angle, expected) => {
    expect(orientationOf(landscape, angle)).toBe(expected);
  });
});

describe('hooks', () => {
  it('useViewport measures on mount and on resize, following the landscape query', async () => {
    let landscape = false;
    const listeners = new Set<() => void>();
    vi.stubGlobal('matchMedia', () => ({
      get matches() {
        return landscape;
      },
      addEventListener: (_: string, listener: () => void) => listeners.add(listener),
      removeEventListener: (_: string, listener: () => void) => listeners.delete(listener),
    }));
    setWindow(800, 600);
    function Show() {
      const { width, height, landscape: wide, orientation } = useViewport();
      return <>{`${width}x${height} ${wide} ${orientation}`}</>;
    }
    // The query, not the numbers, decides landscape when the page has it.
    expect(await render(<Show />)).toBe('800x600 false portrait-primary');
    landscape = true;
    await act(async () => listeners.forEach((listener) => listener()));
    expect(host.textContent).toBe('800x600 true landscape-primary');
    expect(await resize(1200, 700)).toBe('1200x700 true landscape-primary');
    await act(async () => root.unmount());
    expect(listeners.size).toBe(0);
    root = createRoot(host);
  });

  it('useBreakpointValue picks the entry of the largest reached breakpoint, else the default', async () => {
    setWindow(800, 600);
    const rendered: string[] = [];
    function Show() {
      const value = useBreakpointValue({ sm: 'sm', lg: 'lg' }, 'default');
      rendered.push(value);
      return <>{value}</>;
    }
    expect(await render(<Show />)).toBe('sm');
    // Sized from the first render on: a wide view is never built narrow first.
    expect(rendered).toEqual(['sm']);
    expect(await resize(1100, 600)).toBe('lg');
    expect(await resize(500, 600)).toBe('default');
    expect(await resize(0, 600)).toBe('default');
  });

  it('useSafeArea reads the root variables at once, next frame and 150 ms later, and on resize', async () => {
    vi.useFakeTimers();
    const style = document.documentElement.style;
    style.setProperty('--safe-top', 'max(0px, 24px)');
    style.setProperty('--safe-bottom', 'max(0px, 24px)');
    function Show() {
      const { top, bottom, left, right, notch } = useSafeArea();
      return <>{`${top} ${bottom} ${left} ${right} ${notch ?? '-'}`}</>;
    }
    expect(await render(<Show />)).toBe('24 24 0 0 -');
    // The web view settles its insets a little later; the delayed reading picks them up.
    style.setProperty('--inset-top', '47px');
    style.setProperty('--safe-top', 'max(47px, 24px)');
    await act(async () => vi.advanceTimersByTime(150));
    expect(host.textContent).toBe('47 24 0 0 top');

    style.setProperty('--inset-top', '0px');
    style.setProperty('--safe-top', 'max(0px, 24px)');
    style.setProperty('--inset-left', '44px');
    expect(await resize(900, 400)).toBe('24 24 44 0 left');
  });
});
