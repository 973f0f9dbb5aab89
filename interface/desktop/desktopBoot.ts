// The window layer's part on the native desktop: the window manager "window", cross-window calls,
// focus reports, close guards, the stores' storage sync, window links and the menu bar.
import type { Container } from '../framework/container';
import type { ConfigRepository } from '../framework/config';
import type { StorageRepository } from '../framework/storage';
import type { AppWindow } from '../windows/AppWindow';
import { Sheets } from '../shell/sheets';
import type { Stage } from '../shell/stage';
import { FollowService } from './FollowService';
import type { Bridge } from './host';
import { WindowManager } from './WindowManager';
import { Links } from './Links';
import { StorageSync } from './StorageSync';
import type { AppMenu } from './menu/AppMenu';

/** The tray applet, as far as the window layer needs it. */
export interface TrayApplet {
  openPopover(tab: string): unknown;
  destroy?(): unknown;
}

/** What the boot reads and sets of the window layer's provider (`WindowServiceProvider`). */
export interface WindowLayer {
  readonly app: AppWindow;
  readonly bridge: Bridge;
  readonly stops: (() => void)[];
  menu: AppMenu | null;
  resolveWindows(manager: WindowManager): void;
  resolveApplet(applet: TrayApplet | null): void;
  paintChrome(): Promise<unknown>;
}

/** The provider's class, which boots the tray applet. */
interface AppletBooter {
  bootApplet(container: Container): Promise<TrayApplet | null>;
}

/** Binds following ("follow") and, on the desktop, the window manager ("window"), where not bound yet. */
export function bindWindowLayer(container: Container, bridge: Bridge, app: AppWindow, native: boolean): void {
  if (!container.bound('follow')) {
    container.reactive(FollowService, (c: Container) => new FollowService(c, bridge, app));
    container.alias('follow', FollowService);
  }
  if (!native || container.bound('window')) return;
  container.singleton(WindowManager, (c: Container) => {
    const config = c.bound('config') ? c.make<ConfigRepository>('config') : null;
    return new WindowManager({
      container: c,
      storage: c.make<StorageRepository>('storage'),
      bridge,
      appWindow: app,
      appName: String(config?.get('app.name', 'Scrollwick') ?? 'Scrollwick'),
      webAddress: String(config?.get('links.web', '') ?? ''),
    });
  });
  container.alias('window', WindowManager);
}

export async function bootDesktop(provider: WindowLayer, container: Container): Promise<void> {
  const { app } = provider;
  const manager = container.make(WindowManager);
  Sheets.connect(manager);
  provider.resolveWindows(manager);

  const id = app.id;
  void manager
    .labels()
    .then((labels) => ((id === 'main' || id === 'tray') && labels.includes('tray') ? (provider.constructor as unknown as AppletBooter).bootApplet(container) : null))
    .catch((error) => (console.error(error), null))
    .then((applet) => provider.resolveApplet(applet));
  if (id === 'tray') {
    provider.stops.push(StorageSync.reading(container));
    return;
  }
  provider.stops.push(StorageSync.stores(container), new Links(app, manager).listen());
  // Captions and menu bars follow the window's theme (in "main" from the start).
  const paint = () => void provider.paintChrome();
  if (id !== 'main') provider.stops.push(await provider.bridge.listen('host://theme-changed', paint));

  await manager.receive();
  if (id === 'main') await manager.trackFocus(() => void provider.menu?.follow());
  await manager.reportFocus();
  if (app.kind === 'bible') await container.make<FollowService>('follow').broadcast();
  if (app.kind !== 'panel') await Sheets.restore(container.make<Stage>('stage'));
  if (id !== 'main') {
    paint();
    await manager.guardClose();
    await provider.bridge.emit(WindowManager.READY, id);
    return;
  }
  manager.restore().catch((error) => console.error('Failed to reopen the windows.', error));
  // The menu bar's code loads once the window is up: the first screen does not wait for it.
  const { AppMenu } = await import('./menu/AppMenu');
  provider.menu = new AppMenu(container, manager, undefined, provider.bridge);
  await provider.menu.boot();
}
