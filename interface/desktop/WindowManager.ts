/**
 * The window layer of one page on the native desktop: creates and restores the application's
 * windows, routes navigations to the window that shows them, keeps the working window, runs
 * service methods in other windows with an answer, guards closing windows and ends the program
 * once every window agreed.
 */
import type { EventHandler, HostEvent, Unlisten } from '../framework/bridge';
import type { Container } from '../framework/container';
import type { StorageRepository } from '../framework/storage';
import { BibleStore } from '../bible/BibleStore';
import { Preferences } from '../windows/Preferences';
import { AppWindow, kindOf, type RouteParams, type WindowKind } from '../windows/AppWindow';
import { isRemoteCallable, RemoteCall, RemoteCallHandler, RemoteCallRefused } from '../shell/remote';
import { Sheets, SHEETS, type MenuEntry, type PackedSheet, type SheetWindows } from '../shell/sheets';
import type { Router, Bindings } from '../shell/router';
import type { Stage, StageProps } from '../shell/stage';
import { hostBridge, HostWindow, popupMenu, type Bridge, type MenuItem, type WindowOptions } from './host';

export interface RemoteCallResult {
  id: string;
  value?: unknown;
  error?: string;
}

export interface WindowEntry {
  id: string;
  title: string;
}

interface Deferred<T> {
  promise: Promise<T>;
  resolve: (value: T) => void;
  reject: (error: unknown) => void;
}

