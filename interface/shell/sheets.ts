import { subscribe } from 'valtio/vanilla';
import { label as hostLabel } from '../framework/bridge';
import { getContainer } from '../framework/container';
import { StorageRepository } from '../framework/storage';
import { kindOf, type WindowKind } from '../windows/AppWindow';
import type { Stage, StageOptions, StageProps } from './stage';

/* eslint-disable @typescript-eslint/no-explicit-any */

/** An item of a native context menu; picking it runs `action` in this window. */
export interface MenuEntry {
  id: string;
  text: string;
  action: () => unknown;
}

export interface HostWindow {
  id: string;
  title: string;
}

/**
 * What sheets need of the window layer, which the window manager provides on the native desktop:
 * panel windows, answered calls into other windows, pinning, the list of host windows, closing
 * this window, native context menus, and the window a panel follows.
 */
export interface SheetWindows {
  panel(sheet: string, options: PackedSheet): Promise<unknown>;
  invoke(windowId: string, service: string, method: string, ...args: unknown[]): Promise<unknown>;
  pin(windowId: string, sheet: string, options: PackedSheet): Promise<unknown>;
  hosts(): Promise<HostWindow[]>;
  close(): Promise<unknown>;
  popupMenu(entries: MenuEntry[]): Promise<unknown>;
  /** The window this panel follows, or null. */
  followed(): string | null;
}

export interface PackedSheet {
  variant?: string;
  props: StageProps;
}

export interface StoredSheet {
  name: string;
  options: PackedSheet;
}

export interface LeavableSheet {
  /** The panel window's title. */
  title: string;
  pack(props: StageProps): StageProps;
  unpack(props: StageProps): Promise<StageProps>;
  popOut?(props: StageProps): StageProps;
  handOff?(props: StageProps): unknown;
  keep?(props: StageProps): boolean;
  id?(props: StageProps): string | null | undefined;
  pinsTo?: readonly WindowKind[];
}

function service<T = any>(name: string): T | null {
  const container = getContainer();
  return container?.bound(name) ? (container.make(name) as T) : null;
}

const same = (props: StageProps) => props;
const sameLater = async (props: StageProps) => props;

/** The sheets that may leave the window they were opened in. */
export const SHEETS: Record<string, LeavableSheet> = {
  'sheet-explorer': {
    title: 'Explore',
    pack: same,
    unpack: sameLater,
    // A panel popped out of a Bible window follows that window.
    popOut: (props) => (kindOf(hostLabel()) === 'bible' ? { ...props, follow: hostLabel() } : props),
    keep: () => true,
    pinsTo: ['bible'],
  },
  'sheet-note': {
    title: 'Note',
    pack: same,
    unpack: sameLater,
    popOut: same,
    // The receiving window takes the note's edit lock itself.
    handOff: (props) => {
      if (props.noteId === undefined || props.noteId === null) return undefined;
      return service<{ handOff?: (id: unknown) => unknown }>('notes')?.handOff?.(props.noteId);
    },
    keep: (props) => props.noteId !== undefined && props.noteId !== null && !props.create,
    id: (props) => (props.create || props.noteId === undefined || props.noteId === null ? null : String(props.noteId)),
  },
};

export class SheetError extends Error {
  override name = 'SheetError';
}

/** Sheets that leave their window: pop-out, move, pin, and the sheet each window keeps. */
export class Sheets {
  /** Set by the window layer on the native desktop. */
  static windows: SheetWindows | null = null;
  /** The web storage of the running application, or one of its own. */
  static storage(): StorageRepository {
    return service<StorageRepository>('storage') ?? new StorageRepository();
  }

  static connect(windows: SheetWindows | null): void {
    Sheets.windows = windows;
  }

  static port(): SheetWindows {
    if (!Sheets.windows) throw new SheetError('No window manager in this window.');
    return Sheets.windows;
  }

  static canLeave(name: string): boolean {
    return typeof name === 'string' && Object.hasOwn(SHEETS, name);
  }

  static entry(name: string): LeavableSheet {
    if (!Sheets.canLeave(name)) throw new SheetError(`The sheet ${name} cannot leave its window.`);
    return SHEETS[name];
  }

  static pack(name: string, { variant, props = {} }: { variant?: string; props?: StageProps } = {}): PackedSheet {
    const packed: PackedSheet = { props: Sheets.entry(name).pack(props ?? {}) };
    if (variant !== undefined) return { variant, ...packed };
    return packed;
  }

  static async push(stage: Stage, name: string, options: { variant?: string; props?: StageProps } & StageOptions = {}): Promise<void> {
    const props = await Sheets.entry(name).unpack(options.props ?? {});
    stage.pushSheet(name, { ...options, props });
  }

  static url(name: string, options: PackedSheet): string {
    const query = new URLSearchParams({ panel: name, options: JSON.stringify(options) });
    return `/?${query.toString()}`;
  }

