/**
 * The promise's value, never sooner than `ms` after the call, so a loading state does not flash.
 * A failure passes on at once: there is nothing to hold on screen for it.
 */
export function withMinimumDelay<T>(
  work: Promise<T>,
  ms: number,
  wait: (ms: number) => Promise<unknown> = (t) => new Promise((done) => setTimeout(done, t)),
): Promise<T> {
  const timer = wait(ms);
  return work.then(async (value) => {
    await timer;
    return value;
  });
}
