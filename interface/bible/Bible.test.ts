import { afterEach, describe, expect, it, vi } from 'vitest';
import { RecordNotFoundError, RequestFailedError } from '../data/errors';
import { CHAPTER_SQL } from '../data/offlineSql';
import { Bible, SHOWN_WAIT_MS } from './Bible';
import { ChapterRequest } from './requests';
import type { BibleDeps, OfflineTranslations } from './ports';
import { ALL_BOOKS, NEW_TESTAMENT, chapterRows, fakeService, settle, type FakeServiceOptions } from './test-fakes';

afterEach(() => {
  vi.unstubAllGlobals();
});

/** A model whose book list has loaded, standing at book and chapter, with its reports counted. */
async function loadedModel(book: number, chapter: number, options: FakeServiceOptions = {}, deps: BibleDeps = {}) {
  const service = fakeService(options);
  const model = new Bible('eng', { send: service.send, ...deps });
  await model.getBooks().catch(() => {});
  await settle();
  model.book(book, true).chapter(chapter, true);
  const reports = vi.fn();
  model.useData(reports);
  return { model, reports, service };
}

const at = (m: Bible) => [m.book(), m.chapter()];

describe('paging', () => {
  const GOSPELS = [40, 41, 42];
  it.each([
    ['nextChapter', null, [66, 22], [1, 1]],
    ['previousChapter', null, [1, 1], [66, 22]],
    ['previousChapter', null, [2, 1], [1, 50]],
    ['nextChapter', null, [43, 3], [43, 4]],
    ['nextChapter', null, [1, 50], [2, 1]],
    ['nextBook', null, [66, 5], [1, 1]],
    ['previousBook', null, [1, 7], [66, 1]],
    ['nextBook', null, [43, 3], [44, 1]],
    // Within a book the shared list plays no part; it decides only what follows a book's end.
    ['nextChapter', GOSPELS, [1, 1], [1, 2]],
    ['nextChapter', GOSPELS, [1, 50], [40, 1]],
    ['nextChapter', GOSPELS, [40, 28], [41, 1]],
    ['nextChapter', GOSPELS, [42, 24], [40, 1]],
    ['previousChapter', GOSPELS, [1, 1], [42, 24]],
    ['previousChapter', GOSPELS, [41, 1], [40, 28]],
    ['previousChapter', GOSPELS, [40, 1], [42, 24]],
    ['nextBook', GOSPELS, [43, 3], [40, 1]],
    ['previousBook', GOSPELS, [43, 3], [42, 1]],
    ['previousBook', GOSPELS, [40, 9], [42, 1]],
  ] as const)('%s over %j from %j gives %j, reported once', async (method, ids, from, to) => {
    const { model, reports } = await loadedModel(from[0], from[1]);
    expect(model[method](ids ? [...ids] : null)).toBe(model);
    expect(at(model)).toEqual(to);
    expect(reports).toHaveBeenCalledTimes(1);
  });

  it('without a book list only steps the chapter, and goes back from chapter 1 to book 1', async () => {
    const { model } = await loadedModel(5, 1, { failures: { '*': 500 } });
    expect(model.booksCache).toEqual([]);
    model.chapter(99, true).nextChapter();
    expect(at(model)).toEqual([5, 100]);
    model.chapter(1, true).previousChapter();
    expect(at(model)).toEqual([1, 1]);
  });

  it('reports a position change only when the position changes', async () => {
    const { model, reports } = await loadedModel(5, 3);
    model.book(5).chapter(3);
    model.goToLowestBook();
    expect(reports).toHaveBeenCalledTimes(1);
    model.goToLowestBook();
    expect(reports).toHaveBeenCalledTimes(1);
    expect(at(model)).toEqual([1, 1]);
  });

  it('moves two translations to the lowest book they share', async () => {
    const { model, service } = await loadedModel(5, 3, {
      translations: { eng: { books: ALL_BOOKS }, grc: { books: NEW_TESTAMENT } },
    });
    const other = new Bible('grc', { send: service.send });
    other.book(60, true).chapter(2, true);
    const otherReports = vi.fn();
    other.useData(otherReports);
    await model.goToLowestSharedBook(other);
    expect(at(model)).toEqual([40, 1]);
    expect(at(other)).toEqual([40, 1]);
    expect(otherReports).toHaveBeenCalled();
  });
});

