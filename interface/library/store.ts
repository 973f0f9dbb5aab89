// The library store "library", booted once the window's first chapter is on screen.
import type { Container } from '../framework/container';
import { StorageRepository } from '../framework/storage';
import type { Bindings, Router } from '../shell/router';
import { AppWindow } from '../windows/AppWindow';
import { isNativeDesktop } from '../framework/platform';
import { LibraryStore, type PopOutStatusBar } from './LibraryStore';

export function bootLibraryStore(container: Container): () => void {
  container.singleton(LibraryStore, (c: Container) => new LibraryStore(c.make(StorageRepository)));
  container.alias('library', LibraryStore);
  const store = container.make<LibraryStore>(LibraryStore);
  store.hydrate().catch((error) => console.error('Failed to read the library settings.', error));
  let stop = () => {};
  // On the desktop the window layer's storage sync reloads it in every window but the tray.
  if (typeof window !== 'undefined' && (!isNativeDesktop || AppWindow.current.id === 'tray')) {
    const onStorage = (event: StorageEvent) => {
      if (event.key === store.storageKey) void store.hydrate();
    };
    window.addEventListener('storage', onStorage);
    stop = () => window.removeEventListener('storage', onStorage);
  }
  if (container.bound('router')) {
    const router = container.make<Router>('router');
    store.popOut = {
      window: () => AppWindow.current,
      statusbar: () => (container.bound('statusbar') ? container.make<PopOutStatusBar>('statusbar') : null),
      push: (route, bindings) => router.push(route, bindings as Bindings),
    };
  }
  return stop;
}
