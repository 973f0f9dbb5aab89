/**
 * The user's choices: theme, text, Bible layout, focus or study mode, highlighter, API mode, plan
 * pop-ups and audio voice. One observable store per window over the shared web storage:
 *
 * - "preferences" holds the global record as {state, version: 0}; every window reads and writes it.
 * - "preferences:<label>" holds the four layout choices of one window (its `LocalPreferences`), so
 *   two Bible windows can show different layouts.
 *
 * Every change is written at once, applied to the page's root element (`data-theme`,
 * `data-font-size`, `data-font-style`) and, inside the host, broadcast on "preferences:sync"; a
 * receiving window takes the global part and keeps its own layout.
 *
 * Invariant: nothing is written before `load` has read the stored record. Changes made earlier are
 * kept as pending values and laid over the stored record once it has been read, so a setter that
 * runs during start-up cannot replace the user's stored choices with the defaults.
 */
import { ref } from 'valtio/vanilla';
import { emit, invoke } from '../framework/bridge';
import { isNative } from '../framework/runtime';
import type { StorageRepository } from '../framework/storage';
import type { PlatformService } from '../framework/platform';
import { AppWindow } from './AppWindow';
import { applyTheme, PREFERENCES_KEY, systemPrefersDark, type Theme } from './pageTheme';

export type { Theme } from './pageTheme';
export type FontStyle = 'classic' | 'modern';
export type FontSize = 'small' | 'normal' | 'large' | 'xl' | '2xl';
export type LayoutColumn = 'single' | 'multiple' | 'interleaved';
export type LayoutMode = 'unified' | 'stacked' | 'split';
export type UnifiedBible = 'primary' | 'secondary';
export type ApiMode = 'live' | 'preview' | 'local';

export interface PreferencesState {
  theme: Theme;
  text: { type: FontStyle; size: FontSize; paragraph: boolean; spacing: string };
  layout: { margin: string; column: LayoutColumn; mode: LayoutMode; unified: UnifiedBible };
  focus: boolean;
  highlights: { color: string; active: boolean; expanded: boolean };
  api: { mode: ApiMode };
  schedules: { alwaysShowPopup: boolean };
  audio: { voice: string };
}

/** One window's own layout choices. */
export interface LocalPreferences {
  mode: LayoutMode;
  column: LayoutColumn;
  paragraph: boolean;
  unified: UnifiedBible;
}

/**
 * A Bible window's layout as the preferences sheet shows and changes it: the window's own, or, in
 * the tray popover, the working window's.
 */
export interface WindowLayout {
  readonly local: LocalPreferences;
  /** The window's second translation, or null. */
  readonly secondary: string | null;
  setLayoutMode(mode: LayoutMode): unknown;
  setLayoutColumn(column: LayoutColumn): unknown;
  toggleParagraph(): unknown;
}

/** The record groups whose members are copied one by one when a record is applied. */
const GROUPS = ['text', 'layout', 'highlights', 'api', 'schedules', 'audio'] as const;
type Group = (typeof GROUPS)[number];

export function defaultPreferences(): PreferencesState {
  return {
    theme: 'auto',
    text: { type: 'classic', size: 'normal', paragraph: false, spacing: '' },
    layout: { margin: '', column: 'single', mode: 'unified', unified: 'primary' },
    focus: false,
    highlights: { color: 'blue', active: false, expanded: false },
    api: { mode: 'live' },
    schedules: { alwaysShowPopup: false },
    audio: { voice: 'narrator_one' },
  };
}

function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function copyState(state: PreferencesState): PreferencesState {
  return {
    theme: state.theme,
    text: { ...state.text },
    layout: { ...state.layout },
    focus: state.focus,
    highlights: { ...state.highlights },
    api: { ...state.api },
    schedules: { ...state.schedules },
    audio: { ...state.audio },
  };
}

/** "local" is a mode of local builds only; elsewhere it means "live". */
function normaliseApiMode(mode: ApiMode, localBuild: boolean): ApiMode {
  return mode === 'local' && !localBuild ? 'live' : mode;
}

