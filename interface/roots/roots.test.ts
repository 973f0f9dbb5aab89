// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Application } from '../framework/application';
import { setContainer } from '../framework/container';
import { application } from './mainRoot';
import { trayApplication } from './trayRoot';

afterEach(() => setContainer(null));

describe('Composition roots', () => {
  const names = (app: Application) => app.providers.map((provider) => provider.constructor.name);

  it('lists the main window providers in order', () => {
    expect(names(application)).toEqual([
      'RoutePatternServiceProvider', 'LogServiceProvider', 'SchedulerServiceProvider', 'StorageServiceProvider',
      'PlatformServiceProvider', 'DeeplinkServiceProvider', 'PreferencesServiceProvider', 'ApiServiceProvider',
      'UiServiceProvider', 'UserServiceProvider', 'LanguagesServiceProvider', 'BibleServiceProvider',
      'LayoutServiceProvider', 'AudioServiceProvider', 'LibraryServiceProvider', 'ExplorerServiceProvider',
      'SchedulesServiceProvider', 'NotesServiceProvider', 'SearchServiceProvider', 'ShareServiceProvider',
      'NotificationServiceProvider', 'WindowServiceProvider', 'UpdateServiceProvider',
    ]);
  });

  it('lists the tray providers in order', () => {
    expect(names(trayApplication)).toEqual([
      'StorageServiceProvider', 'PlatformServiceProvider', 'TrayForwardingProvider', 'PreferencesServiceProvider',
      'LayoutServiceProvider', 'ApiServiceProvider', 'LanguagesServiceProvider', 'BibleServiceProvider',
      'AudioServiceProvider', 'LibraryServiceProvider', 'SchedulesServiceProvider', 'WindowServiceProvider',
    ]);
  });

  it('boots the main application with its framework services', async () => {
    vi.useFakeTimers();
    try {
      const { container, stop } = application.run();
      expect(container.make('config').get('app.name')).toBe('Scrollwick');
      expect(container.make('storage')).toBe(container.make('storage'));
      expect(container.make('platform')).not.toBe(container.make('platform'));
      expect(container.make('scheduler')).toBe(container.make('scheduler'));
      const task = vi.fn();
      container.make('scheduler').do(task);
      vi.advanceTimersByTime(999);
      expect(task).not.toHaveBeenCalled();
      vi.advanceTimersByTime(1);
      expect(task).toHaveBeenCalledOnce();
      stop();
      expect(vi.getTimerCount()).toBe(0);
    } finally {
      vi.useRealTimers();
    }
    // The boot asked for the device registration and the markings' sync, whose code loads on
    // demand: let it arrive before this file's environment is torn down.
    await Promise.all([import('../markings/changes'), import('../data/registration')]);
  });
});
