// The window's copy of the user's notes (the current list page, the recent notes, the notebooks
// and the page position), persisted in web storage so that every window starts with it, and the
// only door to the note endpoints. It also keeps the edit locks: which window may edit a note is
// decided in the main window alone, through answered cross-window calls.
import { proxy, ref, subscribe } from 'valtio/vanilla';
import { RequestFailedError } from '../data/errors';
import type { ApiRequest } from '../data/ApiRequest';
import { consoleLogger, type Logger, type MarkingStorage } from '../markings/ports';
import { Note, type FullNote, type NoteBody, type NoteMetadata, type Notebook, type NotesPagination } from './Note';
import {
  CreateNoteRequest,
  DeleteNoteRequest,
  LockNoteRequest,
  NOTES_PAGE_SIZE,
  NoteRequest,
  NotesRequest,
  UnlockNoteRequest,
  UpdateNoteRequest,
  type NoteReply,
} from './requests';

export const NOTES_KEY = 'notes';
export const NOTES_VERSION = 1;
export const RECENT_LIMIT = 10;

export interface NotesState {
  notes: NoteMetadata[];
  recentNotes: NoteMetadata[];
  notebooks: Notebook[];
  pagination: NotesPagination | null;
}

/** What the locks need of the window layer. */
export interface NoteWindows {
  /** This window's label. */
  readonly label: string;
  /** Runs a service method in another window and answers its result (an answered call). */
  invoke(label: string, service: string, method: string, ...args: unknown[]): Promise<unknown>;
  /** Un-minimises, shows and focuses a window. */
  ensureVisible(label: string): Promise<unknown>;
  /** Whether the host has a window with that label. */
  isOpen(label: string): Promise<boolean>;
}

export interface NoteStoreDeps {
  storage: MarkingStorage;
  send?: <T>(request: ApiRequest<T>) => Promise<T>;
  /** The window's marking store, when it has one. */
  markings?: () => { removeByNoteId(id: string): Promise<unknown> } | null;
  windows?: NoteWindows | null;
  logger?: Logger;
}

const SINGLE_WINDOW: NoteWindows = {
  label: 'main',
  invoke: () => Promise.reject(new Error('This window has no other windows to call.')),
  ensureVisible: async () => undefined,
  isOpen: async (label) => label === 'main',
};

export function emptyNotesState(): NotesState {
  return { notes: [], recentNotes: [], notebooks: [], pagination: null };
}

const isRecord = (value: unknown): value is Record<string, unknown> =>
  value !== null && typeof value === 'object' && !Array.isArray(value);

/** Any stored shape as the current state: lists only when lists, an unknown shape as empty. */
export function normalizeNotesState(value: unknown): NotesState {
  if (!isRecord(value)) return emptyNotesState();
  const list = <T>(key: string): T[] => (Array.isArray(value[key]) ? (value[key] as T[]) : []);
  return {
    notes: list<NoteMetadata>('notes'),
    recentNotes: list<NoteMetadata>('recentNotes'),
    notebooks: list<Notebook>('notebooks'),
    pagination: isRecord(value.pagination) ? (value.pagination as NotesPagination) : null,
  };
}

/** The state of a stored value: the versioned form, else the older plain one (version 0). */
export function readPersisted(value: unknown): NotesState {
  if (isRecord(value) && 'state' in value && 'version' in value) return normalizeNotesState(value.state);
  return normalizeNotesState(value);
}

const visible = (list: readonly NoteMetadata[]) => list.filter((note) => !note.deleted_at);

export class NoteStore implements NotesState {
  static readonly key = 'NoteStore';
  notes: NoteMetadata[] = [];
  recentNotes: NoteMetadata[] = [];
  notebooks: Notebook[] = [];
  pagination: NotesPagination | null = null;
  activeNoteId: string | null = null;
  lastError: string | null = null;
  loaded = false;

  /** Notes whose service lock this window took and has not given back or handed off. */
  readonly locked: Set<string>;
  /** Main window only: the window that claimed each note. */
  readonly owners: Map<string, string>;