/**
 * The record that results from laying `record` over `current`: theme and focus are taken when
 * present, the members of each group are copied over the current ones (members the record lacks
 * keep their values), and two older shapes are normalised: a layout mode "interleaved" becomes
 * mode "unified" with column "interleaved", and the API mode "local" becomes "live" outside a
 * local build. Anything that is not a record leaves `current` as it is.
 */
export function applyRecord(current: PreferencesState, record: unknown, localBuild: boolean): PreferencesState {
  const next = copyState(current);
  if (!isPlainObject(record)) return next;
  if (record.theme !== undefined) next.theme = record.theme as Theme;
  if (record.focus !== undefined) next.focus = record.focus as boolean;
  for (const group of GROUPS) {
    const given = record[group];
    if (isPlainObject(given)) Object.assign(next[group] as object, given);
  }
  if ((next.layout.mode as string) === 'interleaved') {
    next.layout.mode = 'unified';
    next.layout.column = 'interleaved';
  }
  next.api.mode = normaliseApiMode(next.api.mode, localBuild);
  return next;
}

/** A copy of the record with its four layout choices taken from a window's part. */
export function withLocal(record: PreferencesState, part: Partial<LocalPreferences> | null | undefined): PreferencesState {
  const next = copyState(record);
  if (!isPlainObject(part)) return next;
  if (part.mode !== undefined) next.layout.mode = part.mode;
  if (part.column !== undefined) next.layout.column = part.column;
  if (part.paragraph !== undefined) next.text.paragraph = part.paragraph;
  next.layout.unified = part.unified ?? 'primary';
  return next;
}

/** The leaves of a record by dotted path ("theme", "text.size", ...). */
function leaves(state: PreferencesState): Map<string, unknown> {
  const out = new Map<string, unknown>([
    ['theme', state.theme],
    ['focus', state.focus],
  ]);
  for (const group of GROUPS) {
    for (const [key, value] of Object.entries(state[group])) out.set(`${group}.${key}`, value);
  }
  return out;
}

/** A partial record holding the given leaves, in the shape `applyRecord` takes. */
function recordOf(values: Map<string, unknown>): Record<string, unknown> {
  const record: Record<string, Record<string, unknown> | unknown> = {};
  for (const [path, value] of values) {
    const [head, tail] = path.split('.');
    if (tail === undefined) record[head] = value;
    else ((record[head] ??= {}) as Record<string, unknown>)[tail] = value;
  }
  return record;
}

/** The global record in web storage, in the persisted-store format {state, version}. */
export class PersistedRecord {
  static readonly VERSION = 0;

  constructor(
    readonly storage: StorageRepository,
    readonly key: string,
  ) {}

  /** The stored record, or nothing when none is stored or the value has another shape. */
  async reread(): Promise<Record<string, unknown> | null> {
    const stored = await this.storage.get<unknown>(this.key);
    if (!isPlainObject(stored) || !isPlainObject(stored.state)) return null;
    return stored.state;
  }

  write(state: PreferencesState): Promise<boolean> {
    return this.storage.put(this.key, { state, version: PersistedRecord.VERSION });
  }
}

export interface PreferencesOptions {
  /** This window's label; the current window's by default. */
  label?: string;
  /** Whether the page runs inside the host; fixed at load by default. */
  native?: boolean;
  /** Looks a service up by name, or answers nothing when the window has none. */
  services?: (name: string) => unknown;
}

function root(): HTMLElement | null {
  return typeof document === 'undefined' ? null : document.documentElement;
}

export class Preferences {
  static readonly key = 'Preferences';
  static readonly fontSizes: readonly FontSize[] = ['small', 'normal', 'large', 'xl', '2xl'];
  static readonly themes: readonly Theme[] = ['light', 'dark', 'auto'];
  static readonly apiModes: readonly ApiMode[] = ['live', 'preview', 'local'];
  static readonly SYNC_EVENT = 'preferences:sync';
  static readonly FONT_SIZE_LABELS: Readonly<Record<FontSize, string>> = {
    small: 'Small',
    normal: 'Normal',
    large: 'Large',
    xl: 'Extra Large',
    '2xl': 'Max',
  };

