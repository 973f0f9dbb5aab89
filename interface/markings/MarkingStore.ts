import { proxy, ref } from 'valtio';
import { parseVX, type VX } from '../bible/verses';
import { Marking, type HighlightColor, type MarkingFields, type MarkingType } from './Marking';
import {
  consoleLogger,
  systemClock,
  type Clock,
  type Logger,
  type MarkingStorage,
  type Registrar,
  type RequestSender,
} from './ports';
import { loadOnce } from '../framework/onDemand';

const KEY = 'markings';
const SYNCED_AT_KEY = 'markings.synced_at';
const DELETED_KEY = 'markings.deleted';

/** A selected span of one verse, as the selection functions report it. */
export interface MarkingPart {
  vx: VX;
  /** Id of the verse's row element; ends with "-b" in the secondary pane. */
  row: string;
  start: number;
  end: number;
  text: string;
  /** The verse's whole text. */
  content: string;
}

export type MarkingState = Record<VX, Marking[]>;

export interface MarkingStoreDeps {
  storage: MarkingStorage;
  /** The device registration that each sync makes sure of first. */
  user: Registrar;
  send?: RequestSender;
  clock?: Clock;
  logger?: Logger;
}

/**
 * The window's markings by verse: local first (every change is stored at once and sent without
 * waiting), merged with the service's full set by one sync when the window starts.
 *
 * A marking stays `pending` from the moment it is made or changed until the service has accepted
 * that version of it. A sync keeps pending markings (the service cannot know them yet) and sends
 * them again, so a marking made offline or whose push failed is not lost.
 *
 * Removals work the same way: a removed marking's id stays on the stored list of pending
 * deletions until the service has confirmed the DELETE (a 404 counts: it is gone there too). A
 * sync leaves those ids out of the service's set and sends their DELETE again, so a removal made
 * offline does not come back with the next sync.
 */
export class MarkingStore {
  static readonly key = 'MarkingStore';
  state: MarkingState = {};
  loaded = false;
  loading: Promise<MarkingState> | null = null;
  syncing = false;
  syncedAt: unknown = null;

  protected readonly storage: MarkingStorage;
  protected readonly user: Registrar;
  protected readonly send: RequestSender;
  protected readonly clock: Clock;
  protected readonly logger: Logger;
  /** Pushes on their way by id, so a sync does not send them a second time and a DELETE waits. */
  protected readonly pushing: Map<string, Promise<void>>;
  /** Ids whose DELETE is on its way. */
  protected readonly deleting: Set<string>;
  /**
   * Ids whose DELETE the service confirmed since the running sync began: its reply may have been
   * made before the deletion and still hold them.
   */
  protected readonly deletedDuringSync: Set<string>;

  constructor(deps: MarkingStoreDeps) {
    // Views watch this store through a reactive proxy; its collaborators stay outside of it.
    this.storage = ref(deps.storage);
    this.user = ref(deps.user);
    this.send = deps.send ?? ((request) => request.get());
    this.clock = ref(deps.clock ?? systemClock);
    this.logger = ref(deps.logger ?? consoleLogger);
    this.pushing = ref(new Map<string, Promise<void>>());
    this.deleting = ref(new Set<string>());
    this.deletedDuringSync = ref(new Set<string>());
  }

  static getKey(): string {
    return KEY;
  }

  static getSyncedAtKey(): string {
    return SYNCED_AT_KEY;
  }

  /** The stored ids of removed markings whose deletion the service has not confirmed yet. */
  static getDeletedKey(): string {
    return DELETED_KEY;
  }

  /** The classes a verse element gets from its markings. */
  static classNames(markings: readonly Marking[]): string {
    return markings
      .map((marking) => marking.className)
      .filter((name) => name !== '')
      .join(' ');
  }

  // ---- loading and storage ----------------------------------------------------------------

  load(): Promise<MarkingState> {
    if (!this.loading) {
      const run = (async () => {
        await this.reload();
        void this.sync();
        return this.state;
      })();
      this.loading = run;
      const settle = () => {
        if (this.loading === run) this.loading = null;
      };
      run.then(settle, settle);
    }
    return this.loading;
  }

  async reload(): Promise<void> {
    const state = await this.readStored();
    const syncedAt = await this.storage.get(SYNCED_AT_KEY, null);
    this.state = state;
    this.syncedAt = syncedAt ?? null;
    this.loaded = true;
  }

  /** The markings as stored now, by any window; unreadable entries are skipped. */
  protected async readStored(): Promise<MarkingState> {
    const stored = await this.storage.get<Record<string, unknown>>(KEY, {});
    const state: MarkingState = {};
    if (stored && typeof stored === 'object') {
      for (const [vx, list] of Object.entries(stored)) {
        if (!Array.isArray(list)) continue;
        const markings: Marking[] = [];
        for (const item of list) {
          try {
            markings.push(Marking.fromStorage(item));
          } catch (error) {
            this.logger.warn('Skipped an unreadable stored marking.', error);
          }
        }
        if (markings.length > 0) state[vx] = markings;
      }
    }
    return state;
  }

