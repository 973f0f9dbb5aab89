// Small helpers the reader shares with other views: the loading mark, running after the next
// frames, and keeping a spinner up for a minimum time.
import { AppMark } from '../assets/logos';

/** The application mark fading in and out while content loads. */
export function LoadingIndicator({ className = '' }: { className?: string }) {
  return (
    <div data-loading="" role="status" aria-label="Loading" className={className}>
      <AppMark className="size-12 animate-fade-in-out rounded-full" />
    </div>
  );
}

type FrameScheduler = (run: () => void) => unknown;

function frameScheduler(): FrameScheduler {
  const raf = (globalThis as { requestAnimationFrame?: FrameScheduler }).requestAnimationFrame;
  return typeof raf === 'function' ? raf : (run) => setTimeout(run, 16);
}

/** Runs fn after the given number of animation frames, so a new element can be measured. */
export function afterFrames(fn: () => void, frames = 1): void {
  const schedule = frameScheduler();
  const step = (left: number) => {
    if (left <= 0) fn();
    else schedule(() => step(left - 1));
  };
  step(Math.max(1, frames));
}

/** The work's outcome, but never before `ms` have passed: a spinner does not flash. */
export async function withMinimumDelay<T>(work: Promise<T>, ms: number, wait = (t: number) => new Promise((done) => setTimeout(done, t))): Promise<T> {
  const [outcome] = await Promise.allSettled([work, wait(ms)]);
  if (outcome.status === 'rejected') throw outcome.reason;
  return outcome.value;
}
