/**
 * Wires the search into a window: the service "search" (observable), loaded at boot and loaded
 * again when another window writes the search history.
 */
import { ServiceProvider } from '../framework/application';
import type { Container } from '../framework/container';
import { StorageRepository } from '../framework/storage';
import { storagePort } from '../data/providers';
import { storageEvents } from '../markings/ports';
import { HISTORY_KEY, SearchService } from './SearchService';
import { isNativeDesktop } from '../framework/platform';
import { AppWindow } from '../windows/AppWindow';

export class SearchServiceProvider extends ServiceProvider {
  private stop: (() => void) | null = null;

  override register(container: Container): void {
    container.reactive(SearchService, (c: Container) => new SearchService(storagePort(c.make(StorageRepository))));
    container.alias('search', SearchService);
  }

  override boot(container: Container): void {
    const search = container.make<SearchService>(SearchService);
    search.load().catch((error) => console.error('Failed to load the search history.', error));
    // On the desktop the window layer's storage sync reloads it in every window but the tray.
    if (typeof window !== 'undefined' && (!isNativeDesktop || AppWindow.current.id === 'tray')) {
      this.stop = storageEvents(window)((key) => {
        if (key === HISTORY_KEY || key === null) void search.load();
      });
    }
  }

  override destroy(): void {
    this.stop?.();
    this.stop = null;
  }
}
