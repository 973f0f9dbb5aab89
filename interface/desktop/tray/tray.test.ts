import { describe, expect, it, vi } from 'vitest';
import { Container } from '../../framework/container';
import { READING_REST_MS, StorageSync } from '../StorageSync';
import { Applet, clickReopens, recolour, REOPEN_GUARD_MS } from './Applet';
import { TrayForwarding } from './TrayForwardingProvider';
import { FakeHost } from '../testing';
import { trayTab } from './followTab';
import { popoverFocus } from './leftFocus';
import { TrayTab } from './messages';

const storageEvent = (key: string | null, newValue: string | null = null) => Object.assign(new Event('storage'), { key, newValue });

describe('storage sync', () => {
  function windowWithStores() {
    const target = new EventTarget();
    const stores = {
      notes: { load: vi.fn() },
      markings: { reload: vi.fn() },
      bible: { hydratePrimary: vi.fn(), reload: vi.fn(), getKey: () => 'bibles' },
      schedules: { load: vi.fn() },
      library: { hydrate: vi.fn() },
      search: { load: vi.fn() },
    };
    const container = new Container();
    for (const [name, store] of Object.entries(stores)) container.instance(name, store);
    return { target, stores, container };
  }

  it.each([
    ['notes', 'notes', 'load'],
    ['markings', 'markings', 'reload'],
    ['schedules', 'schedules', 'load'],
    ['library', 'library', 'hydrate'],
    ['search-history', 'search', 'load'],
  ] as const)('a write of "%s" by another window reloads that store alone', (key, store, method) => {
    const { target, stores, container } = windowWithStores();
    const stop = StorageSync.stores(container, target as never);
    target.dispatchEvent(storageEvent(key));
    const called = Object.entries(stores).flatMap(([name, s]) => Object.entries(s).filter(([, fn]) => vi.isMockFunction(fn) && fn.mock.calls.length > 0).map(([m]) => `${name}.${m}`));
    expect(called).toEqual([`${store}.${method}`]);
    stop();
    target.dispatchEvent(storageEvent(key));
    expect((stores[store] as Record<string, ReturnType<typeof vi.fn>>)[method]).toHaveBeenCalledTimes(1);
  });

  it('the primary translation is taken from the written value; other keys are left alone', () => {
    const { target, stores, container } = windowWithStores();
    StorageSync.stores(container, target as never);
    target.dispatchEvent(storageEvent('bible:primary', '"spa"'));
    target.dispatchEvent(storageEvent('preferences:main', '{}'));
    expect(stores.bible.hydratePrimary.mock.calls).toEqual([['spa']]);
    expect([stores.markings.reload, stores.notes.load, stores.bible.reload].map((fn) => fn.mock.calls.length)).toEqual([0, 0, 0]);
  });

  it("the tray's reading follows the main window's Bible data and the primary once they rest", () => {
    vi.useFakeTimers();
    try {
      const { target, stores, container } = windowWithStores();
      const stop = StorageSync.reading(container, target as never);
      for (const key of ['bibles', 'bible:primary', 'bibles:bible-2', 'markings']) target.dispatchEvent(storageEvent(key));
      target.dispatchEvent(storageEvent('bibles:bible-2'));
      vi.advanceTimersByTime(READING_REST_MS - 1);
      expect(stores.bible.reload).not.toHaveBeenCalled();
      // Writes in quick succession (paging) are followed once, after the last.
      target.dispatchEvent(storageEvent('bibles'));
      vi.advanceTimersByTime(READING_REST_MS);
      expect(stores.bible.reload).toHaveBeenCalledTimes(1);
      target.dispatchEvent(storageEvent('bible:primary'));
      stop();
      vi.advanceTimersByTime(READING_REST_MS);
      expect(stores.bible.reload).toHaveBeenCalledTimes(1);
    } finally {
      vi.useRealTimers();
    }
  });
});

