// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Application, ServiceProvider } from '../framework/application';
import { setContainer, type Container } from '../framework/container';
import type { HostObject } from '../framework/bridge';
import { StorageServiceProvider } from '../framework/providers';
import { UiServiceProvider } from '../shell/providers';
import type { Router } from '../shell/router';
import type { Stage } from '../shell/stage';
import { MarkingStore } from '../markings/MarkingStore';
import { settle } from '../markings/testing';
import { Bible } from './Bible';
import { BibleStore } from './BibleStore';
import { LanguageStore } from './languages';
import { readerViews } from '../reader';
import { BibleServiceProvider, LanguagesServiceProvider, layoutChoice } from './providers';

/** Binds a device registration, as the data layer does in every window but the tray. */
class FakeUserProvider extends ServiceProvider {
  readonly user = { ensureRegistered: vi.fn(async () => ({})) };
  override register(container: Container): void {
    container.singleton('user', () => this.user);
  }
}

interface FakeHost {
  host: HostObject;
  deliver(event: string, payload: unknown, source: string | null): void;
  invoke: ReturnType<typeof vi.fn>;
  unlistened: string[];
}

function installHost(label: string): FakeHost {
  const handlers = new Map<string, Set<(event: { event: string; payload: unknown; source: string | null }) => void>>();
  const unlistened: string[] = [];
  const invoke = vi.fn(async () => null);
  const host: HostObject = {
    label,
    os: { name: 'linux', version: '6', arch: 'x86_64', family: 'unix' },
    invoke,
    async listen(event, handler) {
      const set = handlers.get(event) ?? new Set();
      set.add(handler as never);
      handlers.set(event, set);
      return () => {
        unlistened.push(event);
        set.delete(handler as never);
      };
    },
  };
  window.__SWK_HOST__ = host;
  return {
    host,
    invoke,
    unlistened,
    deliver(event, payload, source) {
      for (const handler of handlers.get(event) ?? []) handler({ event, payload, source });
    },
  };
}

function record(primary: string, secondary: string | null, bibles: [string, number, number][]) {
  return {
    primary,
    secondary,
    sync: false,
    bibles: bibles.map(([language, book, chapter]) => ({
      language,
      book,
      chapter,
      downloaded: false,
      downloadedAt: null,
      audio: null,
      audioLocation: null,
    })),
  };
}

function seed(values: Record<string, unknown>) {
  for (const [key, value] of Object.entries(values)) localStorage.setItem(key, JSON.stringify(value));
}

const stored = (key: string) => JSON.parse(localStorage.getItem(key) ?? 'null');

let stop: (() => void) | null = null;

function run(providers: ServiceProvider[]): Container {
  const result = Application.configure({ config: {} }).withProviders(providers).run();
  stop = result.stop;
  return result.container;
}

