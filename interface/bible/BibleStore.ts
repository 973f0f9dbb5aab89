// The window's Bible store (service "bible"): which translation is primary and which secondary,
// one model per language the window has shown, whether the panes page together, the recent
// chapters, and the sharing of the primary language with every window and of the language pair
// between the main window and the tray.
import { useCallback, useSyncExternalStore } from 'react';
import { ref } from 'valtio';
import { Bible, type StoredBible } from './Bible';
import type { BibleDeps, BibleStorage, LayoutChoice, Unlisten, WindowEvents } from './ports';

export interface BibleStoreState {
  primary: string;
  secondary: string | null;
  /** Both panes page together. */
  sync: boolean;
  /** One model per language used in this window, at most one per language. */
  bibles: Bible[];
}

export interface StoredBibles {
  primary: string;
  secondary: string | null;
  sync: boolean;
  bibles: StoredBible[];
}

export interface RecentChapter {
  book: number;
  chapter: number;
}

export interface BibleStoreDeps {
  storage: BibleStorage;
  /** This window's label. */
  windowLabel: string;
  isNativeDesktop?: boolean;
  events?: WindowEvents | null;
  layout?: LayoutChoice | null;
  /** Tells this window's own listeners that a shared key changed, as other windows' writes do. */
  notifyStorage?: (key: string) => void;
  /** What every model of this store is built with. */
  models?: BibleDeps;
}

type Listener = () => void;

const RECENT_LIMIT = 10;

function dispatchStorageEvent(key: string): void {
  if (typeof window === 'undefined' || typeof StorageEvent === 'undefined') return;
  window.dispatchEvent(new StorageEvent('storage', { key }));
}

function isLanguageCode(value: unknown): value is string {
  return typeof value === 'string' && value !== '';
}

/**
 * A plain class: the provider makes it observable and then calls `start()` on the observable
 * object, so every change report and event handler goes through the observable one. The state is
 * replaced whole on every change; views select from it through `useStore` and re-render when the
 * value they selected is replaced.
 */
export class BibleStore {
  static readonly key = 'BibleStore';
  static readonly PRIMARY_KEY = 'bible:primary';
  static readonly RECENT = 'bible:recent';
  static readonly SYNC_EVENT = 'bible:languages';
  static readonly SYNC_TO: Readonly<Record<string, string>> = Object.freeze({ main: 'tray', tray: 'main' });

  state: BibleStoreState;
  loaded = false;
  loading: Promise<BibleStoreState> | null = null;

  private readonly deps: Required<Omit<BibleStoreDeps, 'events' | 'layout'>> & {
    events: WindowEvents | null;
    layout: LayoutChoice | null;
  };
  // Shared by the plain object and its observable wrapper: the live state for the view hooks, the
  // subscribers, and the object through which change reports are routed.
  private readonly live: { current: BibleStoreState; listeners: Set<Listener>; store: BibleStore };

  constructor(deps: BibleStoreDeps) {
    this.deps = ref({
      storage: deps.storage,
      windowLabel: deps.windowLabel || 'main',
      isNativeDesktop: deps.isNativeDesktop ?? false,
      events: deps.events ?? null,
      layout: deps.layout ?? null,
      notifyStorage: deps.notifyStorage ?? dispatchStorageEvent,
      models: deps.models ?? {},
    });
    const initial = this.defaults();
    this.state = ref(initial);
    this.live = ref({ current: initial, listeners: new Set<Listener>(), store: this as BibleStore });
    this.attachState(initial);
  }

  // ---- keys ----

  static keyFor(windowId: string): string {
    return windowId === 'main' || windowId === 'tray' ? 'bibles' : `bibles:${windowId}`;
  }

  getKey(): string {
    return BibleStore.keyFor(this.deps.windowLabel);
  }

  // ---- life cycle ----