describe('tray applet', () => {
  it('a light taskbar turns every pixel orange and keeps its alpha; a dark one keeps the image', () => {
    const image = { width: 2, height: 1, rgba: btoa(String.fromCharCode(255, 255, 255, 200, 10, 20, 30, 0)) };
    expect(recolour(image, false)).toBe(image);
    const bytes = [...atob(recolour(image, true).rgba)].map((c) => c.charCodeAt(0));
    expect(bytes).toEqual([255, 145, 43, 200, 255, 145, 43, 0]);
  });

  it('the click that took the focus from the popover does not reopen it', () => {
    expect(clickReopens(1000, null)).toBe(true);
    expect(clickReopens(1000 + REOPEN_GUARD_MS - 1, 1000)).toBe(false);
    expect(clickReopens(1000 + REOPEN_GUARD_MS + 1, 1000)).toBe(true);
  });

  it('only a left click on release toggles the popover; a visible popover hides', async () => {
    const calls: string[] = [];
    let shown = false;
    const bridge = {
      invoke: vi.fn(async (command: string) => {
        calls.push(command);
        if (command === 'plugin:window|is_visible') return shown;
        if (command === 'open_popover') shown = true;
        if (command === 'plugin:window|hide') shown = false;
        return null;
      }),
    } as never;
    const applet = new Applet(new Container(), bridge, () => 10_000);
    for (const event of [{ type: 'Click', button: 'Right', state: 'Up' }, { type: 'Click', button: 'Left', state: 'Down' }]) await applet.onEvent(event);
    expect(calls).toEqual([]);
    await applet.onEvent({ type: 'Click', button: 'Left', state: 'Up' });
    await applet.onEvent({ type: 'Click', button: 'Left', state: 'Up' });
    expect(calls).toEqual(['plugin:window|is_visible', 'open_popover', 'plugin:window|is_visible', 'plugin:window|hide']);
    applet.hiddenOnBlurAt = 10_000 - 100;
    await applet.onEvent({ type: 'Click', button: 'Left', state: 'Up' });
    expect(calls.at(-1)).toBe('plugin:window|is_visible');
  });

  /** A popover's bridge whose window answers is_focused and is_visible from `state`. */
  function popoverBridge(state: { focused: boolean; visible: boolean }) {
    const handlers = new Map<string, ((event: { source: string | null; payload: unknown }) => void)[]>();
    const done: string[] = [];
    const bridge = {
      listen: vi.fn(async (event: string, handler: never) => {
        handlers.set(event, [...(handlers.get(event) ?? []), handler]);
        return () => handlers.set(event, (handlers.get(event) ?? []).filter((h) => h !== handler));
      }),
      invoke: vi.fn(async (command: string) => {
        if (command === 'plugin:window|is_focused') return state.focused;
        if (command === 'plugin:window|is_visible') return state.visible;
        if (command === 'plugin:window|hide') {
          state.visible = false;
          done.push('hide');
        }
        return null;
      }),
      emitTo: vi.fn(async (target: string, event: string) => void done.push(`${target} ${event}`)),
    } as never;
    const fire = async (event: string) => {
      const [source, name] = event.startsWith('other:') ? ['main', event.slice(6)] : [null, event];
      await Promise.all((handlers.get(name) ?? []).map((handler) => handler({ source, payload: null })));
    };
    return { bridge, handlers, done, fire };
  }

  it.each([
    ['a popover left before it was built hides once built', ['host://focus', 'host://blur'], false, true, ['hide', 'main tray:blurred']],
    ['one left and focused again stays', ['host://focus', 'host://blur', 'host://focus'], true, true, []],
    ['one left but focused when built stays', ['host://focus', 'host://blur'], true, true, []],
    ['one left but hidden by then (by a control or the icon) reports nothing', ['host://focus', 'host://blur'], false, false, []],
    ['one never focused yet (a window manager slow to give the focus) stays', [], false, true, []],
    ["one whose other window lost the focus stays", ['host://focus', 'other:host://blur'], false, true, []],
  ] as const)('%s', async (_, events, focused, visible, expected) => {
    const { bridge, handlers, done, fire } = popoverBridge({ focused, visible });
    await popoverFocus.follow(bridge);
    for (const event of events) await fire(event);
    await new Applet(new Container(), bridge).asPopover();
    expect(done).toEqual(expected);
    // It stops following once the popover listens itself.
    expect(handlers.get('host://focus')).toEqual([]);
  });

  it('a built popover that loses the focus hides and tells main; the focus loss after a hide tells nothing', async () => {
    const state = { focused: true, visible: true };
    const { bridge, done, fire } = popoverBridge(state);
    await popoverFocus.follow(bridge);
    await new Applet(new Container(), bridge).asPopover();
    state.focused = false;
    await fire('host://blur');
    expect(done).toEqual(['hide', 'main tray:blurred']);
    // Shown again, then hidden by a control, the icon or the program: the icon's next click must
    // open it again.
    Object.assign(state, { focused: true, visible: true });
    await fire('host://focus');
    Object.assign(state, { focused: false, visible: false });
    done.length = 0;
    await fire('host://blur');
    expect(done).toEqual([]);
  });

  it('the tab message goes before the popover opens', async () => {
    const order: string[] = [];
    const bridge = {
      invoke: vi.fn(async (command: string) => void order.push(command)),
      emitTo: vi.fn(async (target: string, event: string, payload: unknown) => void order.push(`${target} ${event} ${payload}`)),
    } as never;
    await new Applet(new Container(), bridge).openPopover('preferences');
    expect(order).toEqual(['tray tray:tab preferences', 'open_popover']);
  });

  it('the popover forwards stage and router calls to the working window, then hides', async () => {
    const sent: unknown[] = [];
    const bridge = {
      emitTo: vi.fn(async (...args: unknown[]) => void sent.push(args)),
      invoke: vi.fn(async (command: string, args: object) => void sent.push([command, args])),
    } as never;
    const forwarding = new TrayForwarding(bridge);
    const stage = forwarding.stage() as Record<string, (...args: unknown[]) => unknown>;
    expect(stage.register('x', null)).toBe(stage);
    expect(stage.getCurrentScreen()).toBeNull();
    stage.popSheet();
    stage.pushScreen('screen-schedule', { props: { type: 'reading' } });
    await new Promise((r) => setTimeout(r, 0));
    expect(sent).toEqual([
      ['main', 'tray:invoke', { target: 'window', method: 'run', args: ['stage', 'pushScreen', 'screen-schedule', { props: { type: 'reading' } }] }],
      ['plugin:window|hide', { target: 'tray' }],
    ]);
  });
});

describe('popover tab', () => {
  it('a tab asked for before the popover is built is the one it opens on; later asks and choices follow', async () => {
    const host = new FakeHost();
    host.add('main');
    host.add('tray');
    const settle = () => new Promise((resolve) => setTimeout(resolve, 5));
    await Promise.all([trayTab.follow(host.bridge('tray')), trayTab.follow(host.bridge('tray'))]);
    expect(host.windows.get('tray')!.listeners.get(TrayTab.channel)?.size).toBe(1);
    await new TrayTab('preferences').emit(host.bridge('main'));
    await host.bridge('main').emitTo('tray', TrayTab.channel, 'settings');
    await settle();
    // Built now: it reads the tab once and follows the changes.
    expect(trayTab.current()).toBe('preferences');
    const changes: string[] = [];
    const stop = trayTab.watch(() => changes.push(trayTab.current()));
    trayTab.set('audio');
    await new TrayTab('daily-word').emit(host.bridge('main'));
    await settle();
    stop();
    trayTab.set('preferences');
    expect(changes).toEqual(['audio', 'daily-word']);
  });
});
