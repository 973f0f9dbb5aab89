import { proxy, ref } from 'valtio';
import { parseVX, type VX } from '../bible/verses';
import { RequestFailedError } from '../data/errors';
import { Marking, type Annotation, type HighlightColor, type MarkingFields, type MarkingType } from './Marking';
import {
  consoleLogger,
  systemClock,
  type Clock,
  type Logger,
  type MarkingStorage,
  type Registrar,
  type RequestSender,
} from './ports';
import {
  CreateAnnotationRequest,
  DeleteAnnotationRequest,
  SyncRequest,
  UpdateAnnotationRequest,
} from './requests';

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
  state: MarkingState = {};
  loaded = false;
  loading: Promise<MarkingState> | null = null;
  syncing = false;
  syncedAt: unknown = null;

  private readonly storage: MarkingStorage;
  private readonly user: Registrar;
  private readonly send: RequestSender;
  private readonly clock: Clock;
  private readonly logger: Logger;
  /** Pushes on their way by id, so a sync does not send them a second time and a DELETE waits. */
  private readonly pushing: Map<string, Promise<void>>;
  /** Ids whose DELETE is on its way. */
  private readonly deleting: Set<string>;
  /**
   * Ids whose DELETE the service confirmed since the running sync began: its reply may have been
   * made before the deletion and still hold them.
   */
  private readonly deletedDuringSync: Set<string>;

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
    const stored = await this.storage.get<Record<string, unknown>>(KEY, {});
    const syncedAt = await this.storage.get(SYNCED_AT_KEY, null);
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
    this.state = state;
    this.syncedAt = syncedAt ?? null;
    this.loaded = true;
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

  // ---- changing ------------------------------------------------------------------------------

  async add(vx: VX, type: MarkingType, fields: MarkingFields = {}): Promise<Marking> {
    await this.ensureLoaded();
    const made = new Marking(vx, type, {
      evented_at: new Date(this.clock.now()),
      ...fields,
      pending: true,
    });
    this.setVerse(vx, [...this.forVX(vx), made]);
    await this.persist();
    // The reactive store holds its own copy; hand out that one so callers change what is shown.
    const marking = this.lookUp(vx, made.id) ?? made;
    void this.push(marking);
    return marking;
  }

  async remove(vx: VX, id: string): Promise<void> {
    await this.ensureLoaded();
    this.setVerse(
      vx,
      this.forVX(vx).filter((marking) => marking.id !== id),
    );
    // The intent to delete is stored before the marking disappears from storage, so no crash in
    // between can lose it.
    await this.changePendingDeletions((ids) => (ids.includes(id) ? ids : [...ids, id]));
    await this.persist();
    void this.sendDelete(id);
  }

  async highlight(vx: VX, color: HighlightColor): Promise<Marking | undefined> {
    await this.ensureLoaded();
    const existing = this.find(vx, 'highlight');
    if (!existing) return this.add(vx, 'highlight', { color });
    if (existing.color === color) {
      await this.remove(vx, existing.id);
      return undefined;
    }
    existing.color = color;
    existing.pending = true;
    this.setVerse(vx, [...this.forVX(vx)]);
    await this.persist();
    void this.push(existing);
    return existing;
  }

  async highlightRange(parts: readonly MarkingPart[], color: HighlightColor): Promise<Marking[]> {
    const made: Marking[] = [];
    for (const part of parts) {
      made.push(
        await this.add(part.vx, 'highlight', { color, selection: [part.start, part.end], text: part.text }),
      );
    }
    return made;
  }

  underline(vx: VX): Promise<Marking | undefined> {
    return this.toggle(vx, 'underline');
  }

  async underlineRange(parts: readonly MarkingPart[]): Promise<Marking[]> {
    await this.ensureLoaded();
    if (this.overlapping(parts, 'underline').length > 0) {
      await this.clearRange(parts, 'underline');
      return [];
    }
    const made: Marking[] = [];
    for (const part of parts) {
      made.push(await this.add(part.vx, 'underline', { selection: [part.start, part.end], text: part.text }));
    }
    return made;
  }

  bookmark(vx: VX): Promise<Marking | undefined> {
    return this.toggle(vx, 'bookmark');
  }

  async clear(vx: VX, type: MarkingType): Promise<void> {
    await this.ensureLoaded();
    for (const marking of this.forVX(vx).filter((m) => m.type === type)) {
      await this.remove(vx, marking.id);
    }
  }

  /**
   * Removes the markings of that type that the parts touch and puts back what lay outside the
   * parts. A marking whose stored text no longer matches the verse is removed whole: its offsets
   * cannot be trusted to cut it.
   */
  async clearRange(parts: readonly MarkingPart[], type: MarkingType): Promise<void> {
    await this.ensureLoaded();
    for (const part of parts) {
      for (const marking of this.overlapping([part], type)) {
        await this.remove(part.vx, marking.id);
        const [from, to] = marking.selection ?? [0, part.content.length];
        if (marking.text !== undefined && marking.text !== part.content.slice(from, to)) continue;
        const remainders: [number, number][] = [
          [from, Math.min(to, part.start)],
          [Math.max(from, part.end), to],
        ];
        for (const [start, end] of remainders) {
          const text = part.content.slice(start, end);
          if (text.trim() === '') continue;
          const fields: MarkingFields = { selection: [start, end], text };
          if (marking.color !== undefined) fields.color = marking.color;
          await this.add(part.vx, type, fields);
        }
      }
    }
  }

  comment(vx: VX, noteId: string, length = 0): Promise<Marking> {
    return this.add(vx, 'note', { note_id: noteId, selection: [0, length] });
  }

  /**
   * One comment over the selection, stored under its last verse. Only the parts in the pane where
   * the selection ends count, so a selection running across both translations comments one text.
   */
  async commentRange(parts: readonly MarkingPart[], noteId: string): Promise<Marking | undefined> {
    const last = parts.at(-1);
    if (!last) return undefined;
    const secondary = (part: MarkingPart) => part.row.endsWith('-b');
    const kept = parts.filter((part) => secondary(part) === secondary(last));
    const vxs = [...new Set(kept.map((part) => part.vx))];
    const fields: MarkingFields = {
      note_id: noteId,
      selection: [kept[0].start, last.end],
      text: kept.map((part) => part.text).join(' '),
    };
    if (vxs.length > 1) fields.vxs = vxs;
    return this.add(last.vx, 'note', fields);
  }

  async removeByNoteId(noteId: string): Promise<void> {
    await this.ensureLoaded();
    for (const [vx, list] of Object.entries(this.state)) {
      for (const marking of list.filter((m) => m.note_id === noteId)) {
        await this.remove(vx, marking.id);
      }
    }
  }

  async clearLocalAccountData(): Promise<boolean> {
    this.state = {};
    this.syncedAt = null;
    this.loaded = false;
    this.deletedDuringSync.clear();
    try {
      await this.storage.remove(DELETED_KEY);
      await this.storage.remove(SYNCED_AT_KEY);
      return await this.storage.remove(KEY);
    } catch {
      return false;
    }
  }

  // ---- the service ---------------------------------------------------------------------------

  /** Sends the marking; a 422 (the service has the id already) is sent again as an update. */
  push(marking: Marking): Promise<void> {
    const annotation = marking.toAnnotation();
    const sending = this.sendAnnotation(marking.vx, annotation);
    this.pushing.set(annotation.id, sending);
    const settle = () => {
      if (this.pushing.get(annotation.id) === sending) this.pushing.delete(annotation.id);
    };
    return sending.then(settle);
  }

  private async sendAnnotation(vx: VX, annotation: Annotation): Promise<void> {
    try {
      try {
        await this.send(new CreateAnnotationRequest(annotation));
      } catch (error) {
        if (!(error instanceof RequestFailedError && error.status === 422)) throw error;
        await this.send(new UpdateAnnotationRequest(annotation.id, annotation));
      }
      await this.confirm(vx, annotation);
    } catch (error) {
      // The marking stays local and pending; the next sync sends it again.
      this.logger.error('Failed to sync marking.', error);
    }
  }

  /**
   * Sends the DELETE of a removed marking and, once the service confirms it (or answers that it
   * has no such annotation), drops the id from the pending deletions. Any other failure keeps it
   * there for the next sync.
   */
  private async sendDelete(id: string): Promise<void> {
    if (this.deleting.has(id)) return;
    this.deleting.add(id);
    try {
      // A create still on its way would otherwise land after the DELETE and bring the marking back.
      await this.pushing.get(id);
      try {
        await this.send(new DeleteAnnotationRequest(id));
      } catch (error) {
        if (!(error instanceof RequestFailedError && error.status === 404)) throw error;
      }
      if (this.syncing) this.deletedDuringSync.add(id);
      await this.changePendingDeletions((ids) => ids.filter((each) => each !== id));
    } catch (error) {
      this.logger.error('Failed to delete marking.', error);
    } finally {
      this.deleting.delete(id);
    }
  }

  /** The pending deletions as stored; every window of the application shares them. */
  async pendingDeletions(): Promise<string[]> {
    const stored = await this.storage.get<unknown>(DELETED_KEY, []);
    return Array.isArray(stored) ? stored.filter((id): id is string => typeof id === 'string' && id !== '') : [];
  }

  private async changePendingDeletions(change: (ids: string[]) => string[]): Promise<void> {
    const before = await this.pendingDeletions();
    const after = change(before);
    if (after.length === before.length && after.every((id, i) => id === before[i])) return;
    if (after.length === 0) await this.storage.remove(DELETED_KEY);
    else await this.storage.set(DELETED_KEY, after);
  }

  /** Replaces the local set with the service's, keeping what the service cannot know yet. */
  async sync(): Promise<void> {
    if (this.syncing) return;
    this.syncing = true;
    try {
      await this.ensureLoaded();
      await this.user.ensureRegistered();
      const t0 = this.clock.now();
      this.deletedDuringSync.clear();
      const reply = await this.send(new SyncRequest({ synced_at: this.syncedAt }));
      const data = reply?.data;
      const failed = Array.isArray(data?.failed_resources) ? data.failed_resources : [];
      // The service could not produce the annotations: what is held here stays as it is.
      if (failed.some((entry) => entry?.resource === 'annotations')) return;
      if (!data || typeof data !== 'object' || !Array.isArray(data.annotations)) {
        throw new TypeError('The sync reply holds no annotation list.');
      }

      const received = new Date(this.clock.now());
      // Removed here but not yet confirmed gone there (or confirmed only after the reply was made).
      const deleted = new Set([...(await this.pendingDeletions()), ...this.deletedDuringSync]);
      const next: MarkingState = {};
      for (const annotation of data.annotations) {
        if ((annotation as { resource_type?: unknown } | null)?.resource_type !== 'verse') continue;
        const id = (annotation as { id?: unknown }).id;
        if (typeof id === 'string' && deleted.has(id)) continue;
        let marking: Marking;
        try {
          marking = Marking.fromAnnotation(annotation, received);
        } catch (error) {
          this.logger.warn('Skipped a malformed annotation.', error);
          continue;
        }
        if (!marking.vx) continue;
        (next[marking.vx] ??= []).push(marking);
      }

      for (const [vx, list] of Object.entries(this.state)) {
        for (const marking of list) {
          const theirs = next[vx] ?? [];
          const at = theirs.findIndex((m) => m.id === marking.id);
          if (marking.pending && at >= 0) {
            // The local version is newer than the one the service answered.
            next[vx] = theirs.map((m, i) => (i === at ? marking : m));
          } else if (at < 0 && (marking.pending || marking.evented_at.getTime() >= t0)) {
            next[vx] = [...theirs, marking];
          }
        }
      }

      this.state = next;
      this.syncedAt = data.synced_at ?? null;
      await this.persist();
      await this.storage.set(SYNCED_AT_KEY, this.syncedAt);

      for (const list of Object.values(this.state)) {
        for (const marking of list) {
          if (marking.pending && !this.pushing.has(marking.id)) void this.push(marking);
        }
      }
      for (const id of await this.pendingDeletions()) void this.sendDelete(id);
    } catch (error) {
      this.logger.error('Failed to sync markings.', error);
    } finally {
      this.syncing = false;
    }
  }

  // ---- helpers -------------------------------------------------------------------------------

  private async toggle(vx: VX, type: MarkingType): Promise<Marking | undefined> {
    await this.ensureLoaded();
    const existing = this.find(vx, type);
    if (existing) {
      await this.remove(vx, existing.id);
      return undefined;
    }
    return this.add(vx, type);
  }

  /** Gives the verse a new list (an empty one drops the verse) inside a new map, so watchers see it. */
  private setVerse(vx: VX, list: Marking[]): void {
    const next: MarkingState = { ...this.state };
    if (list.length > 0) next[vx] = list;
    else delete next[vx];
    this.state = next;
  }

  private lookUp(vx: VX, id: string): Marking | undefined {
    return this.forVX(vx).find((marking) => marking.id === id);
  }

  /** The service holds this version now: it is no longer pending, unless it changed meanwhile. */
  private async confirm(vx: VX, sent: Annotation): Promise<void> {
    const current = this.lookUp(vx, sent.id);
    if (!current?.pending) return;
    if (JSON.stringify(current.toAnnotation()) !== JSON.stringify(sent)) return;
    delete current.pending;
    this.setVerse(vx, [...this.forVX(vx)]);
    await this.persist();
  }
}

/** The store as views watch it: a reactive object whose methods act on the reactive state. */
export function createMarkingStore(deps: MarkingStoreDeps): MarkingStore {
  return proxy(new MarkingStore(deps));
}
