/**
 * Keeps the stores of every window in step: all windows share one web storage, and a write by
 * one window raises the page's "storage" event in every other window, which reloads that store.
 */
import type { Container } from '../framework/container';
import { BibleStore } from '../bible/BibleStore';
import { service } from './lookup';

type Reaction = (container: Container, value: string | null) => unknown;

const reloadWith =
  (name: string, method: string): Reaction =>
  (container) =>
    (service<Record<string, unknown>>(container, name)?.[method] as (() => unknown) | undefined)?.call(service(container, name));

/** Storage key to the store reload it causes; the null key is a cleared storage. */
export const STORE_TABLE: ReadonlyMap<string | null, Reaction> = new Map<string | null, Reaction>([
  [null, () => window.location.reload()],
  ['notes', reloadWith('notes', 'load')],
  ['markings', reloadWith('markings', 'reload')],
  [
    BibleStore.PRIMARY_KEY,
    (container, value) => {
      let language: unknown = value;
      try {
        language = value === null ? null : JSON.parse(value);
      } catch {
        // A bare text is the language itself.
      }
      service<BibleStore>(container, 'bible')?.hydratePrimary(typeof language === 'string' ? language : null);
    },
  ],
  ['schedules', reloadWith('schedules', 'load')],
  ['library', reloadWith('library', 'hydrate')],
  ['search-history', reloadWith('search', 'load')],
]);

/** How long the main window's Bible data rests before the tray's reading follows it. */
export const READING_REST_MS = 1000;

type Target = Pick<Window, 'addEventListener' | 'removeEventListener'>;

function listen(target: Target, handler: (event: StorageEvent) => void): () => void {
  const wrapped = (event: Event) => handler(event as StorageEvent);
  target.addEventListener('storage', wrapped);
  return () => target.removeEventListener('storage', wrapped);
}

function settle(result: unknown): void {
  if (result instanceof Promise) result.catch((error) => console.error(error));
}

export class StorageSync {
  /** The store table, in every desktop window but the tray. */
  static stores(container: Container, target: Target = window): () => void {
    return listen(target, (event) => {
      const reaction = STORE_TABLE.get(event.key);
      if (reaction) settle(reaction(container, event.newValue));
    });
  }

  /**
   * The tray's reading: its Bible store follows the main window's Bible data and the primary, once
   * they have rested a moment. The tray's page runs on the main window's thread: reloading at each
   * write (a page turn makes one) would render the tray's reader inside every turn of the main one.
   */
  static reading(container: Container, target: Target = window, restMs = READING_REST_MS): () => void {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const stop = listen(target, (event) => {
      const store = service<BibleStore>(container, 'bible');
      if (!store || (event.key !== store.getKey() && event.key !== BibleStore.PRIMARY_KEY)) return;
      clearTimeout(timer);
      timer = setTimeout(() => settle(store.reload()), restMs);
    });
    return () => {
      clearTimeout(timer);
      stop();
    };
  }
}
