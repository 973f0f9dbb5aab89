/**
 * The application menu bar, built by the main window and acting on the working window. It is
 * brought up to date incrementally: a state signature over the stores it shows decides when an
 * update is due, and each update is one full synchronisation, run after the previous one.
 */
import { proxy, subscribe } from 'valtio/vanilla';
import type { Container } from '../../framework/container';
import type { ConfigRepository } from '../../framework/config';
import type { StorageRepository } from '../../framework/storage';
import { BibleStore } from '../../bible/BibleStore';
import type { LanguageStore } from '../../bible/languages';
import { Preferences, type LocalPreferences } from '../../windows/Preferences';
import { HostWindow, hostBridge, type Bridge } from '../host';
import { kindOf } from '../../windows/AppWindow';
import { currentPlatform } from '../../sharing/platform';
import { toast } from '../../shell/toasts';
import { headline } from '../../framework/words';
import { languageLabel } from '../../shell/views/language';
import { DESTROYED, WindowManager } from '../WindowManager';
import { heading, SEPARATOR, type CheckEntry, type MenuEntry, type NormalEntry, type SubmenuEntry } from './entries';
import { MenuSync, type MenuOp } from './MenuSync';
import { audioState, bookNames, bookLabel, MenuItems, service } from './items';
import { TrayOpen } from '../tray/messages';

/** How long window titles rest before the window lists follow them. */
const RENAME_REST_MS = 500;

/** Whether an update of the program is available (set by the update check). */
export const updates = proxy({ available: false });

/** The native menu: operations go to the host in one call per update. */
export interface NativeMenuPort {
  apply(ops: MenuOp[]): Promise<unknown>;
  onPick(handler: (id: string) => void): Promise<() => void>;
}

export function hostMenuPort(bridge: Bridge = hostBridge): NativeMenuPort {
  return {
    apply: (ops) => bridge.invoke('plugin:menu|apply', { ops }),
    onPick: (handler) =>
      bridge.listen<{ menu?: unknown; id?: unknown }>('menu://picked', (event) => {
        if (event.source === null && event.payload?.menu === 'app' && typeof event.payload.id === 'string') handler(event.payload.id);
      }),
  };
}

interface Subscribable {
  subscribe?: (listener: () => void) => () => void;
}

/** The menu's window-dependent facts about the working window. */
interface Working {
  label: string;
  kind: string;
  visible: boolean;
  local: LocalPreferences;
  secondary: string | null;
}

export class AppMenu {
  signature = '';
  menu: MenuSync | null = null;
  pending: Promise<unknown> = Promise.resolve();
  /** Plan lists by type and language, for the page's life. */
  plans = new Map<string, Promise<{ permalink: string; title: string }[]>>();
  readonly items: MenuItems;
  /** The menu bar sits in the windows everywhere but on macOS, where the application menu leads. */
  readonly inWindow: boolean;
  readonly platform: string;
  private stops: (() => void)[] = [];
  private destroyed = false;

  constructor(
    readonly container: Container,
    readonly windows: WindowManager,
    readonly port: NativeMenuPort = hostMenuPort(),
    readonly bridge: Bridge = hostBridge,
    platform: string = currentPlatform,
  ) {
    this.items = new MenuItems(container, windows);
    this.inWindow = platform !== 'macos';
    this.platform = platform;
  }

  // ---- services ----

  private get preferences(): Preferences {
    return this.container.make<Preferences>('preferences');
  }
  private get bible(): BibleStore | null {
    return service<BibleStore>(this.container, 'bible');
  }

  // ---- lifecycle ----