  static async popOut(name: string, options: { variant?: string; props?: StageProps } = {}): Promise<void> {
    const entry = Sheets.entry(name);
    const props = entry.popOut ? entry.popOut(options.props ?? {}) : (options.props ?? {});
    await Sheets.handOff(name, { props });
    await Sheets.port().panel(name, { ...options, props } as PackedSheet);
  }

  static async handOff(name: string, { props = {} }: { props?: StageProps } = {}): Promise<void> {
    await Sheets.entry(name).handOff?.(props);
  }

  static async moveTo(windowId: string, name: string, options: { variant?: string; props?: StageProps } = {}): Promise<void> {
    await Sheets.handOff(name, options);
    const windows = Sheets.port();
    await windows.invoke(windowId, 'window', 'sheet', name, Sheets.pack(name, options));
    await windows.invoke(windowId, 'window', 'ensureWindowIsVisible');
  }

  static async chooseWindow(name: string, options: { variant?: string; props?: StageProps }, after: () => unknown = () => {}): Promise<void> {
    const windows = Sheets.port();
    const here = hostLabel();
    const others = (await windows.hosts()).filter((host) => host.id !== here && !['tray', 'panel'].includes(kindOf(host.id)));
    await windows.popupMenu([
      { id: 'sheet_new_window', text: 'Open in New Window', action: async () => (await Sheets.popOut(name, options), after()) },
      ...others.map((host) => ({
        id: `sheet_move_${host.id}`,
        text: `Move to ${host.title}`,
        action: async () => (await Sheets.moveTo(host.id, name, options), after()),
      })),
    ]);
  }

  static async pin(name: string, options: { variant?: string; props?: StageProps }): Promise<void> {
    const windows = Sheets.port();
    const followed = windows.followed();
    if (followed) await windows.pin(followed, name, Sheets.pack(name, options));
    else await Sheets.choosePin(name, options);
  }

  static async choosePin(name: string, options: { variant?: string; props?: StageProps }): Promise<void> {
    const windows = Sheets.port();
    const { pinsTo } = Sheets.entry(name);
    const hosts = (await windows.hosts()).filter((host) => {
      const kind = kindOf(host.id);
      if (kind === 'tray' || kind === 'panel') return false;
      return !pinsTo || pinsTo.includes(kind);
    });
    await windows.popupMenu(
      hosts.map((host) => ({
        id: `pin_${host.id}`,
        text: `Pin to ${host.title}`,
        action: () => windows.pin(host.id, name, Sheets.pack(name, options)),
      })),
    );
  }

  static key(id: string = hostLabel()): string {
    return `sheet:${id}`;
  }

  /** What the window keeps of its current sheet, or null. */
  static keptOf(stage: Stage): StoredSheet | null {
    const entry = stage.stack.find('sheet');
    if (!entry || !Sheets.canLeave(entry.component)) return null;
    const sheet = SHEETS[entry.component];
    const props = (entry.props ?? {}) as StageProps;
    if (sheet.keep && !sheet.keep(props)) return null;
    return { name: entry.component, options: Sheets.pack(entry.component, { variant: entry.variant, props }) };
  }

  /** Reopens the window's kept sheet (or the fallback), then keeps every later change of it. */
  static async restore(stage: Stage, fallback: StoredSheet | null = null, id: string = hostLabel()): Promise<() => void> {
    const storage = Sheets.storage();
    const key = Sheets.key(id);
    const stored = (await storage.get<StoredSheet>(key)) ?? fallback;
    if (stored && typeof stored === 'object' && Sheets.canLeave(stored.name)) {
      await Sheets.push(stage, stored.name, { ...(stored.options ?? { props: {} }) });
    }
    let written = JSON.stringify((await storage.get(key)) ?? null);
    const keep = () => {
      const value = Sheets.keptOf(stage);
      const text = JSON.stringify(value);
      if (text === written) return;
      written = text;
      void (value ? storage.put(key, value) : storage.forget(key));
    };
    keep();
    return subscribe(stage.stack, keep);
  }

  /** Start of a panel window: its sheet from the page address (or as it was left); no sheet, no window. */
  static async boot(stage: Stage, search: string = typeof location === 'undefined' ? '' : location.search): Promise<(() => void) | null> {
    const query = new URLSearchParams(search);
    const name = query.get('panel') ?? '';
    if (!Sheets.canLeave(name)) return null;
    service<{ set(title: string): unknown }>('title')?.set(SHEETS[name].title);
    const text = query.get('options');
    // Options that are not JSON stop here: no sheet opens and the window stays.
    const options = text === null ? {} : (JSON.parse(text) as PackedSheet);
    const stopKeeping = await Sheets.restore(stage, { name, options: options as PackedSheet });
    const closeWhenEmpty = () => {
      if (!stage.stack.find('sheet')) void Sheets.windows?.close();
    };
    const stopWatching = subscribe(stage.stack, closeWhenEmpty);
    closeWhenEmpty();
    return () => {
      stopKeeping();
      stopWatching();
    };
  }
}
