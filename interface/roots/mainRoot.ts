/**
 * The composition root of every window but the tray (the tray's is `trayRoot.ts`, kept apart so
 * that its page loads none of the rest). Providers register in list order, then boot in the same
 * order. The Bible provider is given the reader here, so the tray's page stays free of it.
 */
import { Application } from '../framework/application';
import { LogServiceProvider, SchedulerServiceProvider, StorageServiceProvider } from '../framework/providers';
import { WindowServiceProvider } from '../desktop/WindowServiceProvider';
import { ApiServiceProvider, UserServiceProvider } from '../data/providers';
import { NotesServiceProvider } from '../notes/providers';
import { BibleServiceProvider, LanguagesServiceProvider } from '../bible/providers';
import { RoutePatternServiceProvider, UiServiceProvider } from '../shell/providers';
import { isNativeDesktop, PlatformServiceProvider } from '../framework/platform';
import { SearchServiceProvider } from '../search/providers';
import { DeeplinkServiceProvider } from '../sharing/deeplinks';
import { PreferencesServiceProvider } from '../windows/PreferencesServiceProvider';
import { LayoutServiceProvider } from '../windows/LayoutServiceProvider';
import { AudioServiceProvider } from '../audio/providers';
import { SchedulesServiceProvider } from '../schedules/provider';
import { ExplorerServiceProvider } from '../explorer/provider';
import { ShareServiceProvider } from '../sharing/ShareServiceProvider';
import { LibraryServiceProvider } from '../library/provider';
import { NotificationServiceProvider, UpdateServiceProvider } from '../notifications/providers';
import { readerViews } from '../reader';
import { configuration } from '../config';

export function mainProviders() {
  return [
    RoutePatternServiceProvider,
    LogServiceProvider,
    SchedulerServiceProvider,
    StorageServiceProvider,
    PlatformServiceProvider,
    DeeplinkServiceProvider,
    PreferencesServiceProvider,
    ApiServiceProvider,
    UiServiceProvider,
    UserServiceProvider,
    LanguagesServiceProvider,
    new BibleServiceProvider(isNativeDesktop, readerViews),
    LayoutServiceProvider,
    AudioServiceProvider,
    LibraryServiceProvider,
    ExplorerServiceProvider,
    SchedulesServiceProvider,
    NotesServiceProvider,
    SearchServiceProvider,
    ShareServiceProvider,
    NotificationServiceProvider,
    WindowServiceProvider,
    UpdateServiceProvider,
  ];
}

export const application = Application.use(configuration).withProviders(mainProviders());