describe('loading a chapter', () => {
  it('gives the online reply and, offline, a meta with the book name from the book list', async () => {
    const { model } = await loadedModel(43, 3);
    const online = await model.verses();
    expect(online.meta?.book?.canonical).toBe('John');
    expect(online.links?.audio).toBe('https://audio.test/eng/43/3');

    const runner = vi.fn(async (_sql: string, b: unknown[]) => chapterRows(b[0] as number, b[1] as number));
    const offline = fakeService({ online: false, offlineRunner: runner });
    model.deps.send = offline.send;
    const reply = await model.verses(['meta', 'links', 'paragraph']);
    expect(reply.data).toHaveLength(chapterRows(43, 3).length);
    expect(reply.meta).toEqual({ book: { canonical: 'John', title: 'John' } });
  });

  // A reader must not be thrown back to the first book by an overloaded or failing service.
  it.each([
    ['an answered 404', true, { failures: { '/bible/43/3': 404 } }, {}],
    ['a chapter missing from the offline database', true, { online: false, offlineRunner: async () => [] }, {}],
    ['a server error', false, { failures: { '/bible/43/3': 500 } }, {}],
    ['a refusal for too many requests', false, { failures: { '/bible/43/3': 429 } }, {}],
    ['a network failure without an offline database', false, { network: true }, {}],
    ['a 404 with recovery off', false, { failures: { '/bible/43/3': 404 } }, { recover: false }],
  ] as const)('after %s, moving to the first book is %s', async (_, recovers, options, flags) => {
    const { model } = await loadedModel(43, 3, { ...options });
    const failure = await model.verses(undefined, undefined, flags).catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(Error);
    expect(at(model)).toEqual(recovers ? [1, 1] : [43, 3]);
  });

  it('never moves for a load that was cancelled', async () => {
    const { model, reports } = await loadedModel(43, 3, { failures: { '/bible/43/3': 404 } });
    const controller = new AbortController();
    const loading = model.verses(undefined, undefined, { signal: controller.signal });
    controller.abort();
    await expect(loading).rejects.toBeInstanceOf(RequestFailedError);
    expect(at(model)).toEqual([43, 3]);
    expect(reports).not.toHaveBeenCalled();
  });

  it('lets the next load of the same chapter take over a preload, once, on any copy of the model', async () => {
    const { model, service } = await loadedModel(43, 3);
    const before = service.calls.length;
    model.preload();
    model.preload();
    // The store hands views a copy of the model; the copy shares the load started ahead.
    const copy = Object.assign(Object.create(Object.getPrototypeOf(model)) as Bible, model);
    expect((await copy.verses()).data).toHaveLength(chapterRows(43, 3).length);
    await model.verses();
    const chapter = 'GET /bible/43/3?include%5B%5D=meta&include%5B%5D=links&expand%5B%5D=bible.distributor [eng]';
    expect(service.calls.slice(before)).toEqual([chapter, chapter]);

    // A load asking something else drops the preload and asks for its own.
    model.preload();
    await model.verses(['meta', 'links', 'paragraph']);
    await model.verses();
    expect(service.calls.slice(before)).toHaveLength(5);
  });

  it('hands a failed preload to the load that takes it over, which recovers as usual', async () => {
    const { model, service } = await loadedModel(43, 3, { failures: { '/bible/43/3': 404 } });
    const before = service.calls.length;
    model.preload();
    await expect(model.verses()).rejects.toBeInstanceOf(RequestFailedError);
    expect(at(model)).toEqual([1, 1]);
    expect(service.calls.slice(before)).toHaveLength(1);
  });

  it('holds the shown chapter and its neighbours across book ends, drops the rest, and keeps no failure', async () => {
    const { model, service, reports } = await loadedModel(1, 50, { failures: { '/bible/1/49': 500 } });
    const shown = await model.verses();
    const before = service.calls.length;
    model.holdAround(shown);
    model.holdAround(shown);
    await settle();
    expect(service.calls.slice(before).map((c) => c.split('?')[0])).toEqual(['GET /bible/2/1', 'GET /bible/1/49']);
    expect(model.heldChapter()).toBe(shown);

    // The next chapter comes without a request; other includes are another answer.
    const copy = Object.assign(Object.create(Object.getPrototypeOf(model)) as Bible, model);
    reports.mockClear();
    copy.nextChapter();
    expect(copy.heldChapter()?.data).toEqual(chapterRows(2, 1));
    // Its audio comes with the move's report: the rows shown from it report nothing more.
    const audio = copy.heldChapter()?.links?.audio;
    expect(audio).toMatch(/\/2\/1$/);
    expect(copy.audio()).toBe(audio);
    copy.audio(audio!);
    expect(reports).toHaveBeenCalledTimes(1);
    expect(model.heldChapter(['meta', 'links', 'paragraph'])).toBeNull();
    // The failed neighbour is asked again when the reader pages there.
    model.book(1, true).chapter(49, true);
    expect(model.heldChapter()).toBeNull();

    // Moving on keeps only the new chapter's neighbourhood.
    model.book(2, true).chapter(1, true);
    model.holdAround(model.heldChapter()!);
    await settle();
    model.book(1, true).chapter(50, true);
    expect(model.heldChapter()?.data).toEqual(chapterRows(1, 50));
    model.book(2, true).chapter(2, true);
    expect(model.heldChapter()?.data).toEqual(chapterRows(2, 2));
    model.book(1, true).chapter(49, true);
    expect(model.heldChapter()).toBeNull();
    expect(service.calls.length - before).toBe(3);
    // A held chapter needs no preload.
    model.book(1, true).chapter(50, true);
    model.preload();
    expect(service.calls.length - before).toBe(3);
  });

  it('a load of a neighbour still being asked for takes that request over', async () => {
    const { model, service } = await loadedModel(1, 2, { failures: { '/bible/1/1': 500 } });
    const shown = await model.verses();
    const before = service.calls.length;
    model.holdAround(shown);
    // Paged before the answers came: the next chapter's request is taken over, also by a preload.
    model.nextChapter();
    expect(model.heldChapter()).toBeNull();
    model.preload();
    expect((await model.verses()).data).toEqual(chapterRows(1, 3));
    expect(service.calls.slice(before).map((c) => c.split('?')[0])).toEqual(['GET /bible/1/3', 'GET /bible/1/1']);
    // So is one that fails, and the failure reaches the load.
    model.book(1, true).chapter(2, true);
    const asked = service.calls.length;
    model.holdAround(shown);
    model.previousChapter();
    await expect(model.verses()).rejects.toBeInstanceOf(RequestFailedError);
    expect(service.calls.slice(asked).map((c) => c.split('?')[0])).toEqual(['GET /bible/1/1']);
    // Once answered, nothing is on its way: the failed one is asked again.
    await expect(model.verses()).rejects.toBeInstanceOf(RequestFailedError);
    expect(service.calls.length - asked).toBe(2);
  });

  it('recognises a missing chapter by its failure', async () => {
    const { model } = await loadedModel(43, 3, { online: false, offlineRunner: async () => [] });
    await expect(model.verses()).rejects.toBeInstanceOf(RecordNotFoundError);
  });
});

