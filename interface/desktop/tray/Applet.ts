/**
 * The tray applet. In the main window it owns the notification-area icon and its menu; in the
 * tray window it keeps the popover laid out by the working Bible window and hides it when it loses
 * the focus.
 */
import type { Container } from '../../framework/container';
import glyph from '../../assets/tray-glyph.png?inline';
import { AppWindow } from '../../windows/AppWindow';
import { HostWindow, hostBridge, type Bridge } from '../host';
import type { WindowManager } from '../WindowManager';
import { describe, actionsOf, SEPARATOR, type MenuAction, type MenuEntry, type NormalEntry } from '../menu/entries';
import { MenuItems, service } from '../menu/items';
import { isTrayTab, TrayOpen, TrayTab, TRAY_BLURRED, type TrayTabId } from './messages';
import { popoverFocus } from './leftFocus';
import type { Unlisten } from '../../framework/bridge';
import type { FollowedWindow } from '../../windows/LayoutManager';
import type { WorkingWindow } from './WorkingWindow';

export const TRAY_ID = 'swk-tray';
export const TRAY_MENU = `tray:${TRAY_ID}`;

export interface RgbaImage {
  width: number;
  height: number;
  rgba: string; // base64
}

export interface TrayEvent {
  id?: string;
  type?: string;
  button?: string;
  state?: string;
}

/** A light taskbar gets an orange mark; the alpha of every pixel stays. */
export function recolour(image: RgbaImage, light: boolean): RgbaImage {
  if (!light) return image;
  const bytes = Uint8Array.from(atob(image.rgba), (c) => c.charCodeAt(0));
  for (let i = 0; i < bytes.length; i += 4) {
    bytes[i] = 255;
    bytes[i + 1] = 145;
    bytes[i + 2] = 43;
  }
  let text = '';
  for (const byte of bytes) text += String.fromCharCode(byte);
  return { ...image, rgba: btoa(text) };
}

/**
 * A click on the icon right after the popover hid itself on losing the focus is the click that
 * took the focus away: it must not bring the popover straight back.
 */
export const REOPEN_GUARD_MS = 400;
export function clickReopens(now: number, hiddenOnBlurAt: number | null): boolean {
  return hiddenOnBlurAt === null || now - hiddenOnBlurAt > REOPEN_GUARD_MS;
}

export class Applet {
  tray: RgbaImage | null = null;
  actions = new Map<string, MenuAction>();
  hiddenOnBlurAt: number | null = null;
  private stops: Unlisten[] = [];
  private items: MenuItems | null = null;

  constructor(
    readonly container: Container,
    readonly bridge: Bridge = hostBridge,
    readonly clock: () => number = Date.now,
  ) {}

  static async boot(container: Container, bridge: Bridge = hostBridge): Promise<Applet> {
    const applet = new Applet(container, bridge);
    if (AppWindow.current.id === 'tray') await applet.asPopover();
    else await applet.asHost();
    return applet;
  }

  private get windows(): WindowManager {
    return this.container.make<WindowManager>('window');
  }

  private get popover(): HostWindow {
    return new HostWindow('tray', this.bridge);
  }

  async asHost(): Promise<void> {
    this.items = new MenuItems(this.container, this.windows);
    await this.bridge.invoke('plugin:tray|remove_by_id', { id: TRAY_ID }).catch(() => null);
    this.tray = await this.bridge.invoke<RgbaImage>('plugin:image|from_bytes', { bytes: glyph.slice(glyph.indexOf(',') + 1) });
    const menu = await this.menu();
    this.actions = actionsOf(menu);
    await this.bridge.invoke('plugin:tray|new', { id: TRAY_ID, icon: await this.icon(this.tray), tooltip: 'Scrollwick', menu: menu.map(describe) });
    const again = () => void this.setIcon();
    this.stops.push(
      await this.bridge.listen('host://theme-changed', again),
      await this.bridge.listen('host://focus', again),
      await TrayOpen.listen({ handle: (message) => void this.openPopover(message.tab) }, this.bridge),
      await this.bridge.listen<TrayEvent>('tray://event', (event) => {
        if (event.source === null) void this.onEvent(event.payload);
      }),
      await this.bridge.listen<{ menu?: unknown; id?: unknown }>('menu://picked', (event) => {
        if (event.source !== null || event.payload?.menu !== TRAY_MENU || typeof event.payload.id !== 'string') return;
        const action = this.actions.get(event.payload.id);
        if (action) Promise.resolve().then(action).catch((error) => console.error(error));
      }),
      await this.bridge.listen(TRAY_BLURRED, (event) => {
        if (event.source === 'tray') this.hiddenOnBlurAt = this.clock();
      }),
    );
    const audio = service<{ subscribe?: (fn: () => void) => () => void }>(this.container, 'audio');
    if (typeof audio?.subscribe === 'function') this.stops.push(audio.subscribe(() => void this.refresh()));
  }