  private readonly storage: MarkingStorage;
  private readonly send: <T>(request: ApiRequest<T>) => Promise<T>;
  private readonly markings: () => { removeByNoteId(id: string): Promise<unknown> } | null;
  private readonly windows: NoteWindows;
  private readonly logger: Logger;
  private readonly io: { pending: Promise<unknown>; written: string; stopWatch: (() => void) | null };
  /** Main window only: the claim of each note being decided, so claims of one note run in turn. */
  private readonly claims: Map<string, Promise<unknown>>;

  constructor(deps: NoteStoreDeps) {
    this.storage = ref(deps.storage);
    this.send = deps.send ?? ((request) => request.get());
    this.markings = deps.markings ?? (() => null);
    this.windows = ref(deps.windows ?? SINGLE_WINDOW);
    this.logger = ref(deps.logger ?? consoleLogger);
    this.io = ref({ pending: Promise.resolve(), written: '', stopWatch: null });
    this.locked = ref(new Set<string>());
    this.owners = ref(new Map<string, string>());
    this.claims = ref(new Map<string, Promise<unknown>>());
  }

  static getKey(): string {
    return NOTES_KEY;
  }

  // ---- persistence ----------------------------------------------------------------------------

  private snapshotState(): NotesState {
    return { notes: this.notes, recentNotes: this.recentNotes, notebooks: this.notebooks, pagination: this.pagination };
  }

  private persistedText(): string {
    return JSON.stringify({ state: this.snapshotState(), version: NOTES_VERSION });
  }

  private replaceState(state: NotesState): void {
    this.notes = state.notes;
    this.recentNotes = state.recentNotes;
    this.notebooks = state.notebooks;
    this.pagination = state.pagination;
  }

  async load(): Promise<NotesState> {
    const stored = await this.storage.get<unknown>(NOTES_KEY, null);
    // Stored keys win over the defaults; the merge is normalised again.
    const state = normalizeNotesState({ ...emptyNotesState(), ...readPersisted(stored) });
    this.replaceState(state);
    // What was just read needs no write back (and other windows' reloads must not echo it).
    this.io.written = this.persistedText();
    this.loaded = true;
    return this.snapshotState();
  }

  isLoaded(): boolean {
    return this.loaded;
  }

  /** From now on every change of the state is saved, once the store has loaded. */
  watch(): this {
    this.io.stopWatch?.();
    this.io.stopWatch = subscribe(this, () => {
      if (this.loaded) void this.save();
    });
    return this;
  }

  unwatch(): void {
    this.io.stopWatch?.();
    this.io.stopWatch = null;
  }

  /** Writes the persisted form; resolves after the latest write has finished. */
  async save(): Promise<boolean> {
    if (!this.loaded) return true;
    const text = this.persistedText();
    if (text !== this.io.written) {
      this.io.written = text;
      const value = JSON.parse(text) as unknown;
      const previous = this.io.pending;
      this.io.pending = previous.then(() => this.storage.set(NOTES_KEY, value)).catch(() => false);
    }
    await this.io.pending;
    return true;
  }

  /** Reloads whenever another window writes the notes; answers the unsubscriber. */
  followStorage(): () => void {
    if (!this.storage.onChange) return () => {};
    return this.storage.onChange((key) => {
      if (key === NOTES_KEY) void this.load();
    });
  }

  // ---- reading --------------------------------------------------------------------------------

  list(): NoteMetadata[] {
    return visible(this.notes);
  }

  recent(): NoteMetadata[] {
    return visible(this.recentNotes);
  }

  get(id: string | null | undefined): NoteMetadata | null {
    if (!id) return null;
    return this.list().find((note) => note.id === id) ?? null;
  }

  // ---- list pages -----------------------------------------------------------------------------

