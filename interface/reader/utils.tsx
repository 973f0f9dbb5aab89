// Small helpers the reader shares with other views: the loading mark and running after the next
// frames.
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

/**
 * Runs fn in the task after the next frame is painted; a page whose frames are held back (a
 * hidden window) runs it after a short wait instead.
 */
export function afterPaint(fn: () => void, fallbackMs = 100): void {
  let done = false;
  const run = () => {
    if (done) return;
    done = true;
    clearTimeout(fallback);
    fn();
  };
  const fallback = setTimeout(run, fallbackMs);
  frameScheduler()(() => setTimeout(run));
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