  async asPopover(): Promise<void> {
    // The popover lays itself out by the size of the Bible window its preferences are about (the
    // working one), measured each time it is shown, once that window is known.
    const layout = service<{ follow?: (target: FollowedWindow) => unknown }>(this.container, 'layout');
    const working = service<WorkingWindow>(this.container, 'working');
    const bridge = this.bridge;
    const label = () => working?.label ?? 'main';
    layout?.follow?.({
      innerSize: () => bridge.invoke<{ width: number; height: number }>('plugin:window|inner_size', { target: label() }),
      scaleFactor: () => bridge.invoke<number>('plugin:window|scale_factor', { target: label() }),
      onMoved: () => Promise.resolve(() => {}),
      onResized: (handler) => (working ? working.onChange(handler) : bridge.listen('host://focus', () => handler())),
    });
    if (working) this.stops.push(await working.start());
    this.stops.push(
      await this.bridge.listen('host://blur', async (event) => {
        if (event.source === null) await this.hideUnfocused();
      }),
    );
    // Left before this listener was there (in the moment the popover took to build).
    if (await popoverFocus.take()) await this.hideUnfocused();
  }

  private async hideUnfocused(): Promise<void> {
    const popover = this.popover;
    // A focus loss reported late, after the popover was shown again, must not hide it.
    if (await popover.isFocused().catch(() => false)) return;
    // Nor does the focus loss that follows a hide (by a control, the icon or the program) count
    // as hiding it: the icon's next click would be taken for the click that took the focus.
    if (!(await popover.isVisible().catch(() => false))) return;
    await popover.hide().catch(() => null);
    await this.bridge.emitTo('main', TRAY_BLURRED, null).catch(() => {});
  }

  async icon(image: RgbaImage): Promise<RgbaImage> {
    const light = await this.bridge.invoke<boolean>('taskbar_is_light').catch(() => false);
    return recolour(image, Boolean(light));
  }

  private async setIcon(): Promise<void> {
    if (!this.tray) return;
    await this.bridge.invoke('plugin:tray|set_icon', { id: TRAY_ID, icon: await this.icon(this.tray) }).catch((error) => console.error(error));
  }

  async refresh(): Promise<void> {
    const menu = await this.menu();
    this.actions = actionsOf(menu);
    await this.bridge.invoke('plugin:tray|set_menu', { id: TRAY_ID, menu: menu.map(describe) });
  }

  async menu(): Promise<MenuEntry[]> {
    const items = this.items ?? new MenuItems(this.container, this.windows);
    return [
      { id: 'tray_open_bible', text: 'Open Bible', action: () => this.windows.open('bible', 'bible', {}, 'new') },
      { id: 'tray_open_notebook', text: 'Open Notebook', action: () => this.windows.open('notebook', 'notebook', {}) },
      { id: 'tray_open_library', text: 'Open Library', action: () => this.windows.open('library', 'library', {}) },
      SEPARATOR,
      await this.recents(),
      SEPARATOR,
      items.audioToggle('tray_toggle_audio'),
      SEPARATOR,
      {
        id: 'tray_new_note',
        text: 'New Note',
        accelerator: 'CmdOrCtrl+N',
        action: () => this.windows.panel('sheet-note', { variant: 'editor', props: { create: true, edit: true } }),
      },
      SEPARATOR,
      items.quit('tray_quit', 'Quit'),
    ];
  }

  async recents(): Promise<MenuEntry> {
    const items = this.items ?? new MenuItems(this.container, this.windows);
    const notes = service<{ focusOwner?: (id: string) => Promise<boolean> }>(this.container, 'notes');
    const sections: [string, NormalEntry[]][] = [
      ['Verses', await items.recentVerses('tray_')],
      ['Searches', items.searchHistory('tray_', (keywords) => this.windows.open('bible', 'bible', { search: { keywords } }, 'new'))],
      [
        'Notes',
        items.recentNotes('tray_', async (noteId) => {
          if (await notes?.focusOwner?.(noteId)) return;
          await this.windows.panel('sheet-note', { variant: 'editor', props: { noteId, edit: false } });
        }),
      ],
      ['Library', await items.recentResources('tray_')],
    ];
    const list: MenuEntry[] = [];
    for (const [name, entries] of sections) {
      if (entries.length === 0) continue;
      if (list.length > 0) list.push(SEPARATOR);
      list.push({ id: `tray_${name.toLowerCase()}`, text: name, enabled: false }, ...entries);
    }
    return { id: 'tray_recents', text: 'Recents', enabled: list.length > 0, items: list };
  }

  async openPopover(tab: TrayTabId | string | null = null): Promise<void> {
    if (isTrayTab(tab)) await new TrayTab(tab).emit(this.bridge);
    await this.bridge.invoke('open_popover');
  }

  async onEvent(event: TrayEvent | null | undefined): Promise<void> {
    if (event?.type !== 'Click' || event.button !== 'Left' || event.state !== 'Up') return;
    const popover = this.popover;
    if (await popover.isVisible().catch(() => false)) {
      await popover.hide();
      return;
    }
    if (!clickReopens(this.clock(), this.hiddenOnBlurAt)) return;
    await this.bridge.invoke('open_popover');
  }

  destroy(): void {
    for (const stop of this.stops.splice(0)) stop();
    void this.bridge.invoke('plugin:tray|remove_by_id', { id: TRAY_ID }).catch(() => null);
  }
}
