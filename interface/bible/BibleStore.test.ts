import { afterEach, describe, expect, it, vi } from 'vitest';
import { proxy, subscribe } from 'valtio';
import { BibleStore, type BibleStoreDeps } from './BibleStore';
import type { WindowEvents } from './ports';
import { ALL_BOOKS, MemoryStorage, NEW_TESTAMENT, fakeService, settle } from './test-fakes';

afterEach(() => {
  vi.unstubAllGlobals();
});

const record = (primary: string, secondary: string | null, bibles: Array<[string, number, number]>) => ({
  primary,
  secondary,
  sync: false,
  bibles: bibles.map(([language, book, chapter]) => ({
    language, book, chapter, downloaded: false, downloadedAt: null, audio: null, audioLocation: null,
  })),
});

function makeStore(initial: Record<string, unknown> = {}, deps: Partial<BibleStoreDeps> = {}) {
  const service = fakeService({
    translations: { eng: { books: ALL_BOOKS }, spa: { books: ALL_BOOKS }, grc: { books: NEW_TESTAMENT } },
  });
  const storage = new MemoryStorage(initial);
  const notifyStorage = vi.fn();
  const store = new BibleStore({ storage, windowLabel: 'main', notifyStorage, models: { send: service.send }, ...deps });
  return { store, storage, notifyStorage };
}

const where = (store: BibleStore, language: string) => {
  const m = store.get(language);
  return m ? [m.book(), m.chapter()] : null;
};
// Models whose requests never answer, so no book list arrives to report a change.
const quiet = { models: { send: () => new Promise<never>(() => {}) } };
const languages = (store: BibleStore) => store.data().bibles.map((m) => m.state.language);

describe('hydration', () => {
  it.each([
    ['its own record', 'bible-x1', { 'bibles:bible-x1': record('spa', null, [['spa', 19, 23]]), bibles: record('eng', null, [['eng', 43, 3]]) }, 'spa', [19, 23]],
    ["the main window's record when it has none", 'bible-x1', { bibles: record('eng', 'spa', [['eng', 43, 3], ['spa', 45, 8]]) }, 'eng', [43, 3]],
    ['the shared key in the tray', 'tray', { bibles: record('eng', null, [['eng', 66, 22]]), 'bibles:tray': record('spa', null, [['spa', 2, 2]]) }, 'eng', [66, 22]],
    ['the defaults when nothing is stored', 'bible-x1', {}, 'eng', [1, 1]],
  ])('takes %s', async (_, label, stored, primary, position) => {
    const { store, storage } = makeStore(stored, { windowLabel: label, ...quiet });
    await store.load();
    await settle();
    expect(store.isLoaded()).toBe(true);
    expect(store.data().primary).toBe(primary);
    expect(where(store, primary)).toEqual(position);
    expect(storage.writes).toEqual([]);
  });

  it('lets the primary last chosen in any window win over its own record, keeping the other models', async () => {
    const { store } = makeStore({
      'bible:primary': 'spa',
      bibles: record('eng', null, [['eng', 43, 3], ['spa', 1, 1]]),
    });
    await store.load();
    expect(store.data().primary).toBe('spa');
    expect(languages(store)).toEqual(['eng', 'spa']);
    // The new primary stands where the record's primary stood.
    expect(where(store, 'spa')).toEqual([43, 3]);
  });

  it('loads once, writes nothing before it has loaded, and then writes under the window key', async () => {
    const { store, storage } = makeStore({ bibles: record('eng', null, [['eng', 43, 3]]) }, { windowLabel: 'bible-x1' });
    expect(await store.save()).toBe(true);
    store.primary()!.chapter(4);
    await settle();
    expect(storage.writes).toEqual([]);

    expect(store.load()).toBe(store.load());
    await store.load();
    store.primary()!.chapter(5);
    await settle();
    expect(new Set(storage.writes)).toEqual(new Set(['bibles:bible-x1']));
    expect(storage.read('bibles:bible-x1')).toMatchObject({ primary: 'eng', bibles: [{ language: 'eng', book: 43, chapter: 5 }] });
    expect(storage.read('bibles')).toMatchObject({ bibles: [{ chapter: 3 }] });
  });

  it('drops the models of the last hydration on reload, so their late reports change nothing', async () => {
    const { store, storage } = makeStore({ bibles: record('eng', null, [['eng', 43, 3]]) }, quiet);
    await store.load();
    const old = store.primary()!;
    await store.reload();
    const fresh = store.primary()!;
    expect(fresh.state).not.toBe(old.state);
    old.chapter(9);
    await settle();
    expect(store.primary()).toBe(fresh);
    expect(where(store, 'eng')).toEqual([43, 3]);
    expect(storage.writes).toEqual([]);
  });
});

