import { afterEach, describe, expect, it, vi } from 'vitest';
import { Bible } from './Bible';
import {
  BIBLE_ROUTES,
  BIBLE_ROUTE_PATTERNS,
  bibleRoutes,
  openLanguagePassage,
  openPassage,
  readLanguageRoute,
  type BibleRouteContext,
} from './routes';
import { fakeService, settle } from './test-fakes';

afterEach(() => {
  vi.unstubAllGlobals();
});

const KNOWN = new Set(['eng', 'spa', 'heb']);
const isKnownLanguage = (code: string) => KNOWN.has(code);

describe('the first segment of a language address', () => {
  // Bindings as the router hands them for "/:lang/:book/:chapter/:verse?".
  it.each([
    ['/eng/john/3', { lang: 'eng', book: 'john', chapter: 3 }, 'eng', { book: 'john', chapter: 3, verse: undefined }],
    ['/spa/43/3/16', { lang: 'spa', book: 43, chapter: 3, verse: 16 }, 'spa', { book: 43, chapter: 3, verse: 16 }],
    ['/gen/1/1', { lang: 'gen', book: 1, chapter: 1 }, null, { book: 'gen', chapter: 1, verse: 1 }],
    ['/rom/8/28', { lang: 'rom', book: 8, chapter: 28 }, null, { book: 'rom', chapter: 8, verse: 28 }],
    ['/Job/3/16', { lang: 'Job', book: 3, chapter: 16 }, null, { book: 'Job', chapter: 3, verse: 16 }],
    ['/ENG/john/3', { lang: 'ENG', book: 'john', chapter: 3 }, null, { book: 'john', chapter: 3, verse: undefined }],
    ['/xyz/john/3', { lang: 'xyz', book: 'john', chapter: 3 }, null, { book: 'john', chapter: 3, verse: undefined }],
    ['/abc/43/3/16', { lang: 'abc', book: 43, chapter: 3, verse: 16 }, null, { book: 43, chapter: 3, verse: 16 }],
  ])('%s', (_, bindings, language, passage) => {
    expect(readLanguageRoute(bindings, isKnownLanguage)).toEqual({ language, passage });
  });

  it('is what the route table and parameter patterns make of such addresses', () => {
    const [language, passage] = BIBLE_ROUTES;
    expect([language.name, passage.name]).toEqual(['bible-language', 'bible']);
    expect(BIBLE_ROUTE_PATTERNS.lang.source).toBe('\\w{3}');
    expect(BIBLE_ROUTE_PATTERNS.book.source).toBe('[\\w\\s]+');
  });
});

describe('route actions', () => {
  function setup() {
    const service = fakeService();
    const model = new Bible('eng', { send: service.send });
    model.book(45, true).chapter(8, true);
    const stage = { popScreen: vi.fn(), pushScreen: vi.fn() };
    const store = { load: vi.fn(async () => undefined), isLoaded: () => false, bible: () => model, changeBible: vi.fn() };
    const context: BibleRouteContext = { store, stage, isKnownLanguage, clock: { now: () => 1234 } };
    return { model, stage, store, context };
  }
  const pushed = (stage: { pushScreen: ReturnType<typeof vi.fn> }) => stage.pushScreen.mock.calls.at(-1);

  it('"/" shows the Bible screen without props once the record is read, moves nothing, and asks for its chapter first', async () => {
    const { model, stage, store, context } = setup();
    let read = (): void => {};
    store.load.mockReturnValueOnce(new Promise((resolve) => (read = () => resolve(undefined))));
    const preload = vi.fn(() => expect(stage.pushScreen).not.toHaveBeenCalled());
    await openPassage({ ...context, preload }, {});
    expect(stage.pushScreen).not.toHaveBeenCalled();
    read();
    await vi.waitFor(() => expect(pushed(stage)).toEqual(['screen-bible']));
    expect(stage.popScreen).toHaveBeenCalledTimes(1);
    expect([model.book(), model.chapter()]).toEqual([45, 8]);
    expect(preload.mock.calls).toEqual([[model]]);
  });

  it.each([
    ['/john/3/16', { book: 'john', chapter: 3, verse: 16 }, [43, 3], 16],
    ['/43/3', { book: 43, chapter: 3 }, [43, 3], null],
    ['/1 jn/2', { book: '1 jn', chapter: 2 }, [62, 2], null],
    ['/nowhere/2', { book: 'nowhere', chapter: 2 }, [1, 2], null],
    ['/psalm (a new book without a chapter opens at chapter 1)', { book: 'psalm' }, [19, 1], null],
    ['/45 (the same book keeps its chapter)', { book: 45 }, [45, 8], null],
  ])('%s', async (_, bindings, position, verse) => {
    const { model, stage, store, context } = setup();
    const reports = vi.fn();
    model.useData(reports);
    await openPassage(context, bindings);
    expect(store.load).toHaveBeenCalled();
    expect([model.book(), model.chapter()]).toEqual(position);
    expect(pushed(stage)).toEqual([
      'screen-bible',
      { props: { book: position[0], chapter: position[1], verse, visit: 1234 } },
    ]);
  });

  it('switches the translation only for a known language', async () => {
    const { model, stage, store, context } = setup();
    await openLanguagePassage(context, { lang: 'spa', book: 'john', chapter: 3 });
    expect(store.changeBible).toHaveBeenCalledWith('spa');
    await openLanguagePassage(context, { lang: 'gen', book: 1, chapter: 1 });
    expect(store.changeBible).toHaveBeenCalledTimes(1);
    expect([model.book(), model.chapter()]).toEqual([1, 1]);
    expect(pushed(stage)?.[1]).toMatchObject({ props: { book: 1, chapter: 1, verse: 1 } });
  });

  it('leaves the reader in place when the book list cannot be loaded', async () => {
    const { model, stage, context } = setup();
    await settle();
    model.booksCache = [];
    model.deps.send = fakeService({ failures: { '*': 500 } }).send;
    await openPassage(context, { book: 'john', chapter: 3 });
    expect([model.book(), model.chapter()]).toEqual([45, 8]);
    expect(stage.pushScreen).toHaveBeenCalled();
  });

  it('are bound to a window by bibleRoutes, in registration order', async () => {
    const { stage, context } = setup();
    const routes = bibleRoutes(context);
    expect(routes.map((r) => [r.name, r.pattern])).toEqual([
      ['bible-language', '/:lang/:book/:chapter/:verse?'],
      ['bible', '/:book?/:chapter?/:verse?'],
    ]);
    await routes[0].action({ lang: 'rom', book: 8, chapter: 28 });
    expect(pushed(stage)?.[1]).toMatchObject({ props: { book: 45, chapter: 8, verse: 28 } });
  });
});
