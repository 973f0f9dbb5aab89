import { ServiceProvider } from '../framework/application';
import type { Container } from '../framework/container';
import { listen, type Unlisten } from '../framework/bridge';
import { isNative } from '../framework/runtime';
import { StorageRepository } from '../framework/storage';
import type { Stage } from '../shell/stage';
import { Platform, type PlatformService } from '../framework/platform';
import { Preferences } from './Preferences';
import { onDemand } from '../framework/onDemand';
import { announceCacheCleared } from './cacheCleared';

// The preference sheets load when first shown.
const PreferencesSheet = onDemand(() => import('./PreferencesSheet').then((m) => m.PreferencesSheet), 'PreferencesSheet');
const VoicePreferenceSheet = onDemand(() => import('./PreferencesSheet').then((m) => m.VoicePreferenceSheet), 'VoicePreferenceSheet');

/**
 * Binds the window's observable `Preferences` (alias "preferences"); its boot loads them and,
 * inside the host, takes every other window's changes from "preferences:sync".
 */
export class PreferencesServiceProvider extends ServiceProvider {
  unlisten: Unlisten | null = null;
  stopped = false;

  override register(container: Container): void {
    container.reactive(
      Preferences,
      (c: Container) =>
        new Preferences(c.make(StorageRepository), c.make<PlatformService>(Platform), {
          services: (name) => (c.bound(name) ? c.make(name) : undefined),
        }),
    );
    container.alias('preferences', Preferences);
    container.tag('preferences', 'reactive');
  }

  override boot(container: Container): void {
    this.stopped = false;
    const preferences = container.make<Preferences>(Preferences);
    preferences.load().catch((error) => console.error('Failed to load the preferences.', error));
    announceCacheCleared();
    if (container.bound('stage')) {
      container.make<Stage>('stage').register('sheet-preferences', PreferencesSheet).register('sheet-select-voice', VoicePreferenceSheet);
    }
    if (!isNative) return;
    listen<unknown>(Preferences.SYNC_EVENT, (event) => {
      void preferences.hydrate(event.payload);
    }).then(
      (unlisten) => {
        if (this.stopped) unlisten();
        else this.unlisten = unlisten;
      },
      (error) => console.error('Failed to follow the preferences of other windows.', error),
    );
  }

  override destroy(container: Container): void {
    this.stopped = true;
    this.unlisten?.();
    this.unlisten = null;
    if (container.bound(Preferences)) container.make<Preferences>(Preferences).stop();
  }
}
