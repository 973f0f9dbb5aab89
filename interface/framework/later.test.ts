import { afterEach, describe, expect, it, vi } from 'vitest';
import { Container } from './container';
import { RemoteCall, RemoteCallHandler } from '../shell/remote';
import { bootLater, markStarted, resetStart, START_FALLBACK_MS } from './later';

afterEach(() => {
  resetStart();
  vi.useRealTimers();
});

const settled = () => new Promise((resolve) => setTimeout(resolve, 0));

/** A body that records its load and boot, binding `id` to a small service when booted. */
function body(log: string[], id: string, fail = 0) {
  let failures = fail;
  return async () => {
    log.push(`load ${id}`);
    if (failures-- > 0) throw new Error(`${id} failed`);
    return (container: Container) => {
      log.push(`boot ${id}`);
      const service = { calls: [] as unknown[], claim: (value: unknown) => service.calls.push(value) };
      container.instance(id, service);
      return () => log.push(`stop ${id}`);
    };
  };
}

describe('Services that load after the start', () => {
  it('wait for the first chapter, then boot one by one in the order queued', async () => {
    const log: string[] = [];
    const container = new Container();
    const stops: (() => void)[] = [];
    bootLater(container, ['first'], body(log, 'first'), 'first', stops);
    bootLater(container, ['second'], body(log, 'second'), 'second', stops);
    await settled();
    expect(log).toEqual([]);
    expect(container.bound('first')).toBe(false);

    markStarted();
    await settled();
    expect(log).toEqual(['load first', 'boot first', 'load second', 'boot second']);
    for (const stop of stops) stop();
    expect(log.slice(-2)).toEqual(['stop first', 'stop second']);
  });

  it('load at once when first asked for, once however often asked, and keep their place otherwise', async () => {
    const log: string[] = [];
    const container = new Container();
    bootLater(container, ['first'], body(log, 'first'), 'first');
    bootLater(container, ['second', 'alias'], body(log, 'second'), 'second');
    const [a, b] = await Promise.all([container.ready('alias').catch(() => null), container.ready('second')]);
    expect(b).toBe(container.make('second'));
    expect(a).toBeNull(); // the body binds "second" only: asking for "alias" loads it, then fails plainly
    expect(log).toEqual(['load second', 'boot second']);

    markStarted();
    await settled();
    expect(log).toEqual(['load second', 'boot second', 'load first', 'boot first']);
  });

  it('start a window that paints no chapter after a short wait', async () => {
    vi.useFakeTimers();
    const log: string[] = [];
    bootLater(new Container(), ['only'], body(log, 'only'), 'only');
    await vi.advanceTimersByTimeAsync(START_FALLBACK_MS - 1);
    expect(log).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(log).toEqual(['load only', 'boot only']);
  });

  it('report a failed load, go on with the next, and try again when asked', async () => {
    const log: string[] = [];
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const container = new Container();
    bootLater(container, ['broken'], body(log, 'broken', 1), 'broken');
    bootLater(container, ['next'], body(log, 'next'), 'next');
    markStarted();
    await settled();
    expect(error).toHaveBeenCalledWith('Failed to load broken.', expect.any(Error));
    expect(container.bound('next')).toBe(true);
    await expect(container.ready('broken')).resolves.toBeTruthy();
    expect(log).toEqual(['load broken', 'load next', 'boot next', 'load broken', 'boot broken']);
    error.mockRestore();
  });

  it('leave a flushed container alone', async () => {
    const log: string[] = [];
    const container = new Container();
    bootLater(container, ['gone'], body(log, 'gone'), 'gone');
    container.flush();
    markStarted();
    await settled();
    expect(log).toEqual(['load gone']);
    expect(container.bound('gone')).toBe(false);
  });

  it('answer calls from other windows once loaded, in the order they came', async () => {
    const log: string[] = [];
    const container = new Container();
    bootLater(container, ['notes'], body(log, 'notes'), 'notes');
    const handler = new RemoteCallHandler(container);
    handler.handle(new RemoteCall('notes', 'claim', [1]));
    handler.handle(new RemoteCall('notes', 'claim', [2]));
    await settled();
    expect(container.make<{ calls: unknown[] }>('notes').calls).toEqual([1, 2]);
  });
});
