import { proxy } from 'valtio/vanilla';
import { ServiceProvider } from '../framework/application';
import type { Container } from '../framework/container';
import { LayoutManager } from './LayoutManager';
import { Preferences } from './Preferences';

/**
 * Binds the window's observable `LayoutManager` (alias "layout"). It starts measuring when first
 * made, once observable, so its measurements reach the views; destroy stops its size listeners.
 */
export class LayoutServiceProvider extends ServiceProvider {
  manager: LayoutManager | null = null;

  override register(container: Container): void {
    container.reactive(LayoutManager, (c: Container) => {
      this.manager = proxy(new LayoutManager(c.make<Preferences>(Preferences))).start();
      return this.manager;
    });
    container.alias('layout', LayoutManager);
    container.tag('layout', 'reactive');
  }

  override destroy(): void {
    this.manager?.stop();
    this.manager = null;
  }
}
