import { ServiceProvider } from '../framework/application';
import type { Container } from '../framework/container';
import type { ConfigRepository } from '../framework/config';
import type { StorageRepository } from '../framework/storage';
import { AppWindow } from '../windows/AppWindow';
import { Sheets } from '../shell/sheets';
import type { Router } from '../shell/router';
import type { Stage } from '../shell/stage';
import { Toasts } from '../shell/toasts';
import { isNativeDesktop } from '../sharing/platform';
import { FollowService } from './FollowService';
import { hostBridge, type Bridge } from './host';
import { StatusBar } from './StatusBar';
import { WindowManager } from './WindowManager';
import { WindowRouter } from './WindowRouter';
import type { AppMenu } from './menu/AppMenu';
import { Links } from './Links';
import { StorageSync } from './StorageSync';

/** The tray applet, as far as the window layer needs it. */
export interface TrayApplet {
  openPopover(tab: string): unknown;
  destroy?(): unknown;
}

/**
 * The window layer of every window: the window's identity, toasts, following and the status bar
 * everywhere; on the native desktop also the window manager, cross-window calls, routing to other
 * windows, focus reports and close guards.
 */
export class WindowServiceProvider extends ServiceProvider {
  /** Boots the tray applet in "main" and "tray" when the window "tray" exists. */
  static bootApplet: (container: Container) => Promise<TrayApplet | null> = (container) =>
    import('./tray/Applet').then(({ Applet }) => Applet.boot(container));

  applet: Promise<TrayApplet | null>;
  resolveApplet: (applet: TrayApplet | null) => void = () => {};
  windows: Promise<WindowManager>;
  menu: AppMenu | null = null;
  stops: (() => void)[] = [];
  resolveWindows: (manager: WindowManager) => void = () => {};

  constructor(
    readonly native: boolean = isNativeDesktop,
    readonly bridge: Bridge = hostBridge,
    readonly app: AppWindow = AppWindow.current,
  ) {
    super();
    this.applet = new Promise((resolve) => (this.resolveApplet = resolve));
    this.windows = new Promise((resolve) => (this.resolveWindows = resolve));
  }

  override register(container: Container): void {
    container.instance('tray', this.applet);
    container.singleton(AppWindow, () => this.app);
    container.singleton('toast', () => Toasts.local);
    container.reactive(FollowService, (c: Container) => new FollowService(c, this.bridge, this.app));
    container.alias('follow', FollowService);
    container.reactive(StatusBar, () => new StatusBar());
    container.alias('statusbar', StatusBar);
    if (!this.native) return;
    // Bound from the start, so that providers booting earlier (the note store) see that this
    // window answers cross-window calls; made when first asked for.
    container.singleton(WindowManager, (c: Container) => {
      const config = c.bound('config') ? c.make<ConfigRepository>('config') : null;
      return new WindowManager({
        container: c,
        storage: c.make<StorageRepository>('storage'),
        bridge: this.bridge,
        appWindow: this.app,
        appName: String(config?.get('app.name', 'Scrollwick') ?? 'Scrollwick'),
        webAddress: String(config?.get('links.web', '') ?? ''),
      });
    });
    container.alias('window', WindowManager);
  }

  override async boot(container: Container): Promise<void> {
    if (!this.native) {
      this.resolveApplet(null);
      return;
    }
    if (this.app.id !== 'tray') {
      new WindowRouter(container.make<Router>('router'), container.make<Stage>('stage'), container.make<StorageRepository>('storage'), this.windows, this.app).install();
    }
    await this.bootDesktop(container);
  }

  async bootDesktop(container: Container): Promise<void> {
    const manager = container.make(WindowManager);
    Sheets.connect(manager);
    this.resolveWindows(manager);

    const id = this.app.id;
    void manager
      .labels()
      .then((labels) => ((id === 'main' || id === 'tray') && labels.includes('tray') ? WindowServiceProvider.bootApplet(container) : null))
      .catch((error) => (console.error(error), null))
      .then((applet) => this.resolveApplet(applet));
    if (id === 'tray') {
      this.stops.push(StorageSync.reading(container));
      return;
    }
    this.stops.push(StorageSync.stores(container), new Links(this.app, manager).listen());
    // Captions and menu bars follow the window's theme.
    const paint = () => void this.bridge.invoke('paint_chrome').catch(() => null);
    this.stops.push(await this.bridge.listen('host://theme-changed', paint));

    await manager.receive();
    if (id === 'main') await manager.trackFocus(() => void this.menu?.follow());
    await manager.reportFocus();
    if (this.app.kind === 'bible') await container.make<FollowService>('follow').broadcast();
    if (this.app.kind !== 'panel') await Sheets.restore(container.make<Stage>('stage'));
    if (id !== 'main') {
      paint();
      await manager.guardClose();
      await this.bridge.emit(WindowManager.READY, id);
      return;
    }
    manager.restore().catch((error) => console.error('Failed to reopen the windows.', error));
    // The menu bar's code loads once the window is up: the first screen does not wait for it.
    const { AppMenu } = await import('./menu/AppMenu');
    this.menu = new AppMenu(container, manager, undefined, this.bridge);
    await this.menu.boot();
  }

  override destroy(): void {
    for (const stop of this.stops.splice(0)) stop();
    this.menu?.destroy();
    void this.applet.then((applet) => applet?.destroy?.());
  }
}
