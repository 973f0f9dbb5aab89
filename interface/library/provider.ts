// Wires the library into a window: the store "library", its screens and sheets, and the routes
// "library-category", "library", "radio" and "resource".
import { ServiceProvider } from '../framework/application';
import type { Container } from '../framework/container';
import { StorageRepository } from '../framework/storage';
import type { Bindings, Router } from '../shell/router';
import type { Stage } from '../shell/stage';
import { AppWindow } from '../windows/AppWindow';
import { LibraryStore, type PopOutStatusBar } from './LibraryStore';
import { isNativeDesktop } from '../sharing/platform';
import { onDemand } from '../framework/onDemand';

// The screens and sheets load when first shown (the PDF engine and the players with them).
const LibraryScreen = onDemand(() => import('./LibraryScreen').then((m) => m.LibraryScreen), 'LibraryScreen');
const ResourceScreen = onDemand(() => import('./ResourceScreen').then((m) => m.ResourceScreen), 'ResourceScreen');
const ResourceSheet = onDemand(() => import('./ResourceScreen').then((m) => m.ResourceSheet), 'ResourceSheet');
const RadioScreen = onDemand(() => import('./RadioScreen').then((m) => m.RadioScreen), 'RadioScreen');
const SelectRadioSheet = onDemand(() => import('./RadioScreen').then((m) => m.SelectRadioSheet), 'SelectRadioSheet');
const SelectOptionSheet = onDemand(() => import('./sheets').then((m) => m.SelectOptionSheet), 'SelectOptionSheet');
const VideoScreen = onDemand(() => import('./VideoScreen').then((m) => m.VideoScreen), 'VideoScreen');
const PdfScreen = onDemand(() => import('./PdfScreen').then((m) => m.PdfScreen), 'PdfScreen');

/** Section slugs an address may name; "study" shows the whole library. */
export const LIBRARY_CATEGORY_PATTERN = /videos|video|books|book|study|courses|radio|collections|collection/;

export const RESOURCE_INCLUDES = ['resource.meta', 'resource.links', 'resource.languages'];

export class LibraryServiceProvider extends ServiceProvider {
  override register(container: Container): void {
    container.singleton(LibraryStore, (c: Container) => new LibraryStore(c.make(StorageRepository)));
    container.alias('library', LibraryStore);
  }

  override boot(container: Container): void {
    const store = container.make<LibraryStore>(LibraryStore);
    store.hydrate().catch((error) => console.error('Failed to read the library settings.', error));
    // On the desktop the window layer's storage sync reloads it in every window but the tray.
    if (typeof window !== 'undefined' && (!isNativeDesktop || AppWindow.current.id === 'tray')) {
      window.addEventListener('storage', (event) => {
        if (event.key === store.storageKey) void store.hydrate();
      });
    }
    if (!container.bound('stage')) return;
    const stage = container.make<Stage>('stage');
    stage.register('screen-library', LibraryScreen);
    stage.register('screen-radio', RadioScreen);
    stage.register('screen-resource', ResourceScreen);
    stage.register('screen-video', VideoScreen);
    stage.register('screen-pdf', PdfScreen);
    stage.register('sheet-select-radio', SelectRadioSheet);
    stage.register('sheet-select-language', SelectOptionSheet);
    stage.register('sheet-resource', ResourceSheet);
    if (!container.bound('router')) return;
    const router = container.make<Router>('router');
    store.popOut = {
      window: () => AppWindow.current,
      statusbar: () => (container.bound('statusbar') ? container.make<PopOutStatusBar>('statusbar') : null),
      push: (route, bindings) => router.push(route, bindings as Bindings),
    };
    addLibraryRoutes(router, stage, store);
  }
}

/** The language a "resource" route asks in: the pushed search, else the page address, else English. */
export function routeLanguage(bindings: Bindings, address: string = typeof window === 'undefined' ? '' : window.location.search): string {
  return bindings.search?.iso3 || new URLSearchParams(address).get('iso3') || 'eng';
}

export function addLibraryRoutes(router: Router, stage: Stage, store: LibraryStore): void {
  router.pattern('category', LIBRARY_CATEGORY_PATTERN);
  router.route('library-category', '/library/:category', (bindings) => {
    stage.popScreen();
    stage.pushScreen('screen-library', { props: { category: bindings.category ?? null } });
  });
  router.route('library', '/library', () => {
    stage.popScreen();
    stage.pushScreen('screen-library');
  });
  router.route('radio', '/radio', () => {
    stage.popScreen();
    stage.pushScreen('screen-radio');
  });
  router.route('resource', '/library/:ulid', async (bindings) => {
    const id = String(bindings.ulid ?? '').toLowerCase();
    const resource = await store
      .get(id, routeLanguage(bindings), { expands: ['resource.attachment'], includes: RESOURCE_INCLUDES })
      .catch(() => null);
    stage.popScreen();
    stage.pushScreen('screen-library');
    if (!resource) return;
    void store.remember({ id: resource.id, iso3: resource.iso3, title: resource.title }).catch(() => {});
    stage.pushScreen('screen-resource', { props: { resource } });
  });
}