  static keyFor(label: string): string {
    return `preferences:${label}`;
  }

  readonly key = PREFERENCES_KEY;
  driver: StorageRepository;
  platform: PlatformService;
  label: string;
  native: boolean;

  currentTheme: Theme;
  text!: PreferencesState['text'];
  layout!: PreferencesState['layout'];
  focus!: boolean;
  highlights!: PreferencesState['highlights'];
  api!: PreferencesState['api'];
  schedules!: PreferencesState['schedules'];
  audio!: PreferencesState['audio'];

  loaded = false;
  store: PersistedRecord;
  /** Stops following the system's colour scheme; set while the theme is "auto". */
  unfollowScheme: (() => void) | null = null;
  readyPromise: Promise<PreferencesState>;
  resolveReady: (state: PreferencesState) => void = () => {};
  /** The record as last read or received, against which changes before `load` are measured. */
  baseline: PreferencesState;
  /** Changes made before `load`, by dotted path, laid over the stored record once it is read. */
  pending: Map<string, unknown>;
  services: (name: string) => unknown;

  constructor(driver: StorageRepository, platform: PlatformService, options: PreferencesOptions = {}) {
    // Class instances and functions are never watched: only the record's parts are.
    this.driver = ref(driver);
    this.platform = ref(platform);
    this.label = options.label ?? AppWindow.id;
    this.native = options.native ?? isNative;
    this.services = options.services ?? (() => undefined);
    this.store = ref(new PersistedRecord(driver, this.key));
    this.pending = ref(new Map());
    let resolve: (state: PreferencesState) => void = () => {};
    this.readyPromise = ref(new Promise<PreferencesState>((done) => (resolve = done)));
    this.resolveReady = resolve;

    const defaults = defaultPreferences();
    this.currentTheme = defaults.theme;
    this.assign(defaults);
    this.baseline = ref(copyState(defaults));
    this.sync(defaults);
  }

  // ---------------------------------------------------------------- life cycle and sync

  get localBuild(): boolean {
    return this.platform.isLocal();
  }

  /** Reads the stored record and this window's part (or the main window's) and applies both. */
  async load(): Promise<PreferencesState> {
    const stored = await this.store.reread();
    const part =
      (await this.driver.get<LocalPreferences>(Preferences.keyFor(this.label))) ??
      (await this.driver.get<LocalPreferences>(Preferences.keyFor('main')));
    const base = applyRecord(this.state, stored, this.localBuild);
    this.apply(part ? withLocal(base, part) : base);
    const queued = this.pending.size > 0;
    if (queued) {
      // Changes made while loading win over the stored values of the same fields only.
      this.apply(applyRecord(this.state, recordOf(this.pending), this.localBuild));
      this.pending.clear();
    }
    this.sync(this.state);
    this.loaded = true;
    this.resolveReady(this.state);
    if (queued) await this.persist();
    return this.state;
  }

  isLoaded(): boolean {
    return this.loaded;
  }

  /** The state once `load` has finished. */
  ready(): Promise<PreferencesState> {
    return this.loaded ? Promise.resolve(this.state) : this.readyPromise;
  }

  get state(): PreferencesState {
    return copyState({
      theme: this.currentTheme,
      text: this.text,
      layout: this.layout,
      focus: this.focus,
      highlights: this.highlights,
      api: this.api,
      schedules: this.schedules,
      audio: this.audio,
    });
  }

  get local(): LocalPreferences {
    return {
      mode: this.layout.mode,
      column: this.layout.column,
      paragraph: this.text.paragraph,
      unified: this.layout.unified,
    };
  }

  /** A window's layout choices: this window's own, or the stored ones of another (else ours). */
  async localOf(label: string): Promise<LocalPreferences> {
    if (label === this.label) return this.local;
    return (await this.driver.get<LocalPreferences>(Preferences.keyFor(label))) ?? this.local;
  }

  withLocal(record: PreferencesState, part: Partial<LocalPreferences> | null | undefined): PreferencesState {
    return withLocal(record, part);
  }