describe('changes', () => {
  it('replaces a model that reports a change with a new object, notifies and saves', async () => {
    const { store, storage } = makeStore();
    await store.load();
    const listener = vi.fn();
    store.subscribe(listener);
    const before = store.primary()!;
    before.book(43);
    expect(store.primary()).not.toBe(before);
    expect(store.primary()!.state).toBe(before.state);
    expect(listener).toHaveBeenCalledTimes(1);
    await settle();
    expect(storage.read('bibles')).toMatchObject({ bibles: [{ language: 'eng', book: 43 }] });
  });

  it('adds a translation where the primary stands, and leaves an existing one where it was', async () => {
    const { store, storage } = makeStore({ bibles: record('eng', null, [['eng', 43, 3], ['grc', 45, 8]]) });
    await store.load();
    store.changeLanguage('eng', 'spa');
    expect(where(store, 'spa')).toEqual([43, 3]);
    store.changeLanguage('eng', 'grc');
    expect(where(store, 'grc')).toEqual([45, 8]);
    expect(languages(store)).toEqual(['eng', 'grc', 'spa']);
    await settle();
    // The primary did not change, so no other window is told.
    expect(storage.read('bible:primary')).toBeUndefined();

    store.changePrimary('grc');
    expect(store.data()).toMatchObject({ primary: 'grc', secondary: 'grc' });
    expect(store.hasDistinctSecondary()).toBe(false);
    await settle();
    expect(storage.read('bible:primary')).toBe('grc');
  });

  it('shows the secondary in a unified layout that asks for it, and changes that one there', async () => {
    let showsSecondary = true;
    const { store } = makeStore({}, { layout: { unifiedShowsSecondary: () => showsSecondary } });
    await store.load();
    expect(store.swapped()).toBe(false); // no secondary yet
    store.changeSecondary('spa');
    expect(store.bible()).toBe(store.secondary());
    store.changeBible('grc');
    expect(store.data()).toMatchObject({ primary: 'eng', secondary: 'grc' });
    showsSecondary = false;
    store.changeBible('spa');
    expect(store.data()).toMatchObject({ primary: 'spa', secondary: 'grc' });
  });

  it('moves both panes, or the one a mode names', async () => {
    const { store } = makeStore({ bibles: record('eng', 'spa', [['eng', 1, 1], ['spa', 1, 1]]) });
    await store.load();
    store.changeLocation(43, 3);
    expect([where(store, 'eng'), where(store, 'spa')]).toEqual([[43, 3], [43, 3]]);
    store.changeLocation(45, 8, 'secondary');
    expect([where(store, 'eng'), where(store, 'spa')]).toEqual([[43, 3], [45, 8]]);
    store.changeLocation(19, 23, 'primary');
    expect([where(store, 'eng'), where(store, 'spa')]).toEqual([[19, 23], [45, 8]]);
  });

  it('keeps the models of the languages on show when asked to remove them', async () => {
    const { store } = makeStore({ bibles: record('eng', 'spa', [['eng', 1, 1], ['spa', 1, 1], ['grc', 40, 1]]) });
    await store.load();
    store.remove('eng').remove('spa').remove('grc');
    expect(languages(store)).toEqual(['eng', 'spa']);
    store.add('grc').add('grc');
    expect(languages(store)).toEqual(['eng', 'spa', 'grc']);
  });

  it('pages two translations over the books they share', async () => {
    const { store } = makeStore({ bibles: record('eng', 'grc', [['eng', 40, 1], ['grc', 40, 1]]) });
    await store.load();
    await Promise.all([store.primary()!.getBooks(), store.secondary()!.getBooks()]);
    const shared = store.sharedBookIds();
    expect(shared).toEqual(NEW_TESTAMENT.map((b) => b.id));
    store.primary()!.previousChapter(shared);
    expect(where(store, 'eng')).toEqual([66, 22]);
    store.primary()!.nextChapter(shared);
    expect(where(store, 'eng')).toEqual([40, 1]);
  });
});