describe('the book list at start', () => {
  // The chapter on its way to the screen is held until released; the book list answers at once.
  function heldChapter(outcome: 'answered' | 'failed') {
    const service = fakeService(outcome === 'failed' ? { failures: { '/bible/1/1': 500 } } : {});
    let release!: () => void;
    const gate = new Promise<void>((open) => (release = open));
    const send: BibleDeps['send'] = (request) => (request instanceof ChapterRequest ? gate : Promise.resolve()).then(() => service.send(request));
    return { send, release };
  }

  it.each(['answered', 'failed'] as const)('is reported after the chapter on show is %s and its rows are on screen', async (outcome) => {
    const { send, release } = heldChapter(outcome);
    const model = new Bible('eng', { send });
    const order: string[] = [];
    model.useData(() => order.push('report'));
    const shown = model.verses().then(
      () => order.push('rows'),
      () => order.push('rows'),
    );
    await settle();
    expect(model.booksCache).toHaveLength(66);
    expect(order).toEqual([]);

    release();
    await shown;
    await settle();
    expect(order).toEqual(['rows']);
    await new Promise((next) => setTimeout(next, 150));
    expect(order).toEqual(['rows', 'report']);
  });

  it('is reported at once when no chapter is on its way, and at most SHOWN_WAIT_MS and a frame after the list when one is', async () => {
    const plain = new Bible('eng', { send: fakeService().send });
    const plainReports = vi.fn();
    plain.useData(plainReports);
    await settle();
    expect(plainReports).toHaveBeenCalledTimes(1);

    vi.useFakeTimers();
    try {
      const { send } = heldChapter('answered');
      const model = new Bible('eng', { send });
      const reports = vi.fn();
      model.useData(reports);
      void model.verses().catch(() => {});
      await vi.advanceTimersByTimeAsync(SHOWN_WAIT_MS - 1);
      expect(model.booksCache).toHaveLength(66);
      expect(reports).not.toHaveBeenCalled();
      await vi.advanceTimersByTimeAsync(200);
      expect(reports).toHaveBeenCalledTimes(1);
    } finally {
      vi.useRealTimers();
    }
  });
});