  /**
   * Routes change reports through this (observable) object, listens for the language pair sent
   * by the paired window, and starts the first hydration. Answers the function that stops
   * listening.
   */
  start(): Unlisten {
    this.live.store = this;
    this.attachState(this.state);
    let stopped = false;
    let unlisten: Unlisten | null = null;
    const { events, isNativeDesktop, windowLabel } = this.deps;
    if (isNativeDesktop && events) {
      void Promise.resolve(
        events.listen(BibleStore.SYNC_EVENT, (payload, source) => {
          // The pair is only ever sent by the paired window.
          if (source !== undefined && source !== BibleStore.SYNC_TO[windowLabel]) return;
          const pair = readLanguagePair(payload);
          if (pair) this.hydrateLanguages(pair.primary, pair.secondary);
        }),
      ).then(
        (stop) => {
          if (stopped) stop();
          else unlisten = stop;
        },
        () => {},
      );
    }
    void this.load();
    return () => {
      stopped = true;
      unlisten?.();
    };
  }

  load(): Promise<BibleStoreState> {
    if (!this.loading) this.loading = this.hydrate();
    return this.loading;
  }

  reload(): Promise<BibleStoreState> {
    this.loading = this.hydrate();
    return this.loading;
  }

  isLoaded(): boolean {
    return this.loaded;
  }

  /**
   * The window's own record, else the main window's (a new window starts where "main" is), else
   * the defaults; the primary language last chosen in any window wins over the record's. Nothing
   * is written.
   */
  private async hydrate(): Promise<BibleStoreState> {
    for (const model of this.state.bibles) model.useData(() => {});
    const { storage } = this.deps;
    const record =
      (await storage.get<unknown>(this.getKey(), null)) ?? (await storage.get<unknown>('bibles', null));
    const base = this.fromRecord(record);
    const chosen = await storage.get<unknown>(BibleStore.PRIMARY_KEY, null);
    const primary = isLanguageCode(chosen) ? chosen : base.primary;
    const next = this.withLanguages(base, primary, base.secondary);
    this.setState(next);
    this.loaded = true;
    return next;
  }

  private defaults(): BibleStoreState {
    return { primary: 'eng', secondary: null, sync: false, bibles: [this.createModel('eng')] };
  }

  private createModel(language: string): Bible {
    return new Bible(language, this.deps.models);
  }

  /** The state a persisted record describes; fields of other shapes fall back to the defaults. */
  private fromRecord(record: unknown): BibleStoreState {
    if (!record || typeof record !== 'object') return this.defaults();
    const r = record as Record<string, unknown>;
    let bibles: Bible[];
    if (Array.isArray(r.bibles)) {
      bibles = [];
      for (const stored of r.bibles) {
        if (!stored || typeof stored !== 'object') continue;
        const language = (stored as { language?: unknown }).language;
        if (!isLanguageCode(language) || bibles.some((m) => m.state.language === language)) continue;
        bibles.push(Bible.fromStorage(stored, this.deps.models));
      }
    } else {
      bibles = [this.createModel('eng')];
    }
    return {
      primary: isLanguageCode(r.primary) ? r.primary : 'eng',
      secondary: isLanguageCode(r.secondary) ? r.secondary : null,
      sync: typeof r.sync === 'boolean' ? r.sync : false,
      bibles,
    };
  }

  static toRecord(state: BibleStoreState): StoredBibles {
    return {
      primary: state.primary,
      secondary: state.secondary,
      sync: state.sync,
      bibles: state.bibles.map((m) => m.toStorage()),
    };
  }

  // ---- state container ----

  data(): BibleStoreState {
    return this.state;
  }

  subscribe(listener: Listener): () => void {
    const { listeners } = this.live;
    listeners.add(listener);
    return () => {
      listeners.delete(listener);
    };
  }

  /**
   * View hook: the selected value, re-rendering when it is replaced. The selector must answer the
   * same value for the same state (pick a model or a field; build no new object).
   */
  useStore<T>(selector: (state: BibleStoreState) => T): T {
    const live = this.live;
    const subscribe = useCallback(
      (listener: Listener) => {
        live.listeners.add(listener);
        return () => {
          live.listeners.delete(listener);
        };
      },
      [live],
    );
    const read = () => selector(live.current);
    return useSyncExternalStore(subscribe, read, read);
  }

  usePrimary(): Bible | null {
    return this.useStore((s) => s.bibles.find((m) => m.state.language === s.primary) ?? null);
  }

  useSecondary(): Bible | null {
    return this.useStore((s) =>
      s.secondary === null ? null : (s.bibles.find((m) => m.state.language === s.secondary) ?? null),
    );
  }