  async refresh(page: number | null = null): Promise<NoteMetadata[]> {
    const wanted = page ?? this.pagination?.current_page ?? 1;
    try {
      const reply = await this.send(new NotesRequest(wanted, NOTES_PAGE_SIZE));
      const notes = (Array.isArray(reply?.data) ? reply.data : []).map((raw) => Note.toMetadata(raw));
      const meta = isRecord(reply?.meta) ? reply.meta : {};
      const pagination = isRecord(meta.pagination) ? (meta.pagination as NotesPagination) : null;
      this.notes = notes;
      this.notebooks = Array.isArray(meta.notebooks) ? meta.notebooks : [];
      this.pagination = pagination;
      const first = pagination?.current_page !== undefined ? pagination.current_page === 1 : page === null || page === 1;
      if (first) this.recentNotes = notes;
      return this.list();
    } catch (error) {
      this.logger.warn('Failed to load the notes.', error);
      return this.list();
    }
  }

  page(page: number): Promise<NoteMetadata[]> {
    return this.refresh(page);
  }

  async nextPage(): Promise<NoteMetadata[]> {
    const current = this.pagination?.current_page;
    const last = this.pagination?.last_page;
    if (!this.pagination || current === undefined || last === undefined || current >= last) return this.list();
    return this.page(current + 1);
  }

  async previousPage(): Promise<NoteMetadata[]> {
    const current = this.pagination?.current_page;
    if (!this.pagination || current === undefined || current <= 1) return this.list();
    return this.page(current - 1);
  }

  // ---- single notes ---------------------------------------------------------------------------

  setActiveNote(id: string | null): void {
    this.activeNoteId = id;
  }

  async openNote(id: string): Promise<FullNote> {
    this.activeNoteId = id;
    const cached = this.notes.find((note) => note.id === id) ?? this.recentNotes.find((note) => note.id === id) ?? null;
    try {
      const reply = await this.send(new NoteRequest(id));
      const raw = isRecord(reply?.data) ? { ...reply.data } : {};
      if ((raw.title === undefined || raw.title === null) && cached) raw.title = cached.title;
      return Note.fromApi(raw);
    } catch (error) {
      if (error instanceof RequestFailedError && error.status === 404) {
        this.removeNote(id);
        await this.save();
        // Only the service's own answer confirms the note is gone; a 404 page of something in
        // between (no JSON body) must not cost the user their comment markings.
        if (isRecord(error.body)) await this.removeMarkingsForNote(id, 'a note missing on the server');
      }
      throw error;
    }
  }

  private accept(reply: NoteReply): FullNote {
    const note = Note.fromApi(reply?.data);
    this.upsertNote(Note.toMetadata(note));
    this.activeNoteId = note.id;
    return note;
  }

  async createNote(body: NoteBody): Promise<FullNote> {
    return this.accept(await this.send(new CreateNoteRequest(body)));
  }

  async updateNote(id: string, body: NoteBody): Promise<FullNote> {
    return this.accept(await this.send(new UpdateNoteRequest(id, body)));
  }

  async deleteNote(id: string): Promise<true> {
    await this.send(new DeleteNoteRequest(id));
    this.removeNote(id);
    // The note is gone: so is any hold on it.
    if (this.locked.delete(id)) void this.inMain('release', id, this.windows.label).catch(() => undefined);
    await this.save();
    await this.removeMarkingsForNote(id, 'a deleted note');
    return true;
  }

  upsertNote(metadata: NoteMetadata): NoteMetadata {
    const at = this.notes.findIndex((note) => note.id === metadata.id);
    if (at === -1) this.notes = [...this.notes, metadata];
    else this.notes = this.notes.map((note, i) => (i === at ? metadata : note));
    const recentAt = this.recentNotes.findIndex((note) => note.id === metadata.id);
    if (recentAt === -1) this.recentNotes = [metadata, ...this.recentNotes].slice(0, RECENT_LIMIT);
    else this.recentNotes = this.recentNotes.map((note, i) => (i === recentAt ? metadata : note));
    return metadata;
  }

  removeNote(id: string): void {
    this.notes = this.notes.filter((note) => note.id !== id);
    this.recentNotes = this.recentNotes.filter((note) => note.id !== id);
    if (this.activeNoteId === id) this.activeNoteId = null;
  }

  async removeMarkingsForNote(id: string, reason: string): Promise<void> {
    try {
      await this.markings()?.removeByNoteId(id);
    } catch (error) {
      this.logger.error(`Failed to remove marking for ${reason}.`, error);
    }
  }

