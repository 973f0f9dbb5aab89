/**
 * Providers of subsystems that are not built yet. Each holds its place in the provider lists, so
 * the order of registration and boot is fixed from the start; each moves to its own subsystem's
 * folder, with its services, when that subsystem is built.
 */
import { ServiceProvider } from '../application';
import type { Container } from '../container';
import { AppWindow } from '../../windows/AppWindow';

export class TrayForwardingProvider extends ServiceProvider {}

/** So far only the current window's identity; the window manager and its services come later. */
export class WindowServiceProvider extends ServiceProvider {
  override register(container: Container): void {
    container.singleton(AppWindow, () => AppWindow.current);
  }
}
