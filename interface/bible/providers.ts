/**
 * Wires the Bible model and the markings into a window's application: the languages list
 * "languages", the Bible store "bible" and the marking store "markings", the passage routes and the
 * Bible screen. The adapters between the framework's services and the model's ports live here, so
 * the model itself stays free of the framework.
 */
import { proxy } from 'valtio/vanilla';
import { ServiceProvider } from '../framework/application';
import { optional, type Container } from '../framework/container';
import { emitTo, label, listen } from '../framework/bridge';
import { StorageRepository } from '../framework/storage';
import { OfflineStore, storagePort } from '../data/providers';
import { OfflineBibles } from '../data/offlineBibles';
import type { OfflineBibleStore } from '../data/offline';
import { createMarkingStore, MarkingStore, storageEvents, type MarkingStorage, type Registrar } from '../markings';
import type { Router } from '../shell/router';
import type { Stage } from '../shell/stage';
import { isNativeDesktop as hostIsNativeDesktop } from '../framework/platform';
import { AppWindow } from '../windows/AppWindow';
import { Preferences } from '../windows/Preferences';
import type { Bible } from './Bible';
import { BibleStore } from './BibleStore';
import { LanguageStore } from './languages';
import { webEnvironment, type LanguageLookup, type LayoutChoice, type Unlisten, type WindowEvents } from './ports';
import { BIBLE_ROUTE_PATTERNS, bibleRoutes, showCurrentChapter } from './routes';

/** The host's events as the Bible store uses them: each handler gets the payload and the sender. */
export function hostWindowEvents(
  bridge: { emitTo: typeof emitTo; listen: typeof listen } = { emitTo, listen },
): WindowEvents {
  return {
    emitTo: (target, event, payload) => bridge.emitTo(target, event, payload),
    listen: (event, handler) => bridge.listen(event, (message) => handler(message.payload, message.source)),
  };
}

interface LayoutPreferences {
  layout?: { mode?: unknown; unified?: unknown } | null;
}

/** A unified layout that shows the secondary translation, asked of this window's preferences. */
export function layoutChoice(preferences: () => LayoutPreferences | null): LayoutChoice {
  return {
    unifiedShowsSecondary() {
      const layout = preferences()?.layout;
      return layout?.mode === 'unified' && layout?.unified === 'secondary';
    },
  };
}

/** The storage repository for the markings, with the page's storage events from other windows. */
export function markingStorage(
  repository: StorageRepository,
  target: Pick<Window, 'addEventListener' | 'removeEventListener'> | null = typeof window === 'undefined' ? null : window,
): MarkingStorage {
  const storage: MarkingStorage = storagePort(repository);
  if (target) storage.onChange = storageEvents(target);
  return storage;
}

/** A window without the device registration (the tray) cannot sync its markings. */
const NO_REGISTRATION: Registrar = {
  ensureRegistered: () => Promise.reject(new Error('This window has no device registration.')),
};

/** The Bible screen and its pickers, and what the screen asks of a chapter. */
export interface BibleViews {
  register(stage: Pick<Stage, 'register'>): void;
  chapterIncludes(paragraph: boolean): string[];
}

/** The languages list "languages": shown from storage at once, refreshed from the service at boot. */
export class LanguagesServiceProvider extends ServiceProvider {
  override register(container: Container): void {
    container.reactive(
      LanguageStore,
      (c: Container) =>
        new LanguageStore({
          storage: storagePort(c.make(StorageRepository)),
          // Looked up when the refresh runs: the preferences decide which service is asked.
          preferences: {
            ready: async () => {
              await optional<Preferences>(c, Preferences)?.ready();
            },
          },
        }),
    );
    container.alias('languages', LanguageStore);
    container.tag('languages', 'reactive');
  }

  override boot(container: Container): void {
    container
      .make<LanguageStore>(LanguageStore)
      .init()
      .catch((error) => console.error('Failed to load the languages.', error));
  }
}

/**
 * The Bible store "bible" and the marking store "markings". Boot loads both, follows the language
 * pair of the paired window inside the host and other windows' markings through storage events,
 * and, in windows with a router and a stage, adds the passage routes and the Bible screen. The
 * screen comes from the composition root, so the tray, which shows no passages, loads none of it.
 */
export class BibleServiceProvider extends ServiceProvider {
  private stops: Unlisten[] = [];

  constructor(
    readonly nativeDesktop: boolean = hostIsNativeDesktop,
    readonly views: BibleViews | null = null,
  ) {
    super();
  }

  override register(container: Container): void {
    const nativeDesktop = this.nativeDesktop;
    container.singleton(BibleStore, (c: Container) => {
      const languages: LanguageLookup = {
        find: (iso3) => optional<LanguageStore>(c, LanguageStore)?.find(iso3),
      };
      const offline =
        nativeDesktop && c.bound(OfflineStore)
          ? new OfflineBibles({ store: c.make<OfflineBibleStore>(OfflineStore) })
          : null;
      // Observable, so views may watch it; the store's own state is replaced whole on each change.
      return proxy(
        new BibleStore({
          storage: storagePort(c.make(StorageRepository)),
          windowLabel: label(),
          isNativeDesktop: nativeDesktop,
          events: nativeDesktop ? hostWindowEvents() : null,
          layout: layoutChoice(() => optional<Preferences>(c, Preferences)),
          models: {
            languages,
            offline,
            environment: { isNativeDesktop: nativeDesktop, isOnline: webEnvironment.isOnline },
          },
        }),
      );
    });
    container.alias('bible', BibleStore);

    container.reactive(MarkingStore, (c: Container) =>
      createMarkingStore({
        storage: markingStorage(c.make(StorageRepository)),
        user: optional<Registrar>(c, 'user') ?? NO_REGISTRATION,
        send: (request) => request.get(),
      }),
    );
    container.alias('markings', MarkingStore);
    container.tag('markings', 'reactive');
  }

  override boot(container: Container): void {
    const store = container.make<BibleStore>(BibleStore);
    // On the observable object, so model reports and the paired window's pair reach the watchers.
    this.stops.push(store.start());

    const markings = container.make<MarkingStore>(MarkingStore);
    // On the desktop the window layer's storage sync reloads the markings in every window but the tray.
    if (!this.nativeDesktop || AppWindow.current.id === 'tray') this.stops.push(markings.followStorage());
    // Without a device registration a sync can only fail: such a window shows what is stored.
    const loading = container.bound('user') ? markings.load() : markings.reload();
    loading.catch((error) => console.error('Failed to load the markings.', error));

    if (container.bound('router') && container.bound('stage')) this.addRoutes(container, store);
  }

  override destroy(): void {
    for (const stop of this.stops.splice(0)) stop();
  }

  private addRoutes(container: Container, store: BibleStore): void {
    const router = container.make<Router>('router');
    const stage = container.make<Stage>('stage');
    for (const [name, expression] of Object.entries(BIBLE_ROUTE_PATTERNS)) router.pattern(name, expression);
    const views = this.views;
    const context = {
      store,
      stage,
      isKnownLanguage: (code: string) => optional<LanguageStore>(container, LanguageStore)?.find(code) !== undefined,
      preload: views
        ? (model: Bible) => model.preload(views.chapterIncludes(!!optional<Preferences>(container, Preferences)?.text?.paragraph))
        : undefined,
    };
    for (const route of bibleRoutes(context)) {
      router.route(route.name, route.pattern, (bindings) =>
        route.action(bindings).catch((error) => console.error('Failed to open the passage.', error)),
      );
    }
    router.fallback(() => showCurrentChapter(context));
    views?.register(stage);
  }
}
