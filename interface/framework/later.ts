/**
 * The end of a window's start: its first chapter painted, or, in a window that shows none, a
 * short while after its services first wait for it. Services the first chapter does not need load
 * their code after it, one at a time in the order they were queued, or at once when first asked
 * for, so that their modules stay out of the start's script.
 */
import type { Container, Identifier } from './container';
import { loadOnce } from './onDemand';

/** How long a window that paints no chapter waits before it counts as started. */
export const START_FALLBACK_MS = 1500;

let settle: () => void = () => {};
let started = new Promise<void>((resolve) => (settle = resolve));
let fallback: ReturnType<typeof setTimeout> | null = null;
let queue: Promise<unknown> = Promise.resolve();

/** Called once the first chapter is on screen; later calls do nothing. */
export function markStarted(): void {
  if (fallback !== null) clearTimeout(fallback);
  settle();
}

export function whenStarted(): Promise<void> {
  fallback ??= setTimeout(markStarted, START_FALLBACK_MS);
  return started;
}

/**
 * `load` run once: after the start, behind everything queued before it; earlier when the returned
 * function is first called. A failure is reported and tried again at the next call.
 */
export function afterStart<T>(load: () => Promise<T>, what: string): () => Promise<T> {
  const once = loadOnce(load);
  queue = queue
    .then(whenStarted)
    .then(once)
    .catch((error: unknown) => console.error(`Failed to load ${what}.`, error));
  return once;
}

/**
 * A provider's body, queued with `afterStart`: `load` gives its boot, which binds `ids` (and the
 * rest of its services) at once and starts their work; `container.ready` of one of `ids` loads it
 * early. A container flushed meanwhile is left alone. Stops returned by the boot go to `stops`.
 */
export function bootLater(
  container: Container,
  ids: Identifier[],
  load: () => Promise<(container: Container) => (() => void) | void>,
  what: string,
  stops: (() => void)[] = [],
): () => Promise<void> {
  const body: () => Promise<void> = afterStart(async () => {
    const boot = await load();
    if (container.bodies.get(ids[0]) !== body) return;
    const stop = boot(container);
    if (stop) stops.push(stop);
  }, what);
  container.later(ids, body);
  return body;
}

/** A stopped application's wait ends; the next run in the page starts afresh. */
export function resetStart(): void {
  if (fallback !== null) clearTimeout(fallback);
  fallback = null;
  started = new Promise<void>((resolve) => (settle = resolve));
  queue = Promise.resolve();
}