function deferred<T>(): Deferred<T> {
  let resolve: (value: T) => void = () => {};
  let reject: (error: unknown) => void = () => {};
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

function errorText(error: unknown): string {
  if (error instanceof Error) return error.message;
  return typeof error === 'string' ? error : String(error);
}

/** The event the host sends to the creating window when a new window could not be made. */
export const CREATE_FAILED = 'host://window-create-failed';
/** The event the host sends to every window when a window is gone. */
export const DESTROYED = 'host://destroyed';

const KINDS_WITH_FIXED_LABEL = new Set(['library', 'notebook']);
const LABEL_FORMS: readonly RegExp[] = [
  /^bible-[0-9a-z]{1,16}$/,
  /^resource-[0-9a-z]{26}$/i,
  /^schedule-[0-9a-z_-]{1,120}$/i,
  /^panel-[a-z]+(?:-[a-z]+)*-[0-9a-z_]{1,64}$/i,
];

/** Whether a kept window's label is one the window manager makes (never "main" or "tray"). */
export function isRestorableLabel(label: string): boolean {
  return KINDS_WITH_FIXED_LABEL.has(label) || LABEL_FORMS.some((form) => form.test(label));
}

/** Whether a kept address is a path of this application (no scheme, no other host). */
export function isAppAddress(address: unknown): address is string {
  if (typeof address !== 'string' || address.length > 4096) return false;
  if (!address.startsWith('/') || address.startsWith('//') || address.startsWith('/\\')) return false;
  return !/[\s\\]/.test(address.replace(/ /g, '%20')) && !/[\u0000-\u001f]/.test(address);
}

/**
 * Where a tiled window goes: half the work area, on the left or the right, in physical pixels. The
 * window's frame (what the desktop and the menu bar add around its page) fits into that half too:
 * `width` and `height` are the page's size, which is what the host sizes.
 */
export function tileRect(
  workArea: { position: { x: number; y: number }; size: { width: number; height: number } },
  side: 'left' | 'right',
  frame: { width: number; height: number } = { width: 0, height: 0 },
): { x: number; y: number; width: number; height: number } {
  const outer = Math.floor(workArea.size.width / 2);
  const x = side === 'left' ? workArea.position.x : workArea.position.x + (workArea.size.width - outer);
  return {
    x,
    y: workArea.position.y,
    width: Math.max(1, outer - frame.width),
    height: Math.max(1, workArea.size.height - frame.height),
  };
}

export interface WindowManagerDeps {
  container: Container;
  storage: StorageRepository;
  bridge?: Bridge;
  appWindow?: AppWindow;
  appName?: string;
  webAddress?: string;
}

export class WindowManager implements SheetWindows {
  static readonly key = 'WindowManager';
  static readonly FOCUSED = 'window:focused';
  static readonly RESULT = 'window:result';
  static readonly READY = 'window:ready';
  static readonly STARTUP_TIMEOUT = 30000;
  /** How long an answered call waits for its answer before it fails. */
  static readonly CALL_TIMEOUT = 30000;
  static readonly MAY_CLOSE_TIMEOUT = 3000;
  static readonly PANEL: WindowOptions = {
    url: '',
    width: 512,
    height: 640,
    minWidth: 512,
    minHeight: 600,
    titleBarStyle: 'overlay',
    hiddenTitle: true,
  };
  static readonly TRAY_TABS: Readonly<Record<string, string>> = { radio: 'audio' };

  readonly window: HostWindow;
  readonly bridge: Bridge;
  readonly container: Container;
  readonly storage: StorageRepository;
  readonly app: AppWindow;
  readonly appName: string;
  readonly webAddress: string;
  readonly handler: RemoteCallHandler;
  last = 'main';
  startupTimeout = WindowManager.STARTUP_TIMEOUT;
  callTimeout = WindowManager.CALL_TIMEOUT;
  mayCloseTimeout = WindowManager.MAY_CLOSE_TIMEOUT;
  stops: Unlisten[] = [];
  /** Windows this page is creating now, by label: a restore or an open meanwhile waits for them. */
  creating = new Map<string, Promise<void>>();

  constructor(deps: WindowManagerDeps) {
    this.bridge = deps.bridge ?? hostBridge;
    this.container = deps.container;
    this.storage = deps.storage;
    this.app = deps.appWindow ?? AppWindow.current;
    this.appName = deps.appName ?? 'Scrollwick';
    this.webAddress = deps.webAddress ?? '';
    this.window = new HostWindow(this.app.id, this.bridge);
    this.handler = new RemoteCallHandler(this.container);
  }

  get label(): string {
    return this.app.id;
  }

  // ---- windows of the host ----

  labels(): Promise<string[]> {
    return this.bridge.invoke<string[]>('plugin:window|get_all_windows');
  }

  async exists(label: string): Promise<boolean> {
    return (await this.labels()).includes(label);
  }

  private async titled(labels: string[]): Promise<WindowEntry[]> {
    return Promise.all(
      labels.map(async (id) => ({ id, title: await new HostWindow(id, this.bridge).title().catch(() => id) })),
    );
  }

  // ---- calls between windows ----

  private listen<T>(event: string, handler: EventHandler<T>): Promise<Unlisten> {
    return this.bridge.listen<T>(event, handler);
  }

  /** Runs a method of a service of this window. */
  local(service: string, method: string, args: unknown[]): unknown {
    if (this.container.loadsLater(service)) {
      return this.container.ready(service).then(() => this.local(service, method, args));
    }
    const target = this.container.make(service) as Record<string, unknown> | null;
    const member = target?.[method];
    if (typeof member !== 'function') throw new Error(`${service} has no method ${method}.`);
    return (member as (...a: unknown[]) => unknown).apply(target, args);
  }

  /**
   * Calls a method of a service in a window and answers its result. Fails with the callee's
   * error, or when the window is gone, closes before answering, or does not answer in time.
   */
  async invoke<T = unknown>(windowId: string, service: string, method: string, ...args: unknown[]): Promise<T> {
    if (windowId === this.label) return (await this.local(service, method, args)) as T;
    const id = crypto.randomUUID();
    const outcome = deferred<T>();
    const what = `${service}.${method}`;
    const stops: Unlisten[] = [];
    let timer: ReturnType<typeof setTimeout> | undefined;
    try {
      stops.push(
        await this.listen<RemoteCallResult>(WindowManager.RESULT, (event) => {
          const result = event.payload;
          if (event.source !== windowId || !result || typeof result !== 'object' || result.id !== id) return;
          if (typeof result.error === 'string') outcome.reject(new Error(result.error));
          else outcome.resolve((result.value ?? null) as T);
        }),
      );
      stops.push(
        await this.listen<string>(DESTROYED, (event) => {
          if (event.source === null && event.payload === windowId) outcome.reject(new Error(`Window ${windowId} closed before answering ${what}.`));
        }),
      );
      if (!(await this.exists(windowId))) throw new Error(`Window ${windowId} doesn't exist.`);
      timer = setTimeout(() => outcome.reject(new Error(`Window ${windowId} didn't answer ${what}.`)), this.callTimeout);
      await this.send(windowId, new RemoteCall('window', 'sendResult', [id, service, method, ...args]));
      return await outcome.promise;
    } finally {
      clearTimeout(timer);
      for (const stop of stops) stop();
    }
  }

  /** Sends a one-way call to a window. */
  send(windowId: string, call: RemoteCall): Promise<void> {
    return this.bridge.emitTo(windowId, RemoteCall.channel, { target: call.target, method: call.method, args: call.args });
  }

  /** Runs the calls that other windows send here. */
  async receive(): Promise<void> {
    this.stops.push(
      await this.listen(RemoteCall.channel, (event) => {
        const call = RemoteCall.from(event);
        if (call) this.handler.handle(call);
      }),
    );
  }

  /** The receiving end of an answered call: runs the call here and broadcasts its outcome. */
  async sendResult(id: string, service: string, method: string, ...args: unknown[]): Promise<void> {
    let result: RemoteCallResult;
    try {
      result = { id, value: (await this.handler.run(service, method, args)) ?? null };
    } catch (error) {
      result = { id, error: errorText(error) };
    }
    try {
      await this.bridge.emit(WindowManager.RESULT, result);
    } catch {
      await this.bridge.emit(WindowManager.RESULT, { id, value: null });
    }
  }

  /** The working window: the last one reported focused while it exists, else "main". */
  async focused(): Promise<string> {
    return (await this.exists(this.last)) ? this.last : 'main';
  }

  /** Runs a method in the working window after bringing it into view. */
  async run(service: string, method: string, ...args: unknown[]): Promise<unknown> {
    if (!isRemoteCallable(service, method)) throw new RemoteCallRefused(service, method, 'not on the list of remote calls');
    const target = await this.focused();
    await this.invoke(target, 'window', 'ensureWindowIsVisible');
    return this.invoke(target, service, method, ...args);
  }

  // ---- opening windows ----

  private router(): Router {
    return this.container.make<Router>('router');
  }

  async open(kind: WindowKind, route: string, bindings: Bindings = {}, requestedId: string | null = null): Promise<string> {
    if (kind === 'tray') {
      await this.invoke('main', 'window', 'popover', WindowManager.TRAY_TABS[route] ?? route);
      return 'tray';
    }
    const label = requestedId ? AppWindow.idFor(kind, bindings as RouteParams, requestedId) : await this.resolve(kind, bindings);
    // A window still being made (restored at start) is used once it has started.
    await this.creating.get(label)?.catch(() => {});
    if (await this.exists(label)) {
      await this.invoke(label, 'router', 'push', route, bindings);
      await this.invoke(label, 'window', 'ensureWindowIsVisible');
    } else {
      const router = this.router();
      await this.create(label, router.url(router.resolve(route).pattern, { search: {}, ...bindings }));
    }
    return label;
  }

  async resolve(kind: WindowKind, bindings: Bindings = {}): Promise<string> {
    const labels = await this.labels();
    const own = AppWindow.idFor(kind, bindings as RouteParams);
    if (labels.includes(own)) return own;
    for (const [other, shown] of Object.entries(AppWindow.ALSO_SHOWS)) {
      if (!shown.includes(kind)) continue;
      const label = AppWindow.idFor(other);
      if (labels.includes(label)) return label;
    }
    return own;
  }

  /** Windows other than the tray and this one that show `kind`, with their titles. */
  async targets(kind: WindowKind): Promise<WindowEntry[]> {
    const labels = (await this.labels()).filter((id) => id !== 'tray' && id !== this.label && new AppWindow(id).shows(kind));
    return this.titled(labels);
  }

  /** Lets the user pick the window the next navigation goes to, when there is a choice. */
  async choose(kind: WindowKind, then: () => unknown): Promise<void> {
    const targets = this.app.aimed() ? [] : await this.targets(kind);
    if (targets.length < 2) {
      await then();
      return;
    }
    await popupMenu(
      targets.map((target) => ({
        id: `choose_${target.id}`,
        text: `Open in ${target.title}`,
        action: () => {
          this.app.next(target.id);
          return then();
        },
      })),
      this.bridge,
    );
  }

  secondaryMenu(): Promise<string | null> {
    return popupMenu([{ id: 'secondary_new_window', text: 'Open in New Window', action: () => this.openSecondary() }], this.bridge);
  }

  /** Opens a new Bible window showing this window's second translation alone. */
  async openSecondary(): Promise<string> {
    const label = AppWindow.idFor('bible', {}, 'new');
    await this.container.make<BibleStore>('bible').copyTo(label);
    const preferences = this.container.make<Preferences>('preferences');
    await this.storage.put(Preferences.keyFor(label), { ...preferences.local, mode: 'unified', unified: 'secondary' });
    const router = this.router();
    await this.create(label, router.url(router.resolve('bible').pattern, { search: {} }));
    return label;
  }

  /** Moves the second translation into a window of its own and shows only the first here. */
  async separate(): Promise<void> {
    const preferences = this.container.make<Preferences>('preferences');
    if (preferences.layout.column === 'interleaved') preferences.setLayoutColumn('single');
    await this.openSecondary();
    preferences.setUnifiedBible('primary');
    preferences.setLayoutMode('unified');
  }

  async popover(tab: string): Promise<boolean> {
    const applet = this.container.bound('tray') ? await (this.container.make('tray') as Promise<{ openPopover(tab: string): unknown } | null>) : null;
    if (!applet) return false;
    await applet.openPopover(tab);
    return true;
  }

  /** Makes a window and waits for its page to report ready; on failure nothing of it is left. */
  async create(label: string, url: string, options: Partial<WindowOptions> = {}): Promise<void> {
    const making = this.make(label, url, options);
    this.creating.set(label, making);
    try {
      await making;
    } finally {
      if (this.creating.get(label) === making) this.creating.delete(label);
    }
  }

  private async make(label: string, url: string, options: Partial<WindowOptions>): Promise<void> {
    await this.storage.put(`window:${label}`, url);
    const outcome = deferred<void>();
    const stops: Unlisten[] = [];
    let timer: ReturnType<typeof setTimeout> | undefined;
    let made = false;
    try {
      stops.push(
        await this.listen<string>(WindowManager.READY, (event) => {
          if (event.payload === label && event.source === label) outcome.resolve();
        }),
      );
      stops.push(
        await this.listen<{ label?: unknown; error?: unknown }>(CREATE_FAILED, (event) => {
          if (event.source === null && event.payload?.label === label) outcome.reject(new Error(`Window ${label} failed: ${errorText(event.payload.error)}`));
        }),
      );
      timer = setTimeout(() => outcome.reject(new Error(`Window ${label} didn't start.`)), this.startupTimeout);
      const { titleBarStyle: _style, hiddenTitle: _hidden, ...rest } = { title: this.appName, width: 800, height: 600, minWidth: 360, minHeight: 480, ...options, url };
      try {
        await this.bridge.invoke('plugin:webview|create_webview_window', { options: { ...rest, label } });
        made = true;
      } catch (error) {
        outcome.reject(new Error(`Window ${label} failed: ${errorText(error)}`));
      }
      await outcome.promise;
    } catch (error) {
      // A refused creation made nothing: a window that already has this label keeps its keys.
      if (made) await new HostWindow(label, this.bridge).destroy().catch(() => {});
      if (made || !(await this.exists(label).catch(() => false))) await this.forgetKept(label);
      throw error;
    } finally {
      clearTimeout(timer);
      for (const stop of stops) stop();
    }
  }

  /** Removes what is kept for a window: its address, Bibles, layout and sheet. */
  async forgetKept(label: string): Promise<void> {
    await Promise.all(
      [`window:${label}`, BibleStore.keyFor(label), Preferences.keyFor(label), Sheets.key(label)].map((key) =>
        label === 'main' && key !== `window:${label}` ? Promise.resolve(false) : this.storage.forget(key),
      ),
    );
  }

  /** Reopens the windows that were open when the program last ended. */
  async restore(): Promise<void> {
    const keys = (await this.storage.keys()).filter((key) => key.startsWith('window:'));
    const open = await this.labels();
    await Promise.all(
      keys.map(async (key) => {
        const label = key.slice('window:'.length);
        if (open.includes(label) || this.creating.has(label)) return;
        const address = await this.storage.get<unknown>(key);
        if (!isRestorableLabel(label) || !isAppAddress(address)) {
          // Nothing this program wrote: dropped rather than opened.
          await this.storage.forget(key);
          return;
        }
        await this.create(label, address, kindOf(label) === 'panel' ? WindowManager.PANEL : {}).catch((error) => console.warn(errorText(error)));
      }),
    );
  }

  /** A toast in the working window. */
  async toast(kind: string, text: string, options: unknown = null): Promise<void> {
    await this.invoke(await this.focused(), 'toast', kind, text, options ?? undefined);
  }

  /** Opens a sheet in a panel window of its own, or brings that panel forward. */
  async panel(sheet: string, options: PackedSheet | Record<string, unknown> = {}): Promise<string> {
    const entry = SHEETS[sheet];
    const props = ((options as PackedSheet).props ?? {}) as StageProps;
    const id = entry?.id?.(props) || Date.now().toString(36);
    const label = `panel-${sheet.replace(/^sheet-/, '')}-${id}`;
    if (await this.exists(label)) await this.invoke(label, 'window', 'ensureWindowIsVisible');
    else await this.create(label, Sheets.url(sheet, Sheets.pack(sheet, options as PackedSheet)), WindowManager.PANEL);
    return label;
  }

  /** The receiving end of moving a sheet here. */
  sheet(name: string, options: PackedSheet): Promise<void> {
    return Sheets.push(this.container.make<Stage>('stage'), name, { ...options });
  }

  async hosts(): Promise<WindowEntry[]> {
    return this.titled((await this.labels()).filter((id) => !['tray', 'panel'].includes(kindOf(id))));
  }

  async list(): Promise<(WindowEntry & { kind: WindowKind })[]> {
    const labels = (await this.labels()).filter((id) => id !== 'tray');
    const visible = await Promise.all(labels.map((id) => new HostWindow(id, this.bridge).isVisible().catch(() => false)));
    const entries = await this.titled(labels.filter((_, i) => visible[i]));
    return entries.map((entry) => ({ ...entry, kind: kindOf(entry.id) }));
  }

  async focus(label: string): Promise<void> {
    if (await this.exists(label)) await this.invoke(label, 'window', 'ensureWindowIsVisible');
  }

  async pin(windowId: string, sheet: string, options: PackedSheet): Promise<void> {
    await Sheets.moveTo(windowId, sheet, options);
    await this.close();
  }

  popupMenu(entries: MenuEntry[]): Promise<string | null> {
    return popupMenu(entries as MenuItem[], this.bridge);
  }

  followed(): string | null {
    return this.container.bound('follow') ? ((this.container.make('follow') as { window?: string | null }).window ?? null) : null;
  }

  // ---- closing and quitting ----

  /** Asks every window but the tray whether it may close; ends the program when none refuses. */
  async quit(): Promise<boolean> {
    const labels = (await this.labels()).filter((id) => id !== 'tray');
    const answers = await Promise.all(labels.map((id) => this.mayClose(id)));
    if (answers.includes(false)) return false;
    await this.bridge.invoke('quit');
    return true;
  }

  /** A window's answer to closing; no answer within the bound counts as agreement. */
  mayClose(label: string): Promise<boolean> {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const silence = new Promise<boolean>((resolve) => (timer = setTimeout(() => resolve(true), this.mayCloseTimeout)));
    const answer = this.invoke<boolean>(label, 'window', 'answerMayClose').then(
      (value) => value !== false,
      // A window that is gone, or cannot be asked, holds nothing back.
      () => true,
    );
    return Promise.race([answer, silence]).finally(() => clearTimeout(timer));
  }

  async answerMayClose(): Promise<boolean> {
    const may = this.app.mayClose();
    if (!may) await this.ensureWindowIsVisible();
    return may;
  }

  openOnWeb(): Promise<unknown> {
    const here = typeof location === 'undefined' ? '' : `${location.pathname}${location.search}${location.hash}`;
    return this.bridge.invoke('plugin:opener|open_url', { url: `${this.webAddress.replace(/\/$/, '')}${here}` });
  }

  async close(): Promise<void> {
    await this.window.close();
  }

  async closeAll(): Promise<void> {
    const labels = (await this.labels()).filter((id) => id !== 'tray');
    await Promise.all(labels.map((id) => new HostWindow(id, this.bridge).close().catch(() => null)));
  }

  async minimize(): Promise<void> {
    await this.window.minimize();
  }

  async maximize(): Promise<void> {
    await this.window.toggleMaximize();
  }

  async ensureWindowIsVisible(): Promise<void> {
    await this.window.unminimize();
    await this.window.show();
    await this.window.setFocus();
  }

  tileLeft(): Promise<void> {
    return this.tile('left');
  }

  tileRight(): Promise<void> {
    return this.tile('right');
  }

  async tile(side: 'left' | 'right'): Promise<void> {
    const monitor = await this.window.currentMonitor();
    if (!monitor) return;
    if (await this.window.isMaximized()) await this.window.unmaximize();
    const rect = tileRect(monitor.workArea, side, await this.window.frame());
    await this.window.setSize({ width: rect.width, height: rect.height });
    await this.window.setPosition({ x: rect.x, y: rect.y });
  }

  // ---- focus ----

  /** Main window: follows the focus reports of the windows other than panels. */
  async trackFocus(callback: (label: string) => unknown = () => {}): Promise<void> {
    this.stops.push(
      await this.listen<string>(WindowManager.FOCUSED, (event: HostEvent<string>) => {
        const label = event.payload;
        if (typeof label !== 'string' || event.source !== label || kindOf(label) === 'panel') return;
        this.last = label;
        callback(label);
      }),
    );
  }

  /** Tells "main" when this window gains the focus, and once at boot when it has it. */
  async reportFocus(): Promise<void> {
    const report = () => this.bridge.emitTo('main', WindowManager.FOCUSED, this.label).catch(() => {});
    this.stops.push(await this.listen('host://focus', () => void report()));
    if (await this.window.isFocused().catch(() => false)) await report();
  }

  /** Windows other than "main" and "tray": close tasks, and closing only when the page agrees. */
  async guardClose(): Promise<void> {
    // The note store gives this window's note locks back with a close task of its own.
    this.app.beforeClose(() => this.forgetKept(this.label));
    this.stops.push(
      await this.listen('host://close-requested', async (event) => {
        if (event.source !== null) return;
        let agreed = true;
        try {
          agreed = await this.app.requestClose();
        } catch (error) {
          // A close task that failed does not keep the window open.
          console.warn(errorText(error));
        }
        if (agreed) await this.window.destroy();
      }),
    );
  }

  stop(): void {
    for (const stop of this.stops.splice(0)) stop();
  }
}
