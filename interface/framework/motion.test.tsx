// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { loadMotion, m, restingStyle } from './motion';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root | null = null;
afterEach(() => {
  act(() => root?.unmount());
  root = null;
});

const until = async (check: () => boolean) => {
  for (let i = 0; i < 200 && !check(); i++) await act(() => new Promise((done) => setTimeout(done, 10)));
  return check();
};

describe('animated elements', () => {
  it.each([
    [{ scale: 1, filter: 'blur(0px)', x: 0, y: 0, rotate: 0 }, { filter: 'blur(0px)', transform: 'none' }],
    [{ scale: 0.9, filter: 'blur(1px)', x: 300 }, { filter: 'blur(1px)', transform: 'translateX(300px) scale(0.9)' }],
    [{ opacity: 1, y: 0 }, { opacity: 1, transform: 'none' }],
    [{ width: 48 }, { width: '48px' }],
    [{ width: '100%' }, { width: '100%' }],
  ])('rest at %o as %o', (target, style) => {
    expect(restingStyle(target)).toEqual(style);
  });

  it('before the engine: rests at its target, then animates a change and reports its end; after it: motion elements', async () => {
    const host = document.body.appendChild(document.createElement('div'));
    root = createRoot(host);
    const done = vi.fn();
    const view = (open: boolean) => (
      <m.div data-testid="layer" className="layer" initial={false} animate={{ opacity: open ? 0.5 : 1 }} transition={{ duration: 0.01 }} onAnimationComplete={done} />
    );
    act(() => root!.render(view(false)));
    const layer = host.querySelector<HTMLElement>('.layer')!;
    expect(layer.style.opacity).toBe('1');
    expect(layer.getAttribute('data-testid')).toBe('layer');
    expect(layer.hasAttribute('animate')).toBe(false);

    act(() => root!.render(view(true)));
    expect(await until(() => done.mock.calls.length > 0)).toBe(true);
    expect(layer.style.opacity).toBe('0.5');
    expect(host.querySelector('.layer')).toBe(layer);

    await loadMotion();
    act(() => root!.render(<m.p className="later" initial={{ opacity: 0 }} animate={{ opacity: 1 }} transition={{ duration: 10 }} />));
    // Motion's own element enters from its `initial`.
    expect(Number(host.querySelector<HTMLElement>('.later')!.style.opacity)).toBeLessThan(0.1);
    host.remove();
  });
});