  /** Writes the record and this window's part, applies it to the page and tells the other windows. */
  async persist(): Promise<void> {
    const state = this.state;
    this.sync(state);
    if (!this.loaded) {
      this.remember(state);
      return;
    }
    const writes: Promise<unknown>[] = [this.store.write(state), this.driver.put(Preferences.keyFor(this.label), this.local)];
    if (this.native) writes.push(emit(Preferences.SYNC_EVENT, state).catch(() => {}));
    await Promise.all(writes);
  }

  /** Takes another window's record, keeping this window's own layout. Does not broadcast. */
  async hydrate(record: unknown): Promise<void> {
    this.apply(withLocal(applyRecord(this.state, record, this.localBuild), this.local));
    this.baseline = ref(this.state);
    if (this.pending.size > 0) this.apply(applyRecord(this.state, recordOf(this.pending), this.localBuild));
    this.sync(this.state);
    // Before loading, the sender has stored the record already, and this window's own part is
    // not known yet: writing now could only put wrong layout fields into the shared record.
    if (this.loaded) await this.store.write(this.state);
  }

  save(record: unknown = this.state): unknown {
    this.apply(applyRecord(this.state, record, this.localBuild));
    void this.persist();
    return record;
  }

  /** Applies a record to the page's root element and the host's application theme. */
  sync(record: PreferencesState): void {
    const element = root();
    if (element) {
      element.dataset.fontSize = record.text.size;
      element.dataset.fontStyle = record.text.type;
    }
    if (this.native) {
      void invoke('plugin:app|set_app_theme', { theme: record.theme === 'auto' ? null : record.theme }).catch(() => {});
    }
    this.unfollowScheme?.();
    this.unfollowScheme = element ? applyTheme(element, record.theme) : null;
  }

  /** Stops following the system's colour scheme (the window's application is stopping). */
  stop(): void {
    this.unfollowScheme?.();
    this.unfollowScheme = null;
  }

  private assign(state: PreferencesState): void {
    this.currentTheme = state.theme;
    this.text = state.text;
    this.layout = state.layout;
    this.focus = state.focus;
    this.highlights = state.highlights;
    this.api = state.api;
    this.schedules = state.schedules;
    this.audio = state.audio;
  }

  private apply(state: PreferencesState): void {
    this.assign(copyState(state));
  }

  /** Keeps the fields that differ from the last read record until the stored one is known. */
  private remember(state: PreferencesState): void {
    const before = leaves(this.baseline);
    for (const [path, value] of leaves(state)) {
      if (before.get(path) === value) this.pending.delete(path);
      else this.pending.set(path, value);
    }
  }

  private change(mutate: () => void): this {
    mutate();
    void this.persist();
    return this;
  }

  // ---------------------------------------------------------------- choices

  changeTheme(theme: Theme): this {
    if (this.currentTheme === theme) return this;
    return this.change(() => (this.currentTheme = theme));
  }

  get theme(): Theme {
    return this.currentTheme;
  }

  get themeOptions(): readonly Theme[] {
    return Preferences.themes;
  }

  textStyle(style: FontStyle): this {
    return this.change(() => (this.text.type = style));
  }

  get fontStyle(): FontStyle {
    return this.text.type;
  }

  textSize(size: FontSize): this {
    return this.change(() => (this.text.size = size));
  }

  get fontSize(): string {
    return Preferences.FONT_SIZE_LABELS[this.text.size] ?? this.text.size;
  }

  /** The next size; after the largest it wraps to the smallest. */
  increaseText(): this {
    const sizes = Preferences.fontSizes;
    const next = sizes[(sizes.indexOf(this.text.size) + 1) % sizes.length];
    return this.textSize(next);
  }

  /** The previous size; stops at the smallest. */
  decreaseText(): this {
    const sizes = Preferences.fontSizes;
    return this.textSize(sizes[Math.max(0, sizes.indexOf(this.text.size) - 1)]);
  }

  margin(text: string): this {
    return this.change(() => (this.layout.margin = text));
  }

  spacing(text: string): this {
    return this.change(() => (this.text.spacing = text));
  }

  paragraph(flag: boolean): this {
    return this.change(() => (this.text.paragraph = flag));
  }