  async boot(): Promise<void> {
    this.pending = this.attach().catch(this.failed('Could not build the app menu.'));
    this.signature = this.hash();
    const keys = () => [BibleStore.keyFor(this.windows.last), Preferences.keyFor(this.windows.last), 'library:recent', BibleStore.RECENT];
    if (typeof window !== 'undefined') {
      const onStorage = (event: StorageEvent) => {
        if (event.key !== null && keys().includes(event.key)) void this.update();
      };
      window.addEventListener('storage', onStorage);
      this.stops.push(() => window.removeEventListener('storage', onStorage));
    }
    for (const name of ['bible', 'schedules', 'search', 'markings', 'notes', 'audio', 'preferences', 'share']) {
      const watched = service<object & Subscribable>(this.container, name);
      if (watched) this.stops.push(this.watch(watched, () => this.refresh()));
      // A store whose code loads after the start is followed, and shown, once it is there.
      else if (this.container.loadsLater(name)) void this.container.ready<object & Subscribable>(name).then((late) => this.followLate(late), () => {});
    }
    this.stops.push(subscribe(updates, () => this.refresh()));
    this.checkOnce();
    this.stops.push(await this.port.onPick((id) => void this.pick(id)));
    // The window lists follow windows opening, closing and being renamed. A reader's title changes
    // with every page turn: renames are followed once they rest, not inside the turn.
    for (const event of [DESTROYED, WindowManager.READY]) this.stops.push(await this.bridge.listen(event, () => void this.update()));
    let renamed: ReturnType<typeof setTimeout> | undefined;
    const rename = () => {
      clearTimeout(renamed);
      renamed = setTimeout(() => void this.update(), RENAME_REST_MS);
    };
    this.stops.push(await this.bridge.listen('host://title-changed', rename), () => clearTimeout(renamed));
  }

  private followLate(late: object & Subscribable): void {
    if (this.destroyed) return;
    this.stops.push(this.watch(late, () => this.refresh()));
    this.refresh();
  }

  private watch(target: object & Subscribable, listener: () => void): () => void {
    if (typeof target.subscribe === 'function') return target.subscribe(listener);
    try {
      return subscribe(target, listener);
    } catch {
      return () => {};
    }
  }

  async pick(id: string): Promise<void> {
    const action = this.menu?.actions.get(id);
    if (!action) return;
    try {
      await action();
    } catch (error) {
      console.error(error);
    }
  }

  follow(): Promise<unknown> {
    return this.update();
  }

  refresh(): void {
    const hash = this.hash();
    if (hash === this.signature) return;
    this.signature = hash;
    void this.update();
  }

  async attach(): Promise<void> {
    this.menu = new MenuSync(() => this.update());
    await this.port.apply([{ op: 'clear' } as unknown as MenuOp, ...this.menu.run(await this.entries())]);
    if (this.inWindow) await this.bridge.invoke('paint_chrome').catch(() => null);
  }

  update(): Promise<unknown> {
    this.pending = this.pending
      .then(async () => {
        if (!this.menu) return;
        const ops = this.menu.run(await this.entries());
        if (ops.length > 0) await this.port.apply(ops);
        const applet = this.container.bound('tray') ? await (this.container.make('tray') as Promise<{ refresh?: () => unknown } | null>) : null;
        await applet?.refresh?.();
      })
      .catch(this.failed('Could not update the app menu.'));
    return this.pending;
  }

  destroy(): void {
    this.destroyed = true;
    for (const stop of this.stops.splice(0)) stop();
  }

  /** Logs a failure of the menu's work, unless the page went meanwhile and took its services along. */
  private failed(sentence: string): (error: unknown) => void {
    return (error) => {
      if (!this.destroyed) console.error(sentence, error);
    };
  }

  // ---- the signature ----

  hash(): string {
    const bible = this.bible;
    const schedules = service<{ schedules?: { type: string; permalink: string; active?: boolean }[] }>(this.container, 'schedules');
    const markings = service<{ state?: Record<string, { type: string; vx: string; evented_at?: unknown }[]> }>(this.container, 'markings');
    const notes = this.items.recentNotes().map((note) => note.id + ':' + note.text);
    const audio = audioState(this.container);
    const p = this.preferences;
    const local = p.local;
    const share = service<{ canShare?: () => boolean }>(this.container, 'share');
    const marks = Object.values(markings?.state ?? {})
      .flat()
      .filter((m) => m && (m.type === 'highlight' || m.type === 'bookmark'))
      .map((m) => `${m.type}:${m.vx}:${new Date(m.evented_at as string).getTime()}`)
      .sort()
      .join(',');
    return [
      bible?.state.primary ?? '',
      bible?.state.secondary ?? '',
      (schedules?.schedules ?? [])
        .map((s) => `${s.type}:${s.permalink}:${Boolean(s.active)}`)
        .sort()
        .join(','),
      this.items.searchHistory().map((item) => item.text).join(','),
      marks,
      notes.join(','),
      `${audio.source == null ? '' : JSON.stringify(audio.source)}:${audio.playing}`,
      [p.theme, p.fontStyle, p.state.text.size, p.state.focus, local.mode, local.unified, local.column, local.paragraph].join(':'),
      String(Boolean(share?.canShare?.())),
      String(updates.available),
    ].join('|');
  }

