// Changing the markings and the exchange with the service: loaded at the first change or sync,
// after which these methods are the store's own.
import type { VX } from '../bible/verses';
import { RequestFailedError } from '../data/errors';
import { annotationOf, markingFromAnnotation } from './annotations';
import { Marking, type Annotation, type HighlightColor, type MarkingFields, type MarkingType } from './Marking';
import { MarkingStore, type MarkingPart, type MarkingState } from './MarkingStore';
import { CreateAnnotationRequest, DeleteAnnotationRequest, SyncRequest, UpdateAnnotationRequest } from './requests';

const KEY = MarkingStore.getKey();
const SYNCED_AT_KEY = MarkingStore.getSyncedAtKey();
const DELETED_KEY = MarkingStore.getDeletedKey();

export class MarkingChanges extends MarkingStore {
  // ---- changing ------------------------------------------------------------------------------

  override async add(vx: VX, type: MarkingType, fields: MarkingFields = {}): Promise<Marking> {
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

  override async remove(vx: VX, id: string): Promise<void> {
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

  override async highlight(vx: VX, color: HighlightColor): Promise<Marking | undefined> {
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

  override async highlightRange(parts: readonly MarkingPart[], color: HighlightColor): Promise<Marking[]> {
    const made: Marking[] = [];
    for (const part of parts) {
      made.push(
        await this.add(part.vx, 'highlight', { color, selection: [part.start, part.end], text: part.text }),
      );
    }
    return made;
  }

  override underline(vx: VX): Promise<Marking | undefined> {
    return this.toggle(vx, 'underline');
  }

  override async underlineRange(parts: readonly MarkingPart[]): Promise<Marking[]> {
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

  override bookmark(vx: VX): Promise<Marking | undefined> {
    return this.toggle(vx, 'bookmark');
  }

  override async clear(vx: VX, type: MarkingType): Promise<void> {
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
  override async clearRange(parts: readonly MarkingPart[], type: MarkingType): Promise<void> {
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

  override comment(vx: VX, noteId: string, length = 0): Promise<Marking> {
    return this.add(vx, 'note', { note_id: noteId, selection: [0, length] });
  }

  /**
   * One comment over the selection, stored under its last verse. Only the parts in the pane where
   * the selection ends count, so a selection running across both translations comments one text.
   */
  override async commentRange(parts: readonly MarkingPart[], noteId: string): Promise<Marking | undefined> {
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

  override async removeByNoteId(noteId: string): Promise<void> {
    await this.ensureLoaded();
    for (const [vx, list] of Object.entries(this.state)) {
      for (const marking of list.filter((m) => m.note_id === noteId)) {
        await this.remove(vx, marking.id);
      }
    }
  }

  override async clearLocalAccountData(): Promise<boolean> {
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
  override push(marking: Marking): Promise<void> {
    const annotation = annotationOf(marking);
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
  override async pendingDeletions(): Promise<string[]> {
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
  override async sync(): Promise<void> {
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
          marking = markingFromAnnotation(annotation, received);
        } catch (error) {
          this.logger.warn('Skipped a malformed annotation.', error);
          continue;
        }
        if (!marking.vx) continue;
        (next[marking.vx] ??= []).push(marking);
      }

      // Another window's write may be stored while its change event is still on its way here:
      // what it made during the sync is kept too, rather than overwritten by this window's set.
      // This window's own copies come last, so its newer pending versions win.
      const stored = await this.readStored();
      for (const [vx, list] of [...Object.entries(stored), ...Object.entries(this.state)]) {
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

      // What was made while the sync ran is on its way from the window that made it; sending it
      // from here too would only meet "already exists".
      for (const list of Object.values(this.state)) {
        for (const marking of list) {
          if (marking.pending && !this.pushing.has(marking.id) && marking.evented_at.getTime() < t0) void this.push(marking);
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
    if (JSON.stringify(annotationOf(current)) !== JSON.stringify(sent)) return;
    delete current.pending;
    this.setVerse(vx, [...this.forVX(vx)]);
    await this.persist();
  }
}
