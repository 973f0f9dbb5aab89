import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { withMinimumDelay } from './delay';

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

const after = <T,>(ms: number, value: T, fail = false) =>
  new Promise<T>((resolve, reject) => setTimeout(() => (fail ? reject(new Error(String(value))) : resolve(value)), ms));

it('holds a fast value until the minimum time, and passes a failure on at once', async () => {
  const settled: [string, number][] = [];
  const start = Date.now();
  withMinimumDelay(after(50, 'value'), 2000).then((v) => settled.push([v, Date.now() - start]));
  withMinimumDelay(after(50, 'boom', true), 2000).catch((e: Error) => settled.push([e.message, Date.now() - start]));
  withMinimumDelay(after(3000, 'slow'), 2000).then((v) => settled.push([v, Date.now() - start]));
  await vi.advanceTimersByTimeAsync(3000);
  expect(settled).toEqual([
    ['boom', 50],
    ['value', 2000],
    ['slow', 3000],
  ]);
});