  // ---- the entries ----

  private async working(): Promise<Working> {
    const label = await this.windows.focused();
    const [visible, local, secondary] = await Promise.all([
      new HostWindow(label, this.bridge).isVisible().catch(() => true),
      this.preferences.localOf(label).catch(() => this.preferences.local),
      label === this.windows.label ? Promise.resolve(this.bible?.state.secondary ?? null) : (this.bible?.secondaryOf(label).catch(() => null) ?? Promise.resolve(null)),
    ]);
    return { label, kind: kindOf(label), visible, local, secondary };
  }

  private run(service: string, method: string, ...args: unknown[]) {
    return () => this.windows.run(service, method, ...args);
  }

  async entries(): Promise<MenuEntry[]> {
    const w = await this.working();
    const [file, bible, notebook, library, windowMenu] = await Promise.all([
      this.file(),
      this.bibleMenu(w),
      this.notebook(),
      this.library(),
      this.windowMenu(w),
    ]);
    const menus: MenuEntry[] = [file, this.edit(), bible, notebook, library, this.view(w), windowMenu, this.help()];
    return this.inWindow ? menus : [this.appMenu(), ...menus];
  }

  private about(): MenuEntry {
    const config = service<ConfigRepository>(this.container, 'config');
    const value = (key: string, fallback = '') => String(config?.get(key, fallback) ?? fallback);
    return {
      item: 'About',
      text: 'About Scrollwick',
      about: { name: 'Scrollwick', website: value('links.web'), websiteLabel: 'Scrollwick', copyright: value('about.legal'), credits: value('about.credits') },
    };
  }

  private preferencesItem(): NormalEntry {
    return { id: 'preferences', text: 'Preferences', accelerator: 'CmdOrCtrl+,', action: () => new TrayOpen('preferences').emit() };
  }

  /**
   * With an update known and a store page for this platform, the page; otherwise both checks, as
   * a manual check. This platform's page only: another platform's release would not install here.
   */
  private checkForUpdatesItem(): NormalEntry {
    return {
      id: 'check_for_updates',
      text: updates.available ? 'Update Available' : 'Check For Updates',
      action: async () => {
        const page = `links.store.${this.platform}`;
        if (updates.available && this.configured(page)) return this.openConfigured(page);
        const { checkForUpdates } = await import('../../notifications/checks');
        await checkForUpdates(this.container);
      },
    };
  }

  /** The application update check, once when the menu is first built; its answer sets the flag. */
  private checkOnce(): void {
    void import('../../notifications/checks')
      .then(({ appUpdateCheck }) => appUpdateCheck(this.container))
      .then(
        (offered) => {
          if (offered) updates.available = true;
        },
        () => {},
      );
  }

  private newNote(id: string): NormalEntry {
    return { id, text: 'New Note', accelerator: 'CmdOrCtrl+N', action: () => this.windows.panel('sheet-note', { variant: 'editor', props: { create: true, edit: true } }) };
  }

  private newBible(id: string): NormalEntry {
    return { id, text: 'New Bible', accelerator: 'CmdOrCtrl+Shift+N', action: () => this.windows.open('bible', 'bible', {}, 'new') };
  }

  appMenu(): SubmenuEntry {
    return {
      id: 'app',
      text: 'Scrollwick',
      items: [
        this.about(),
        SEPARATOR,
        this.preferencesItem(),
        SEPARATOR,
        this.checkForUpdatesItem(),
        SEPARATOR,
        { item: 'Services' },
        SEPARATOR,
        { item: 'Hide' },
        { item: 'HideOthers' },
        { item: 'ShowAll' },
        SEPARATOR,
        this.items.quit('quit', 'Quit Scrollwick', 'CmdOrCtrl+Q'),
      ],
    };
  }

