import { ServiceProvider } from '../framework/application';
import type { Container } from '../framework/container';
import { loadOnce } from '../framework/onDemand';
import { whenStarted } from '../framework/later';
import { AppWindow } from '../windows/AppWindow';
import type { Router } from '../shell/router';
import type { Stage } from '../shell/stage';
import type { StorageRepository } from '../framework/storage';
import { Toasts } from '../shell/toasts';
import { isNativeDesktop } from '../framework/platform';
import { hostBridge, type Bridge } from './bridgePort';
import { StatusBar } from './StatusBar';
import type { WindowManager } from './WindowManager';
import { WindowRouter } from './WindowRouter';
import type { AppMenu } from './menu/AppMenu';
import type { TrayApplet } from './desktopBoot';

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
  desktop: () => Promise<typeof import('./desktopBoot')> = () => Promise.reject(new Error('No window layer in this window.'));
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
    container.reactive(StatusBar, () => new StatusBar());
    container.alias('statusbar', StatusBar);
    // Following and, on the desktop, the window manager: their code loads as the window layer
    // boots (in "main" once its first chapter is on screen), or at once when first asked for.
    this.desktop = loadOnce(() =>
      import('./desktopBoot').then((body) => {
        if (container.bodies.has('follow')) body.bindWindowLayer(container, this.bridge, this.app, this.native);
        return body;
      }),
    );
    container.later(this.native ? ['follow', 'window'] : ['follow'], this.desktop);
  }

  override async boot(container: Container): Promise<void> {
    if (!this.native) {
      this.resolveApplet(null);
      await this.desktop().catch((error) => console.error('Failed to load the window layer.', error));
      return;
    }
    if (this.app.id !== 'tray') {
      new WindowRouter(container.make<Router>('router'), container.make<Stage>('stage'), container.make<StorageRepository>('storage'), this.windows, this.app).install();
    }
    if (this.app.id === 'main') {
      // Captions and menu bars follow the window's theme from the start.
      this.stops.push(await this.bridge.listen('host://theme-changed', () => void this.paintChrome()));
      // The rest waits for the first chapter: no other window exists yet to call this one, and
      // the menu bar, the restored windows and sheets come after the text. A call that comes
      // earlier loads the window manager at once.
      await whenStarted();
    }
    await this.bootDesktop(container);
  }

  paintChrome(): Promise<unknown> {
    return this.bridge.invoke('paint_chrome').catch(() => null);
  }

  async bootDesktop(container: Container): Promise<void> {
    const body = await this.desktop();
    await body.bootDesktop(this, container);
  }

  override destroy(): void {
    for (const stop of this.stops.splice(0)) stop();
    this.menu?.destroy();
    void this.applet.then((applet) => applet?.destroy?.());
  }
}
