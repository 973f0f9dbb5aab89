// What the markings need from the rest of the interface, as small interfaces so the store and the
// drawing functions can be built and tested on their own and wired into a window's container later.
import type { ApiRequest } from '../data/ApiRequest';
import type { Clock, Logger, Storage } from '../data/ports';

export type { Clock, Logger };
export { systemClock } from '../data/ports';

/**
 * The storage repository as the marking store uses it (JSON values, never rejecting), plus an
 * optional subscription to changes that other windows make. The callback receives the changed key,
 * or null when the whole storage was cleared; a window never hears its own writes.
 */
export interface MarkingStorage extends Storage {
  onChange?(listener: (key: string | null) => void): () => void;
}

/** Sends a request and answers its parsed reply; `request.get()` in a window. */
export type RequestSender = <T>(request: ApiRequest<T>) => Promise<T>;

/** The device registration that a sync waits for (the service "user"). */
export interface Registrar {
  ensureRegistered(): Promise<unknown>;
}

/** The console, in the shape of the data layer's logger. */
export const consoleLogger: Logger = {
  error: (message, detail) => console.error(message, detail),
  warn: (message, detail) => console.warn(message, detail),
};

/**
 * A change subscription over the page's "storage" event, which the web view raises only for writes
 * made by other windows of the same origin.
 */
export function storageEvents(target: Pick<Window, 'addEventListener' | 'removeEventListener'>) {
  return (listener: (key: string | null) => void): (() => void) => {
    const handle = (event: Event) => listener((event as StorageEvent).key ?? null);
    target.addEventListener('storage', handle);
    return () => target.removeEventListener('storage', handle);
  };
}