describe('chapter summaries', () => {
  it('share one request between concurrent askers and keep online answers', async () => {
    const { model, service } = await loadedModel(1, 1);
    const before = service.calls.length;
    const [a, b] = await Promise.all([model.chapterVerseCount(19, 119), model.chapterVerseCount(19, 119)]);
    expect([a, b]).toEqual([176, 176]);
    expect(await model.audioPatternFor(19, 119)).toBe('https://audio.test/eng/19/119');
    expect(service.calls.slice(before)).toEqual(['GET /bible/19/119?include%5B%5D=links [eng]']);
  });

  it('ask offline answers and failures anew, answering 0 and null for a failure', async () => {
    const logger = { error: vi.fn() };
    const runner = vi.fn(async (_sql: string, b: unknown[]) => chapterRows(b[0] as number, b[1] as number));
    const { model } = await loadedModel(1, 1, { online: false, offlineRunner: runner }, { logger });
    expect(await model.chapterVerseCount(19, 119)).toBe(176);
    expect(await model.chapterVerseCount(19, 119)).toBe(176);
    expect(runner.mock.calls.filter(([sql]) => sql === CHAPTER_SQL)).toHaveLength(2);
    expect(model.chapterSummaries.size).toBe(0);

    model.deps.send = fakeService({ failures: { '*': 500 } }).send;
    expect(await model.chapterVerseCount(2, 1)).toBe(0);
    expect(await model.audioPatternFor(2, 1)).toBeNull();
    expect(logger.error).toHaveBeenCalledTimes(2);
    expect(model.chapterSummaries.size).toBe(0);
  });
});

describe('audio pattern, selection and stored form', () => {
  it('keeps an audio pattern to the chapter it was learned for', async () => {
    const { model, reports } = await loadedModel(43, 3);
    model.audio('https://audio.test/43/3');
    model.audio('https://audio.test/43/3');
    expect(reports).toHaveBeenCalledTimes(1);
    model.chapter(4);
    expect(model.audio()).toBeNull();
    model.chapter(3);
    expect(model.audio()).toBe('https://audio.test/43/3');
  });

  it('shares the audio pattern with the store\'s copies, whichever copy learned it or reports next', async () => {
    const { model } = await loadedModel(43, 3);
    // The store's way of making a copy for each change report.
    const copy = Object.assign(Object.create(Object.getPrototypeOf(model)) as Bible, model);
    copy.audio('https://audio.test/43/3');
    const later = Object.assign(Object.create(Object.getPrototypeOf(model)) as Bible, model);
    expect([model.audio(), later.audio()]).toEqual(['https://audio.test/43/3', 'https://audio.test/43/3']);
    expect(later.toStorage().audioLocation).toBe('43:3');
  });

  it('replaces the selection set on each change, without reporting to the store', async () => {
    const { model, reports } = await loadedModel(43, 3);
    const first = model.selections();
    model.select('43003016').addSelection('43003017').addSelection('43003017');
    const second = model.selections();
    expect(second).not.toBe(first);
    expect([...second]).toEqual(['43003016', '43003017']);
    model.select('43003016');
    expect([...model.selections()]).toEqual(['43003017']);
    model.clearSelections();
    expect(model.selections().size).toBe(0);
    expect(reports).not.toHaveBeenCalled();
  });

  it('restores position, download flags and audio from storage, never selections', async () => {
    const { service } = await loadedModel(1, 1);
    const stored = {
      language: 'eng', book: 43, chapter: 3, downloaded: true, downloadedAt: '2024-05-01',
      audio: 'https://audio.test/43/3', audioLocation: '43:3', selections: ['43003016'],
    };
    const model = Bible.fromStorage(stored, { send: service.send });
    expect(model.toStorage()).toEqual({ ...stored, selections: undefined });
    expect('selections' in model.toStorage()).toBe(false);
    expect(model.selections().size).toBe(0);
    expect(model.audio()).toBe('https://audio.test/43/3');
    // An older record of another shape falls back field by field.
    expect(Bible.fromStorage({ language: 'spa', book: '3', chapter: -1 }, { send: service.send }).toStorage())
      .toMatchObject({ language: 'spa', book: 1, chapter: 1, downloaded: false, audioLocation: null });
  });
});