  private setState(next: BibleStoreState): void {
    this.state = ref(next);
    this.live.current = next;
    for (const listener of [...this.live.listeners]) listener();
  }

  /** Writes the persisted record; before the first hydration the defaults must not overwrite it. */
  async save(state: BibleStoreState = this.state): Promise<boolean> {
    if (!this.loaded) return true;
    return this.deps.storage.set(this.getKey(), BibleStore.toRecord(state));
  }

  update(fn: (state: BibleStoreState) => BibleStoreState): this {
    const next = fn(this.state);
    this.setState(next);
    void this.save(next);
    return this;
  }

  /** Every model of the state reports its changes to this store. */
  attachState(state: BibleStoreState): BibleStoreState {
    const live = this.live;
    for (const model of state.bibles) model.useData((m) => live.store.replaceModel(m));
    return state;
  }

  /**
   * Puts a new object for the model in the list, so views that selected it re-render; the copy
   * shares the model's state record, selection, caches and change report. A model that is no
   * longer in the list changes nothing.
   */
  replaceModel(model: Bible): this {
    const i = this.state.bibles.findIndex((m) => m.state.language === model.state.language);
    if (i < 0) return this;
    const copy = Object.assign(Object.create(Object.getPrototypeOf(model)) as Bible, model);
    const bibles = [...this.state.bibles];
    bibles[i] = copy;
    const next = { ...this.state, bibles };
    this.setState(next);
    void this.save(next);
    return this;
  }

  // ---- models ----

  get(language: string | null = null): Bible | null {
    if (language === null || language === undefined) return null;
    return this.state.bibles.find((m) => m.state.language === language) ?? null;
  }

  has(language: string): boolean {
    return this.get(language) !== null;
  }

  primary(): Bible | null {
    return this.get(this.state.primary);
  }

  secondary(): Bible | null {
    return this.get(this.state.secondary);
  }

  swapped(): boolean {
    return (this.deps.layout?.unifiedShowsSecondary() ?? false) && this.secondary() !== null;
  }

  /** The model a unified layout shows. */
  bible(): Bible | null {
    return this.swapped() ? this.secondary() : this.primary();
  }

  changeBible(language: string): this {
    return this.swapped() ? this.changeSecondary(language) : this.changePrimary(language);
  }

  /**
   * Sets both languages. A new primary is remembered for every window; the main window and the
   * tray also send each other the pair.
   */
  changeLanguage(primary: string, secondary: string | null = null): this {
    const changed = primary !== this.state.primary;
    this.update((state) => this.withLanguages(state, primary, secondary));
    if (changed) void this.deps.storage.set(BibleStore.PRIMARY_KEY, primary);
    const target = BibleStore.SYNC_TO[this.deps.windowLabel];
    if (this.deps.isNativeDesktop && this.deps.events && target) {
      void Promise.resolve(
        this.deps.events.emitTo(target, BibleStore.SYNC_EVENT, { primary, secondary }),
      ).catch(() => {});
    }
    return this;
  }

  changePrimary(language: string): this {
    return this.changeLanguage(language, this.state.secondary);
  }

  changeSecondary(language: string | null): this {
    return this.changeLanguage(this.state.primary, language);
  }

  /** A primary chosen in another window; neither saved nor sent on. */
  hydratePrimary(language: string | null | undefined): this {
    if (!isLanguageCode(language) || language === this.state.primary) return this;
    this.setState(this.withLanguages(this.state, language, this.state.secondary));
    return this;
  }

  /** The pair chosen in the paired window; neither saved nor sent back. */
  hydrateLanguages(primary: string, secondary: string | null = null): this {
    if (!isLanguageCode(primary)) return this;
    const s = isLanguageCode(secondary) ? secondary : null;
    if (primary === this.state.primary && s === this.state.secondary) return this;
    this.setState(this.withLanguages(this.state, primary, s));
    return this;
  }