  async file(): Promise<SubmenuEntry> {
    const share = service<{ canShare?: () => boolean }>(this.container, 'share');
    const items: MenuEntry[] = [
      this.newBible('file_new_bible_window'),
      this.newNote('file_new_note'),
      SEPARATOR,
      { id: 'file_open_bible', text: 'Open Bible', accelerator: 'CmdOrCtrl+G', action: this.run('router', 'push', 'bible') },
      { id: 'file_open_notebook', text: 'Open Notebook', action: this.run('router', 'push', 'notebook') },
      { id: 'open_library', text: 'Open Library', action: this.run('router', 'push', 'library') },
      SEPARATOR,
      { id: 'close_window', text: 'Close', accelerator: 'CmdOrCtrl+W', action: this.run('window', 'close') },
      { id: 'close_all', text: 'Close All', accelerator: 'CmdOrCtrl+Shift+W', action: () => this.windows.closeAll() },
      SEPARATOR,
      { id: 'open_on_web', text: 'Open on Web', action: this.run('window', 'openOnWeb') },
      { id: 'share', text: 'Share', enabled: Boolean(share?.canShare?.()), action: this.run('share', 'share') },
    ];
    if (this.inWindow) items.push(SEPARATOR, this.preferencesItem(), SEPARATOR, this.items.quit('quit', 'Exit'));
    return { id: 'file', text: 'File', items };
  }

  edit(): SubmenuEntry {
    return {
      id: 'edit',
      text: 'Edit',
      items: [{ item: 'Undo', text: 'Undo' }, { item: 'Redo', text: 'Redo' }, SEPARATOR, { item: 'Cut', text: 'Cut' }, { item: 'Copy', text: 'Copy' }, { item: 'Paste', text: 'Paste' }],
    };
  }

  async goToReference(w: Working): Promise<void> {
    const args = ['sheet-location', { props: { mode: 'primary' } }] as const;
    if (w.visible && w.kind === 'bible') {
      await this.windows.run('stage', 'pushSheet', ...args);
      return;
    }
    const label = await this.windows.open('bible', 'bible', {}, 'new');
    await this.windows.invoke(label, 'stage', 'pushSheet', ...args);
  }

  private languages(): { iso3: string; name: string; localized?: string | null }[] {
    return service<LanguageStore>(this.container, 'languages')?.all?.() ?? [];
  }

  private languageName(code: string | null): string {
    if (!code) return 'None';
    const language = this.languages().find((l) => l.iso3 === code);
    // Labelled as the page labels languages: a right-to-left name is isolated from the rest.
    return language ? languageLabel(language, code) : code;
  }