describe('offline database', () => {
  function offlineStore(installed: boolean, version = '2024-06-01'): OfflineTranslations & { has: ReturnType<typeof vi.fn> } {
    let present = installed;
    return {
      download: vi.fn(async () => {
        present = true;
        return version;
      }),
      has: vi.fn(async () => present),
      remove: vi.fn(async () => {
        present = false;
      }),
    };
  }
  const desktop = (online = true) => ({ isNativeDesktop: true, isOnline: () => online });
  const clock = { now: () => new Date(2024, 6, 4, 12).getTime() };

  it('learns at start whether the translation is downloaded', async () => {
    const { service } = await loadedModel(1, 1);
    const cases = [
      [offlineStore(true), null, true, '2024-07-04'],
      [offlineStore(false), '2024-01-01', false, null],
      [{ ...offlineStore(true), has: vi.fn(async () => Promise.reject(new Error('no fs'))) }, null, false, null],
    ] as const;
    for (const [offline, storedDay, downloaded, day] of cases) {
      const model = Bible.fromStorage({ language: 'eng', downloadedAt: storedDay }, {
        send: service.send, offline, environment: desktop(), clock,
      });
      await settle();
      expect([model.state.downloaded, model.state.downloadedAt]).toEqual([downloaded, day]);
    }
    const web = new Bible('eng', { send: service.send, offline: offlineStore(true) });
    await settle();
    expect(web.isDownloaded).toBe(false);
  });

  it('downloads only online inside the host, and removes whatever happens', async () => {
    const offline = offlineStore(false);
    for (const environment of [{ isNativeDesktop: false, isOnline: () => true }, desktop(false)]) {
      const { model } = await loadedModel(1, 1, {}, { offline, environment });
      await model.download();
      expect(offline.download).not.toHaveBeenCalled();
    }
    const { model, reports } = await loadedModel(1, 1, {}, { offline, environment: desktop() });
    model.holdAround(await model.verses());
    await model.download();
    expect([model.state.downloaded, model.state.downloadedAt]).toEqual([true, '2024-06-01']);
    expect(reports).toHaveBeenCalledTimes(1);
    // Answers held from the service give way to the database's.
    expect(model.heldChapter()).toBeNull();

    model.holdAround(await model.verses());
    offline.remove = vi.fn(async () => Promise.reject(new Error('locked')));
    await expect(model.removeDownload()).rejects.toThrow('locked');
    expect([model.state.downloaded, model.state.downloadedAt]).toEqual([false, null]);
    expect(model.heldChapter()).toBeNull();
  });

  it('keeps its flags when a download fails', async () => {
    const offline = { ...offlineStore(false), download: vi.fn(async () => Promise.reject(new Error('Download for eng failed with status 500'))) };
    const { model, reports } = await loadedModel(1, 1, {}, { offline, environment: desktop() });
    await expect(model.download()).rejects.toThrow('status 500');
    expect([model.state.downloaded, model.state.downloadedAt]).toEqual([false, null]);
    expect(reports).not.toHaveBeenCalled();
  });
});

describe('derived values', () => {
  it('follow the languages list, with fallbacks for a language it lacks', async () => {
    const languages = new Map([['heb', { iso3: 'heb', name: 'Hebrew', localized: 'עברית', alignment: 'rtl' }]]);
    const { service } = await loadedModel(1, 1, { translations: { heb: { books: ALL_BOOKS } } });
    const hebrew = new Bible('heb', { send: service.send, languages: { find: (c) => languages.get(c) } });
    const unknown = new Bible('xyz', { send: service.send, languages: { find: (c) => languages.get(c) } });
    expect([hebrew.isRTL, hebrew.languageName, unknown.isLTR, unknown.languageName]).toEqual([true, 'עברית', true, '']);
    await hebrew.getBooks();
    hebrew.book(40, true);
    expect([hebrew.testament, hebrew.books[42], hebrew.books.length]).toEqual(['new', 'John', 66]);
    expect((await hebrew.findBook('1 john'))?.id).toBe(62);
  });
});
