// What the host benchmarks share: waiting on a reading, and order statistics.
import { until as poll } from '../native/tests/e2e/harness.mjs';

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** The first truthy value of `read` (a failed read counts as none); fails after 30 s. */
export async function until(read, what) {
  const value = await poll(() => Promise.resolve().then(read).catch(() => null), Boolean, 30000);
  if (!value) throw new Error(`timed out waiting for ${what}`);
  return value;
}

export const sorted = (xs) => [...xs].sort((a, b) => a - b);
export const median = (xs) => sorted(xs)[Math.floor(xs.length / 2)];