  async bibleMenu(w: Working): Promise<SubmenuEntry> {
    const store = this.bible;
    const primary = store?.state.primary ?? null;
    const [books, names, recent, reading] = await Promise.all([
      (async () => {
        try {
          return ((await (store?.primary() as { getBooks?: () => Promise<{ id: number }[]> } | null)?.getBooks?.()) ?? []).map((b) => b.id);
        } catch {
          return [] as number[];
        }
      })(),
      bookNames(this.container),
      this.items.recentVersesMenu(),
      this.planMenu('reading', 'reading_plans', 'Reading Plans'),
    ]);
    const testament = (id: string, text: string, test: (book: number) => boolean): SubmenuEntry => {
      const items = books.filter(test).map((book) => ({
        id: `book_${book}`,
        text: bookLabel(names, book),
        action: () => this.windows.open('bible', 'bible', { book, chapter: 1 }, 'new'),
      }));
      return { id, text, enabled: items.length > 0, items };
    };
    const history = this.items.searchHistoryMenu();
    const languages = this.languages();
    const isBible = w.kind === 'bible';
    return {
      id: 'bible',
      text: 'Bible',
      items: [
        this.newBible('new_bible_window'),
        { id: 'open_bible', text: 'Open Bible', action: this.run('router', 'push', 'bible') },
        { id: 'go_to_reference', text: 'Go To Reference', accelerator: 'CmdOrCtrl+G', action: () => this.goToReference(w) },
        history,
        {
          id: 'clear_search_history',
          text: 'Clear Search History',
          enabled: history.items.length > 0,
          action: () => service<{ clearHistory?: () => unknown }>(this.container, 'search')?.clearHistory?.(),
        },
        SEPARATOR,
        testament('old_testament', 'Old Testament', (book) => book < 40),
        testament('new_testament', 'New Testament', (book) => book >= 40),
        recent,
        SEPARATOR,
        reading,
        SEPARATOR,
        this.items.audioToggle(),
        SEPARATOR,
        heading('translations', 'Translations'),
        {
          id: 'primary_language',
          text: `Primary: ${this.languageName(primary)}`,
          items: languages.map((l) => ({
            id: `primary_${l.iso3}`,
            text: this.languageName(l.iso3),
            checked: l.iso3 === primary,
            action: () => this.bible?.changePrimary(l.iso3),
          })),
        },
        {
          id: 'secondary_language',
          text: `Secondary: ${this.languageName(w.secondary)}`,
          enabled: isBible,
          items: [
            { id: 'secondary_none', text: 'None', checked: w.secondary === null, action: this.run('bible', 'changeSecondary', null) } as CheckEntry,
            ...languages.map((l) => ({
              id: `secondary_${l.iso3}`,
              text: this.languageName(l.iso3),
              checked: l.iso3 === w.secondary,
              action: this.run('bible', 'changeSecondary', l.iso3),
            })),
          ],
        },
        ...(await this.windowList('bible_', (entry) => entry.kind === 'bible', w)),
      ],
    };
  }

  async notebook(): Promise<SubmenuEntry> {
    const w = await this.windows.focused();
    return {
      id: 'notebook',
      text: 'Notebook',
      items: [
        this.newNote('new_note'),
        { id: 'open_notebook', text: 'Open Notebook', action: this.run('router', 'push', 'notebook') },
        SEPARATOR,
        await this.markingMenu('highlight', 'recent_highlights', 'Recent Highlights'),
        await this.markingMenu('bookmark', 'recent_bookmarks', 'Recent Bookmarks'),
        this.items.recentNotesMenu(),
        ...(await this.windowList('notebook_', (entry) => entry.id.startsWith('panel-note-'), { label: w })),
      ],
    };
  }

  async library(): Promise<SubmenuEntry> {
    return {
      id: 'library',
      text: 'Library',
      items: [
        await this.planMenu('devotional', 'devotionals', 'Devotionals'),
        { id: 'open_library_audio', text: 'Sermons, Podcasts and Radio', action: this.run('router', 'push', 'library-category', { category: 'radio' }) },
        { id: 'open_library_books', text: 'Books', action: this.run('router', 'push', 'library-category', { category: 'books' }) },
        { id: 'open_library_collections', text: 'Collections', action: this.run('router', 'push', 'library-category', { category: 'collections' }) },
        SEPARATOR,
        await this.items.recentResourcesMenu(),
      ],
    };
  }