  /**
   * The state with these languages. A model added for a language is moved, silently, to where the
   * current primary stands, and so is the new primary's; an existing secondary keeps its place.
   * Models are never dropped here.
   */
  withLanguages(state: BibleStoreState, primary: string, secondary: string | null = null): BibleStoreState {
    const bibles = [...state.bibles];
    const current = bibles.find((m) => m.state.language === state.primary) ?? null;
    const align = (model: Bible) => {
      if (current && model !== current) model.book(current.book(), true).chapter(current.chapter(), true);
    };
    let primaryModel = bibles.find((m) => m.state.language === primary);
    if (!primaryModel) {
      primaryModel = this.createModel(primary);
      bibles.push(primaryModel);
    }
    align(primaryModel);
    if (secondary !== null && secondary !== undefined && !bibles.some((m) => m.state.language === secondary)) {
      const secondaryModel = this.createModel(secondary);
      bibles.push(secondaryModel);
      align(secondaryModel);
    }
    return this.attachState({ ...state, primary, secondary: secondary ?? null, bibles });
  }

  /** Without a mode both panes move; "secondary" moves only the secondary, any other mode the primary. */
  changeLocation(book: number, chapter: number, mode: string | null = null): this {
    const primary = this.primary();
    const secondary = this.secondary();
    if (mode !== 'secondary') primary?.book(book).chapter(chapter);
    if ((mode === null || mode === 'secondary') && secondary && secondary !== primary) {
      secondary.book(book).chapter(chapter);
    }
    return this;
  }

  set(bibles: Bible[]): this {
    return this.update((state) => this.attachState({ ...state, bibles: [...bibles] }));
  }

  add(language: string): this {
    if (this.has(language)) return this;
    return this.update((state) => this.attachState({ ...state, bibles: [...state.bibles, this.createModel(language)] }));
  }

  /** Drops a language's model; the models of the languages on show stay. */
  remove(language: string): this {
    if (language === this.state.primary || language === this.state.secondary) return this;
    const model = this.get(language);
    if (!model) return this;
    model.useData(() => {});
    return this.update((state) => ({ ...state, bibles: state.bibles.filter((m) => m !== model) }));
  }

  sync(flag: boolean): this {
    return this.update((state) => ({ ...state, sync: !!flag }));
  }

  get isSyncing(): boolean {
    return this.state.sync;
  }

  hasDistinctSecondary(): boolean {
    const secondary = this.secondary();
    return secondary !== null && secondary.state.language !== this.state.primary;
  }

  /** Ids of the primary's books, in its order, that the secondary's loaded list has too. */
  sharedBookIds(): number[] {
    const primary = this.primary();
    const secondary = this.secondary();
    if (!primary || !secondary) return [];
    const theirs = new Set(secondary.bookIds());
    return primary.bookIds().filter((id) => theirs.has(id));
  }

  // ---- other windows ----

  copyTo(label: string): Promise<boolean> {
    return this.deps.storage.set(BibleStore.keyFor(label), BibleStore.toRecord(this.state));
  }

  async secondaryOf(label: string): Promise<string | null> {
    if (BibleStore.keyFor(label) === this.getKey()) return this.state.secondary;
    const record = await this.deps.storage.get<unknown>(BibleStore.keyFor(label), null);
    const secondary = record && typeof record === 'object' ? (record as { secondary?: unknown }).secondary : null;
    return isLanguageCode(secondary) ? secondary : null;
  }

  // ---- recent chapters ----

  async recent(): Promise<RecentChapter[]> {
    const stored = await this.deps.storage.get<unknown>(BibleStore.RECENT, []);
    if (!Array.isArray(stored)) return [];
    return stored.filter(
      (e): e is RecentChapter =>
        !!e && typeof e === 'object' && Number.isInteger((e as RecentChapter).book) && Number.isInteger((e as RecentChapter).chapter),
    );
  }

  /** Puts a chapter first in the recent list (no duplicates, at most ten) and tells this window too. */
  async remember(book: number, chapter: number): Promise<RecentChapter[]> {
    const list = (await this.recent()).filter((e) => e.book !== book || e.chapter !== chapter);
    const next = [{ book, chapter }, ...list].slice(0, RECENT_LIMIT);
    await this.deps.storage.set(BibleStore.RECENT, next);
    this.deps.notifyStorage(BibleStore.RECENT);
    return next;
  }
}

function readLanguagePair(payload: unknown): { primary: string; secondary: string | null } | null {
  if (!payload || typeof payload !== 'object') return null;
  const { primary, secondary } = payload as { primary?: unknown; secondary?: unknown };
  if (!isLanguageCode(primary)) return null;
  return { primary, secondary: isLanguageCode(secondary) ? secondary : null };
}
