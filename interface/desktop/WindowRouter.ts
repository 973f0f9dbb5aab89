import type { StorageRepository } from '../framework/storage';
import { AppWindow, type RouteParams } from '../windows/AppWindow';
import type { Bindings, Router } from '../shell/router';
import type { Stage } from '../shell/stage';

interface Opener {
  open(kind: string, route: string, bindings: Bindings, requestedId: string | null): Promise<unknown>;
}

/**
 * Sends navigations to the window that shows them, and keeps each window's address so that the
 * window reopens where it was.
 */
export class WindowRouter {
  constructor(
    readonly router: Router,
    readonly stage: Stage,
    readonly storage: StorageRepository,
    readonly windows: Promise<Opener>,
    readonly app: AppWindow = AppWindow.current,
  ) {}

  install(): this {
    const push = this.router.push.bind(this.router);
    const replace = this.router.replace.bind(this.router);
    this.router.push = (route: string, bindings: Bindings = {}) => {
      const target = this.app.take();
      const kind = AppWindow.KINDS[route];
      if (kind === undefined || target === this.app.id || (target === null && this.app.shows(route, bindings as RouteParams))) {
        push(route, bindings);
        this.remember();
        return this.router;
      }
      void this.windows.then((windows) => windows.open(kind, route, bindings, target)).catch((error) => console.error(error));
      // A window never stays empty.
      if (!this.stage.stack.find('screen')) this.router.fallbackAction();
      return this.router;
    };
    this.router.replace = (route: string, bindings: Bindings = {}) => {
      replace(route, bindings);
      this.remember();
      return this.router;
    };
    return this;
  }

  remember(): void {
    if (this.app.isMain || this.app.id === 'tray' || typeof location === 'undefined') return;
    void this.storage.put(`window:${this.app.id}`, `${location.pathname}${location.search}`);
  }
}