describe('between windows', () => {
  function fakeEvents() {
    const handlers = new Map<string, (payload: unknown, source?: string) => void>();
    const emitTo = vi.fn((_target: string, _event: string, _payload: unknown) => {});
    const events: WindowEvents & { emitTo: typeof emitTo } = {
      emitTo,
      listen: vi.fn((event: string, handler: (payload: unknown, source?: string) => void) => {
        handlers.set(event, handler);
        return () => handlers.delete(event);
      }),
    };
    return {
      events,
      deliver: (event: string, payload: unknown, source?: string) => handlers.get(event)?.(payload, source),
    };
  }

  it.each([
    ['main', true, 'tray'],
    ['tray', true, 'main'],
    ['bible-x1', true, null],
    ['main', false, null],
  ] as const)('a language change in %s (host %s) is sent to %s', async (label, isNativeDesktop, target) => {
    const { events } = fakeEvents();
    const { store } = makeStore({}, { windowLabel: label, isNativeDesktop, events });
    await store.load();
    store.changeLanguage('spa', 'eng');
    if (target) expect(events.emitTo).toHaveBeenCalledWith(target, 'bible:languages', { primary: 'spa', secondary: 'eng' });
    else expect(events.emitTo).not.toHaveBeenCalled();
  });

  it('adopts the pair from the paired window without saving or sending it back', async () => {
    const { events, deliver } = fakeEvents();
    const { store, storage } = makeStore({}, { windowLabel: 'tray', isNativeDesktop: true, events, ...quiet });
    const stop = store.start();
    await store.load();
    deliver('bible:languages', { primary: 'spa', secondary: 'grc' }, 'main');
    deliver('bible:languages', { primary: 42 }, 'main');
    deliver('bible:languages', { primary: 'heb', secondary: null }, 'bible-x1');
    expect(store.data()).toMatchObject({ primary: 'spa', secondary: 'grc' });
    store.hydratePrimary('eng');
    expect(store.data().primary).toBe('eng');
    await settle();
    expect(storage.writes).toEqual([]);
    expect(events.emitTo).not.toHaveBeenCalled();
    stop();
    deliver('bible:languages', { primary: 'grc', secondary: null });
    expect(store.data().primary).toBe('eng');
  });

  it('copies its record to another window and reads that window\'s secondary', async () => {
    const { store, storage } = makeStore({ 'bibles:bible-x2': record('eng', 'heb', [['eng', 1, 1]]) });
    await store.load();
    store.changeSecondary('spa');
    await store.copyTo('bible-x1');
    expect(storage.read('bibles:bible-x1')).toMatchObject({ primary: 'eng', secondary: 'spa' });
    expect(await store.secondaryOf('tray')).toBe('spa');
    expect(await store.secondaryOf('bible-x2')).toBe('heb');
    expect(await store.secondaryOf('bible-none')).toBeNull();
  });

  it('routes change reports through the observable object once started', async () => {
    const { store: plain } = makeStore();
    const store = proxy(plain);
    store.start();
    await store.load();
    const changed = vi.fn();
    subscribe(store, changed);
    store.primary()!.book(43);
    await settle();
    expect(changed).toHaveBeenCalled();
    expect(store.primary()!.book()).toBe(43);
  });
});

describe('recent chapters', () => {
  it('keeps ten distinct chapters, newest first, and tells this window', async () => {
    const { store, notifyStorage } = makeStore({ 'bible:recent': [{ book: 1, chapter: 1 }, 'junk'] });
    await store.remember(43, 3);
    await store.remember(43, 3);
    expect(await store.recent()).toEqual([{ book: 43, chapter: 3 }, { book: 1, chapter: 1 }]);
    for (let chapter = 1; chapter <= 10; chapter++) await store.remember(19, chapter);
    const recent = await store.recent();
    expect(recent).toHaveLength(10);
    expect(recent[0]).toEqual({ book: 19, chapter: 10 });
    expect(recent).not.toContainEqual({ book: 1, chapter: 1 });
    expect(recent).not.toContainEqual({ book: 43, chapter: 3 });
    expect(notifyStorage).toHaveBeenLastCalledWith('bible:recent');
  });
});