  get isParagraphMode(): boolean {
    return this.text.paragraph;
  }

  /** Paragraph layout and interleaved columns exclude each other. */
  toggleParagraph(): this {
    return this.change(() => {
      if (this.text.paragraph) {
        this.text.paragraph = false;
        return;
      }
      if (this.layout.column === 'interleaved') this.layout.column = 'single';
      this.text.paragraph = true;
    });
  }

  /** Interleaved columns turn paragraph layout off: the two exclude each other. */
  setLayoutColumn(column: LayoutColumn): this {
    return this.change(() => {
      if (column === 'interleaved') this.text.paragraph = false;
      this.layout.column = column;
    });
  }

  get layoutColumn(): LayoutColumn {
    return this.layout.column;
  }

  get isInterleaved(): boolean {
    return this.layout.column === 'interleaved';
  }

  toggleInterleave(): this {
    return this.change(() => {
      if (this.layout.column === 'interleaved') {
        this.layout.column = 'single';
        return;
      }
      this.text.paragraph = false;
      this.layout.column = 'interleaved';
    });
  }

  setLayoutMode(mode: LayoutMode): this {
    return this.change(() => (this.layout.mode = mode));
  }

  get layoutMode(): LayoutMode {
    return this.layout.mode;
  }

  get isSplitMode(): boolean {
    return this.layout.mode === 'split';
  }

  get isStackedMode(): boolean {
    return this.layout.mode === 'stacked';
  }

  get isUnifiedMode(): boolean {
    return this.layout.mode === 'unified';
  }

  setUnifiedBible(which: UnifiedBible): this {
    return this.change(() => (this.layout.unified = which));
  }

  get unifiedBible(): UnifiedBible {
    return this.layout.unified;
  }

  setFocus(flag: boolean): this {
    return this.change(() => (this.focus = flag));
  }

  get isFocusMode(): boolean {
    return this.focus;
  }

  get isStudyMode(): boolean {
    return !this.focus;
  }

  setDefaultHighlightColor(color: string): this {
    return this.change(() => (this.highlights.color = color));
  }

  get defaultHighlightColor(): string {
    return this.highlights.color;
  }

  setAlwaysShowSchedulePopups(flag: boolean): this {
    return this.change(() => (this.schedules.alwaysShowPopup = flag));
  }

  get alwaysShowSchedulePopups(): boolean {
    return this.schedules.alwaysShowPopup;
  }

  /** Changes the remote API's mode, then reloads the account's data for it in the background. */
  setApiMode(mode: ApiMode): this {
    this.change(() => (this.api.mode = normaliseApiMode(mode, this.localBuild)));
    // Only the preferences sheet changes the mode: what follows loads with the first change.
    void import('./accountData').then(({ reloadAccountData }) => reloadAccountData(this.services)).catch(() => {});
    return this;
  }

  get apiMode(): ApiMode {
    return this.api.mode;
  }

  get isPreview(): boolean {
    return this.api.mode === 'preview';
  }

  get isLive(): boolean {
    return this.api.mode === 'live';
  }

  get isLocalApi(): boolean {
    return this.api.mode === 'local';
  }

  get apiModeOptions(): readonly ApiMode[] {
    return this.localBuild ? Preferences.apiModes : ['live', 'preview'];
  }

  /** The voice id: lower case, spaces as "_". */
  get voice(): string {
    return String(this.audio.voice ?? '')
      .toLowerCase()
      .replace(/ /g, '_');
  }

  set voice(voice: string) {
    this.change(() => (this.audio.voice = voice));
  }

  get isLightTheme(): boolean {
    return this.currentTheme === 'light' || root()?.dataset.theme === 'light';
  }

  get isDarkTheme(): boolean {
    return !this.isLightTheme;
  }

  /** The theme, with "auto" resolved by the system's colour scheme ("auto" without a window). */
  getInitialTheme(): Theme {
    if (this.currentTheme !== 'auto') return this.currentTheme;
    if (typeof window === 'undefined') return 'auto';
    return systemPrefersDark() ? 'dark' : 'light';
  }
}