  view(w: Working): SubmenuEntry {
    const p = this.preferences;
    const layout = service<{ modes?: string[] }>(this.container, 'layout');
    const offered = (mode: string) => w.label !== 'main' || (layout?.modes ?? ['unified', 'split', 'stacked']).includes(mode);
    const layoutItem = (mode: string, text: string, accelerator: string, bible?: string): CheckEntry => ({
      id: bible ? `layout_${mode}_${bible}` : `layout_${mode}`,
      text,
      accelerator,
      checked: w.local.mode === mode && (!bible || (w.local.unified ?? 'primary') === bible),
      enabled: offered(mode),
      action: async () => {
        if (bible) await this.windows.run('preferences', 'setUnifiedBible', bible);
        await this.windows.run('preferences', 'setLayoutMode', mode);
      },
    });
    const interleaved = w.local.column === 'interleaved';
    const primary = this.bible?.state.primary ?? null;
    const theme = (value: 'dark' | 'light' | 'auto', text: string): CheckEntry => ({ id: `theme_${value}`, text, checked: p.theme === value, action: () => p.changeTheme(value) });
    return {
      id: 'view',
      text: 'View',
      items: [
        { id: 'text_smaller', text: 'Smaller Text', accelerator: 'CmdOrCtrl+Minus', action: () => p.decreaseText() },
        { id: 'text_larger', text: 'Larger Text', accelerator: 'CmdOrCtrl+NumPlus', action: () => p.increaseText() },
        SEPARATOR,
        { id: 'font_classic', text: 'Classic Font', checked: p.fontStyle === 'classic', action: () => p.textStyle('classic') },
        { id: 'font_modern', text: 'Modern Font', checked: p.fontStyle === 'modern', action: () => p.textStyle('modern') },
        SEPARATOR,
        { id: 'text_paragraph', text: 'Paragraph', checked: Boolean(w.local.paragraph), action: this.run('preferences', 'toggleParagraph') },
        SEPARATOR,
        theme('dark', 'Dark'),
        theme('light', 'Light'),
        theme('auto', 'System'),
        SEPARATOR,
        { id: 'mode_study', text: 'Study', checked: !p.state.focus, action: () => p.setFocus(false) },
        { id: 'mode_focus', text: 'Focus', checked: Boolean(p.state.focus), action: () => p.setFocus(true) },
        SEPARATOR,
        layoutItem('unified', 'Primary', 'CmdOrCtrl+1', 'primary'),
        layoutItem('unified', 'Secondary', 'CmdOrCtrl+2', 'secondary'),
        layoutItem('split', 'Split', 'CmdOrCtrl+3'),
        layoutItem('stacked', 'Stacked', 'CmdOrCtrl+4'),
        {
          id: 'layout_interleave',
          text: 'Interleave',
          accelerator: 'CmdOrCtrl+5',
          checked: interleaved,
          enabled: interleaved || (w.secondary !== null && w.secondary !== primary) || (w.local.mode === 'unified' && w.secondary === null),
          action: this.run('preferences', 'toggleInterleave'),
        },
      ],
    };
  }

  async windowMenu(w: Working): Promise<SubmenuEntry> {
    const separable = w.kind === 'bible' && (w.local.mode === 'split' || w.local.mode === 'stacked' || (w.local.column === 'interleaved' && w.secondary !== null));
    return {
      id: 'window',
      text: 'Window',
      items: [
        { id: 'window_minimize', text: 'Minimize', accelerator: 'CmdOrCtrl+M', action: this.run('window', 'minimize') },
        { id: 'window_zoom', text: 'Maximize', accelerator: 'CmdOrCtrl+Alt+F', action: this.run('window', 'maximize') },
        { id: 'window_tile_left', text: 'Tile Window to Left of Screen', action: this.run('window', 'tileLeft') },
        { id: 'window_tile_right', text: 'Tile Window to Right of Screen', action: this.run('window', 'tileRight') },
        SEPARATOR,
        { id: 'window_separate', text: 'Separate Windows', enabled: separable, action: this.run('window', 'separate') },
        SEPARATOR,
        { id: 'window_close_all', text: 'Close All Windows', action: () => this.windows.closeAll() },
        ...(await this.windowList('', () => true, w)),
      ],
    };
  }

  help(): SubmenuEntry {
    const items: MenuEntry[] = [
      { id: 'donate', text: 'Donate', action: this.run('stage', 'pushModal', 'modal-donate') },
      { id: 'compliance', text: 'Compliance', action: () => this.compliance() },
      { id: 'feedback', text: 'Feedback', action: this.run('stage', 'pushModal', 'modal-review', { props: { step: 'contact' } }) },
      { id: 'legal', text: 'Legal', action: () => this.openConfigured('links.terms') },
    ];
    if (this.inWindow) items.push(SEPARATOR, this.checkForUpdatesItem(), this.about());
    return { id: 'help', text: 'Help', items };
  }

  private configured(key: string): string | null {
    const url = service<ConfigRepository>(this.container, 'config')?.get(key, null);
    return typeof url === 'string' && url ? url : null;
  }

  private async openConfigured(key: string): Promise<void> {
    const url = this.configured(key);
    if (!url) return;
    const { openExternal } = await import('../../framework/opener');
    await openExternal(url);
  }