  /** Forgets the account's notes here; sends nothing and never fails. */
  async clearLocalAccountData(): Promise<boolean> {
    this.replaceState(emptyNotesState());
    this.activeNoteId = null;
    this.lastError = null;
    try {
      return await this.storage.remove(NOTES_KEY);
    } catch {
      return false;
    }
  }

  // ---- locks ----------------------------------------------------------------------------------

  /** Runs a method of the main window's note store: directly here, else through an answered call. */
  inMain(method: 'claim' | 'ownerOtherThan' | 'release', ...args: unknown[]): Promise<unknown> {
    if (this.windows.label === 'main') {
      const own = this[method] as (...a: unknown[]) => unknown;
      try {
        return Promise.resolve(own.apply(this, args));
      } catch (error) {
        return Promise.reject(error);
      }
    }
    return this.windows.invoke('main', 'notes', method, ...args);
  }

  /** Main window: the live owner other than the caller, else records the caller. One claim of a note at a time. */
  claim(id: string, label: string): Promise<string> {
    const before = this.claims.get(id) ?? Promise.resolve();
    const decided = before.then(async () => {
      const owner = this.owners.get(id);
      if (owner !== undefined && owner !== label && (await this.windows.isOpen(owner))) return owner;
      this.owners.set(id, label);
      return label;
    });
    const queued = decided.catch(() => undefined);
    this.claims.set(id, queued);
    void queued.then(() => {
      if (this.claims.get(id) === queued) this.claims.delete(id);
    });
    return decided;
  }

  /** Main window: the recorded owner when it is another window that still exists. */
  async ownerOtherThan(id: string, label: string): Promise<string | null> {
    await this.claims.get(id);
    const owner = this.owners.get(id);
    if (owner === undefined || owner === label) return null;
    return (await this.windows.isOpen(owner)) ? owner : null;
  }

  /** Main window: forgets the owner only when it is the given window. */
  release(id: string, label: string): void {
    if (this.owners.get(id) === label) this.owners.delete(id);
  }

  /** Claims the note and takes the service's lock; null when another live window owns it (brought forward). */
  async lockNote(id: string): Promise<NoteMetadata | null> {
    const label = this.windows.label;
    const owner = await this.inMain('claim', id, label);
    if (typeof owner === 'string' && owner !== label) {
      // Bringing the owner forward is a courtesy; the owner stands either way.
      await this.windows.ensureVisible(owner).catch(() => undefined);
      return null;
    }
    try {
      const reply = await this.send(new LockNoteRequest(id));
      this.locked.add(id);
      return this.upsertNote(Note.toMetadata(reply?.data));
    } catch (error) {
      await this.inMain('release', id, label).catch(() => undefined);
      throw error;
    }
  }

  /** Gives the service lock back; null (and no request) when this window does not hold it. */
  async unlockNote(id: string): Promise<NoteMetadata | null> {
    if (!this.locked.delete(id)) return null;
    void this.inMain('release', id, this.windows.label).catch(() => undefined);
    const reply = await this.send(new UnlockNoteRequest(id));
    return this.upsertNote(Note.toMetadata(reply?.data));
  }

  /** Forgets this window's hold without a service request: another window takes the lock next. */
  handOff(id: string): void {
    this.locked.delete(id);
    void this.inMain('release', id, this.windows.label).catch(() => undefined);
  }

  /** True when another live window owns the note; that window is brought to the front. */
  async focusOwner(id: string): Promise<boolean> {
    const owner = await this.inMain('ownerOtherThan', id, this.windows.label);
    if (typeof owner !== 'string' || owner === '') return false;
    await this.windows.ensureVisible(owner).catch(() => undefined);
    return true;
  }

  /** Gives back every lock this window holds, at once; failures are ignored. */
  async unlockAll(): Promise<void> {
    await Promise.allSettled([...this.locked].map((id) => this.unlockNote(id)));
  }
}

export function createNoteStore(deps: NoteStoreDeps): NoteStore {
  return proxy(new NoteStore(deps));
}