  async ensureLoaded(): Promise<void> {
    if (!this.loaded) await this.load();
  }

  async persist(): Promise<boolean> {
    const stored: Record<VX, ReturnType<Marking['toStorage']>[]> = {};
    for (const [vx, list] of Object.entries(this.state)) {
      if (list.length > 0) stored[vx] = list.map((marking) => marking.toStorage());
    }
    return this.storage.set(KEY, stored);
  }

  /**
   * Reloads whenever another window writes the markings; answers the unsubscriber. Does nothing
   * when the storage offers no change events.
   */
  followStorage(): () => void {
    if (!this.storage.onChange) return () => {};
    return this.storage.onChange((key) => {
      if (key === KEY) void this.reload();
    });
  }

  // ---- reading -------------------------------------------------------------------------------

  forChapter(book: number, chapter: number): MarkingState {
    const found: MarkingState = {};
    for (const [vx, list] of Object.entries(this.state)) {
      const parts = parseVX(vx);
      if (parts.book === book && parts.chapter === chapter) found[vx] = list;
    }
    return found;
  }

  forVX(vx: VX): Marking[] {
    return this.state[vx] ?? [];
  }

  has(vx: VX, type: MarkingType): boolean {
    return this.forVX(vx).some((marking) => marking.type === type);
  }

  /** The verse's first whole-verse marking of that type. */
  find(vx: VX, type: MarkingType): Marking | undefined {
    return this.forVX(vx).find((marking) => marking.type === type && !marking.isPartial);
  }

  /** The markings of that type that touch any of the parts; a whole-verse one touches every range. */
  overlapping(parts: readonly MarkingPart[], type: MarkingType): Marking[] {
    return parts.flatMap((part) =>
      this.forVX(part.vx).filter(
        (marking) =>
          marking.type === type &&
          (!marking.selection || (marking.selection[0] < part.end && part.start < marking.selection[1])),
      ),
    );
  }

  // ---- changes and the service, whose code loads at the first of them -----------------------

  private change<T>(name: string, args: unknown[]): Promise<T> {
    return loadChanges().then(() => (this as unknown as Record<string, (...a: unknown[]) => Promise<T>>)[name](...args));
  }

  add(vx: VX, type: MarkingType, fields?: MarkingFields): Promise<Marking> {
    return this.change('add', [vx, type, fields]);
  }

  remove(vx: VX, id: string): Promise<void> {
    return this.change('remove', [vx, id]);
  }

  highlight(vx: VX, color: HighlightColor): Promise<Marking | undefined> {
    return this.change('highlight', [vx, color]);
  }

  highlightRange(parts: readonly MarkingPart[], color: HighlightColor): Promise<Marking[]> {
    return this.change('highlightRange', [parts, color]);
  }

  underline(vx: VX): Promise<Marking | undefined> {
    return this.change('underline', [vx]);
  }

  underlineRange(parts: readonly MarkingPart[]): Promise<Marking[]> {
    return this.change('underlineRange', [parts]);
  }

  bookmark(vx: VX): Promise<Marking | undefined> {
    return this.change('bookmark', [vx]);
  }

  clear(vx: VX, type: MarkingType): Promise<void> {
    return this.change('clear', [vx, type]);
  }

  clearRange(parts: readonly MarkingPart[], type: MarkingType): Promise<void> {
    return this.change('clearRange', [parts, type]);
  }

  comment(vx: VX, noteId: string, length?: number): Promise<Marking> {
    return this.change('comment', [vx, noteId, length]);
  }

  commentRange(parts: readonly MarkingPart[], noteId: string): Promise<Marking | undefined> {
    return this.change('commentRange', [parts, noteId]);
  }

  removeByNoteId(noteId: string): Promise<void> {
    return this.change('removeByNoteId', [noteId]);
  }

  clearLocalAccountData(): Promise<boolean> {
    return this.change('clearLocalAccountData', []);
  }

  push(marking: Marking): Promise<void> {
    return this.change('push', [marking]);
  }

  pendingDeletions(): Promise<string[]> {
    return this.change('pendingDeletions', []);
  }

  sync(): Promise<void> {
    return this.change('sync', []);
  }
}

/** Makes the changes' methods the store's own: later calls go straight to them. */
const loadChanges = loadOnce(async () => {
  const { MarkingChanges } = await import('./changes');
  for (const name of Object.getOwnPropertyNames(MarkingChanges.prototype)) {
    if (name !== 'constructor') Object.defineProperty(MarkingStore.prototype, name, Object.getOwnPropertyDescriptor(MarkingChanges.prototype, name)!);
  }
});

/** The store as views watch it: a reactive object whose methods act on the reactive state. */
export function createMarkingStore(deps: MarkingStoreDeps): MarkingStore {
  return proxy(new MarkingStore(deps));
}
