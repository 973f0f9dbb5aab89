/**
 * The composition root of the tray popover. It stays out of `mainRoot.ts` so that the hidden tray page
 * loads and runs only its own providers, not those of the main interface.
 */
import { Application } from '../framework/application';
import { StorageServiceProvider } from '../framework/providers';
import { TrayForwardingProvider } from '../desktop/tray/TrayForwardingProvider';
import { WindowServiceProvider } from '../desktop/WindowServiceProvider';
import { ApiServiceProvider } from '../data/providers';
import { BibleServiceProvider, LanguagesServiceProvider } from '../bible/providers';
import { PlatformServiceProvider } from '../framework/platform';
import { PreferencesServiceProvider } from '../windows/PreferencesServiceProvider';
import { LayoutServiceProvider } from '../windows/LayoutServiceProvider';
import { AudioServiceProvider } from '../audio/providers';
import { SchedulesServiceProvider } from '../schedules/provider';
import { LibraryServiceProvider } from '../library/provider';
import { configuration } from '../config';

export function trayProviders() {
  return [
    new StorageServiceProvider(),
    new PlatformServiceProvider(),
    new TrayForwardingProvider(),
    new PreferencesServiceProvider(),
    new LayoutServiceProvider(),
    new ApiServiceProvider(),
    new LanguagesServiceProvider(),
    new BibleServiceProvider(),
    new AudioServiceProvider(),
    new LibraryServiceProvider(),
    new SchedulesServiceProvider(false),
    new WindowServiceProvider(),
  ];
}

export const trayApplication = Application.configure({ config: {} }).use(configuration).withProviders(trayProviders());