beforeEach(() => {
  localStorage.clear();
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(() => {
  stop?.();
  stop = null;
  setContainer(null);
  delete window.__SWK_HOST__;
  vi.restoreAllMocks();
});

describe('the Bible provider in a window', () => {
  it('hydrates the stores from web storage and writes changes back', async () => {
    seed({
      bibles: record('eng', 'spa', [
        ['eng', 43, 3],
        ['spa', 19, 23],
      ]),
      'bible:primary': 'spa',
      languages: [{ iso3: 'spa', name: 'Spanish' }],
      markings: { '43003016': [{ id: 'M1', vx: '43003016', type: 'bookmark', evented_at: '2024-05-01T12:00:00.000Z' }] },
    });
    const users = new FakeUserProvider();
    const container = run([
      new StorageServiceProvider(),
      users,
      new LanguagesServiceProvider(),
      new BibleServiceProvider(false),
    ]);
    const bible = container.make<BibleStore>('bible');
    expect(container.make(BibleStore)).toBe(bible);
    await bible.load();
    await settle();

    // "bible:primary" (another window's choice) wins over the record's primary, and the new
    // primary opens where the record's primary stood.
    expect([bible.data().primary, bible.data().secondary]).toEqual(['spa', 'spa']);
    expect(bible.data().bibles.map((m) => [m.state.language, m.book(), m.chapter()])).toEqual([
      ['eng', 43, 3],
      ['spa', 43, 3],
    ]);
    expect(container.make<LanguageStore>('languages').find('spa')?.name).toBe('Spanish');
    // The models look their language up in the window's list.
    expect(bible.primary()!.language?.name).toBe('Spanish');

    bible.primary()!.chapter(24);
    await settle();
    expect(stored('bibles').bibles.find((b: { language: string }) => b.language === 'spa').chapter).toBe(24);

    const markings = container.make<MarkingStore>('markings');
    expect(container.make(MarkingStore)).toBe(markings);
    expect(markings.forVX('43003016').map((m) => m.id)).toEqual(['M1']);
    // A window with a device registration syncs at start (once the sync's code has loaded).
    await vi.waitFor(() => expect(users.user.ensureRegistered).toHaveBeenCalled());

    // Another window's write reaches this one through the storage event.
    seed({ markings: { '43003017': [{ id: 'M2', vx: '43003017', type: 'underline', evented_at: '2024-05-01T12:00:00.000Z' }] } });
    window.dispatchEvent(new StorageEvent('storage', { key: 'markings' }));
    await settle();
    expect(markings.forVX('43003017').map((m) => m.id)).toEqual(['M2']);
  });

  it('a window without a device registration (the tray) shows stored markings and does not sync', async () => {
    seed({ markings: { '43003016': [{ id: 'M1', vx: '43003016', type: 'bookmark', evented_at: '2024-05-01T12:00:00.000Z' }] } });
    const container = run([new StorageServiceProvider(), new LanguagesServiceProvider(), new BibleServiceProvider(false)]);
    await settle();
    const markings = container.make<MarkingStore>('markings');
    expect(markings.loaded).toBe(true);
    expect(markings.forVX('43003016').map((m) => m.id)).toEqual(['M1']);
    expect(console.error).not.toHaveBeenCalledWith('Failed to sync markings.', expect.anything());
  });

  it('adds the passage routes and the Bible screen where there is a router and a stage', async () => {
    seed({ languages: [{ iso3: 'spa', name: 'Spanish' }] });
    const container = run([
      new StorageServiceProvider(),
      new UiServiceProvider(),
      new LanguagesServiceProvider(),
      new BibleServiceProvider(false, readerViews),
    ]);
    const router = container.make<Router>('router');
    const stage = container.make<Stage>('stage');
    const bible = container.make<BibleStore>('bible');
    await bible.load();
    await settle();
    expect(Object.keys(router.routes).sort()).toEqual(['bible', 'bible-language']);

    // The fallback shows the Bible screen and asks for its chapter at once, ahead of the reader.
    const preload = vi.spyOn(Bible.prototype, 'preload');
    router.match('/nowhere/at/all/here');
    expect(stage.getCurrentScreenName()).toBe('screen-bible');
    expect(stage.getCurrentScreen()?.resolved).toBeTruthy();
    await settle();
    expect(preload).toHaveBeenCalledTimes(1);
    expect(preload.mock.contexts[0]).toMatchObject({ state: { language: bible.primary()!.state.language, book: 1, chapter: 1 } });
    preload.mockRestore();

    // A known language code switches the translation; an unknown three-letter segment does not.
    router.match('/spa/1/2');
    await settle();
    expect(bible.data().primary).toBe('spa');
    expect(bible.primary()!.chapter()).toBe(2);
    router.match('/fra/1/3');
    await settle();
    expect(bible.data().primary).toBe('spa');
    expect(stage.stack.find('screen')?.props).toMatchObject({ book: 1 });
  });
});

describe('the main window and the tray', () => {
  it.each([
    ['tray', 'main'],
    ['main', 'tray'],
  ])('%s takes the pair only from %s and sends its own changes there', async (label, paired) => {
    const host = installHost(label);
    const container = run([new StorageServiceProvider(), new LanguagesServiceProvider(), new BibleServiceProvider(true)]);
    const bible = container.make<BibleStore>('bible');
    await bible.load();
    await settle();

    host.deliver('bible:languages', { primary: 'spa', secondary: 'heb' }, paired);
    expect([bible.data().primary, bible.data().secondary]).toEqual(['spa', 'heb']);
    // Neither saved nor sent back.
    expect(localStorage.getItem('bibles')).toBeNull();
    expect(host.invoke).not.toHaveBeenCalledWith('plugin:event|emit_to', expect.anything());

    host.deliver('bible:languages', { primary: 'grc', secondary: null }, 'bible-x1');
    host.deliver('bible:languages', { primary: 'grc', secondary: null }, null);
    expect(bible.data().primary).toBe('spa');

    bible.changeLanguage('eng', null);
    await settle();
    expect(host.invoke).toHaveBeenCalledWith('plugin:event|emit_to', {
      target: paired,
      event: 'bible:languages',
      payload: { primary: 'eng', secondary: null },
    });

    stop?.();
    stop = null;
    expect(host.unlistened).toContain('bible:languages');
  });

  it('outside the host nothing is listened for or sent', async () => {
    const container = run([new StorageServiceProvider(), new LanguagesServiceProvider(), new BibleServiceProvider(false)]);
    const bible = container.make<BibleStore>('bible');
    await bible.load();
    bible.changeLanguage('spa', null);
    await settle();
    expect(bible.data().primary).toBe('spa');
    expect(stored('bible:primary')).toBe('spa');
  });
});

describe('layoutChoice', () => {
  it.each([
    [{ layout: { mode: 'unified', unified: 'secondary' } }, true],
    [{ layout: { mode: 'unified', unified: 'primary' } }, false],
    [{ layout: { mode: 'split', unified: 'secondary' } }, false],
    [{}, false],
    [null, false],
  ])('%j shows the secondary: %s', (preferences, expected) => {
    expect(layoutChoice(() => preferences).unifiedShowsSecondary()).toBe(expected);
  });
});