  private compliance(): void {
    const stage = service<{ pushModal: (name: string, options: unknown) => unknown }>(this.container, 'stage');
    stage?.pushModal('modal-delete', {
      props: {
        title: 'Delete User Data',
        text: 'Your notes and annotations are securely stored in Scrollwick. Would you like to delete all user data? Once deleted, your data cannot be recovered.',
        label: 'Delete',
        action: async () => {
          try {
            await service<{ deleteAccount: () => Promise<unknown> }>(this.container, 'user')?.deleteAccount();
            toast.success('Your user data was deleted.');
            service<{ clearSearch?: () => unknown }>(this.container, 'router')?.clearSearch?.();
            window.location.reload();
          } catch (error) {
            console.error('Failed to delete account data.', error);
            toast.error('Failed to delete your data.');
          }
        },
      },
    });
  }

  /** Open windows as check items, the working one checked; nothing when none pass the filter. */
  async windowList(prefix: string, filter: (entry: { id: string; kind: string }) => boolean, w: { label: string }): Promise<MenuEntry[]> {
    const list = (await this.windows.list().catch(() => [])).filter(filter);
    if (list.length === 0) return [];
    return [
      SEPARATOR,
      ...list.map((entry) => ({
        id: `${prefix}window_focus_${entry.id}`,
        text: entry.title,
        checked: entry.id === w.label,
        action: () => this.windows.focus(entry.id),
      })),
    ];
  }

  async markingMenu(type: 'highlight' | 'bookmark', id: string, text: string): Promise<SubmenuEntry> {
    const markings = service<{ state?: Record<string, { id: string; type: string; vx: string; evented_at?: unknown }[]> }>(this.container, 'markings');
    const names = await bookNames(this.container);
    const list = Object.values(markings?.state ?? {})
      .flat()
      .filter((m) => m?.type === type)
      .sort((a, b) => new Date(b.evented_at as string).getTime() - new Date(a.evented_at as string).getTime())
      .slice(0, 10);
    const items = list.map((m) => {
      const vx = Number(m.vx);
      const book = Math.floor(vx / 1000000);
      const chapter = Math.floor(vx / 1000) % 1000;
      const verse = vx % 1000;
      return { id: `${id}_${m.id}`, text: `${bookLabel(names, book)} ${chapter}:${verse}`, action: this.run('router', 'push', 'bible', { book, chapter, verse }) };
    });
    return { id, text, enabled: items.length > 0, items };
  }

  async planMenu(type: 'reading' | 'devotional', id: string, text: string): Promise<SubmenuEntry> {
    const store = service<{
      setLanguage?: (code: string | null) => unknown;
      active?: (day?: unknown, type?: string | null) => { permalink: string; type: string; title?: string }[];
      schedules?: { permalink: string; type: string; title?: string }[];
      all?: (type: string) => Promise<{ permalink: string; title: string }[]>;
    }>(this.container, 'schedules');
    const language = this.bible?.state.primary ?? '';
    store?.setLanguage?.(language);
    const key = `${type}:${language}`;
    if (!this.plans.has(key) && store?.all) {
      const fetched = store.all(type).catch(() => {
        this.plans.delete(key);
        return [];
      });
      this.plans.set(key, fetched);
    }
    const listed = (await this.plans.get(key)) ?? [];
    const active = (store?.schedules ?? []).filter((s) => s.type === type);
    const activeLinks = new Set(active.map((s) => s.permalink));
    const available = listed.filter((plan) => !activeLinks.has(plan.permalink));
    const item = (permalink: string, title: string): NormalEntry => ({
      id: `schedule_${type}_${permalink}`,
      text: title,
      action: this.run('router', 'push', 'schedule', { type, permalink }),
    });
    const items: MenuEntry[] = [];
    if (active.length > 0) {
      items.push(heading(`${id}_active`, 'Active'));
      for (const s of active) items.push(item(s.permalink, listed.find((p) => p.permalink === s.permalink)?.title ?? headline(s.permalink)));
    }
    if (active.length > 0 && available.length > 0) items.push(SEPARATOR);
    if (available.length > 0) {
      items.push(heading(`${id}_available`, 'Available'));
      for (const plan of available) items.push(item(plan.permalink, plan.title));
    }
    return { id, text, enabled: items.length > 0, items };
  }
}

export type { StorageRepository };
