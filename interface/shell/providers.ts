import { ServiceProvider } from '../framework/application';
import type { Container } from '../framework/container';
import type { ConfigRepository } from '../framework/config';
import { registerPrompts } from '../notifications/providers';
import { onDemand } from '../framework/onDemand';
import { withMotion } from '../framework/motion';
import { Header } from './views/Header';
import { MainMenu } from './views/MainMenu';
import { Router } from './router';
import { MenuState, Stage } from './stage';
import { WindowTitle } from './title';
import { isNativeDesktop } from '../framework/platform';
import type { StorageRepository } from '../framework/storage';
import { watchStorageDamage } from './storageNotice';

// The celebration and its animation load when first shown, and so do the two modals.
const ConfettiEffect = onDemand(withMotion(() => import('./confetti').then((module) => module.ConfettiEffect)), 'ConfettiEffect');
const ConfirmModal = onDemand(() => import('./modals').then((module) => module.ConfirmModal), 'ConfirmModal');
const DeleteModal = onDemand(() => import('./modals').then((module) => module.DeleteModal), 'DeleteModal');
// The footer belongs to the web layout only; there it is fetched at once, beside the start's script.
const Footer = onDemand(() => import('./views/Footer').then((module) => module.Footer), 'Footer');
if (!isNativeDesktop) Footer.preload().catch((error: unknown) => console.error('Failed to load the footer.', error));

/** The two parameter patterns every window knows before any feature adds its own. */
export class RoutePatternServiceProvider extends ServiceProvider {
  override boot(container: Container): void {
    container
      .make<Router>('router')
      .pattern('ulid', /[a-z0-9]{26}/)
      .pattern('category', /books|study|courses|radio|collections/);
  }
}

/**
 * The shell's services (the side menu's state, the stage, the router and the window title) and its
 * general components: the base with its menu, the header and footer, the confirmation and deletion
 * modals and the confetti effect.
 */
export class UiServiceProvider extends ServiceProvider {
  override register(container: Container): void {
    container.reactive('menu', () => new MenuState());
    container.reactive('stage', (c: Container) => new Stage(c.make<MenuState>('menu')));
    container.singleton('router', () => new Router());
    container.reactive('title', (c: Container) => {
      const config = c.bound('config') ? c.make<ConfigRepository>('config') : null;
      const name = config?.get('app.name', 'Scrollwick');
      return new WindowTitle(typeof name === 'string' && name !== '' ? name : 'Scrollwick');
    });
  }

  override boot(container: Container): void {
    const stage = container.make<Stage>('stage');
    stage
      .register('menu', MainMenu)
      .register('header', Header)
      .register('footer', Footer)
      .register('modal-confirm', ConfirmModal)
      .register('modal-delete', DeleteModal)
      .register('confetti', ConfettiEffect)
      .pushBase('menu');
    registerPrompts(container, stage);
    if (container.bound('storage')) watchStorageDamage(container.make<StorageRepository>('storage'));
  }
}
