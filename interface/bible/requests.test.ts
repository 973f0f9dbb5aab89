import { afterEach, describe, expect, it, vi } from 'vitest';
import { RecordNotFoundError, RequestFailedError } from '../data/errors';
import { BOOKS_SQL, CHAPTER_SQL, VERSE_SQL } from '../data/offlineSql';
import { LanguagesRequest } from './languages';
import { BooksRequest, ChapterRequest, VerseRequest, requestBooks } from './requests';
import { chapterRows, fakeService } from './test-fakes';

afterEach(() => {
  vi.unstubAllGlobals();
});

describe('online forms', () => {
  it('send the paths and query strings the service expects, in the translation asked for', async () => {
    const { send, calls } = fakeService({ translations: { spa: { books: [] } } });
    await send(new BooksRequest().language('spa').include('meta')).catch(() => {});
    await send(new ChapterRequest(43, 3).language('spa').includes(['meta', 'links']).expand('bible.distributor')).catch(() => {});
    await send(new VerseRequest(43, 3, 16).language('spa')).catch(() => {});
    await send(new LanguagesRequest()).catch(() => {});
    expect(calls).toEqual([
      // The book list goes without a query string, whatever was included.
      'GET /bible [spa]',
      'GET /bible/43/3?include%5B%5D=meta&include%5B%5D=links&expand%5B%5D=bible.distributor [spa]',
      'GET /bible/43/3/16 [spa]',
      'OPTIONS /bible?expand%5B%5D=bible.language&expand%5B%5D=bible.distributor&expand%5B%5D=language.voices [eng]',
    ]);
  });

  it('answer the parsed reply, and fail with the status and body of a refused one', async () => {
    const { send } = fakeService({ failures: { '/bible/43/3': 429 } });
    const books = await send(new BooksRequest());
    expect(books.data).toHaveLength(66);
    const verse = await send(new VerseRequest(43, 3, 16).language('eng'));
    expect(verse).toMatchObject({ data: [{ vx: '43003016' }] });

    const failure = await send(new ChapterRequest(43, 3).language('eng')).catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(RequestFailedError);
    expect(failure).toMatchObject({ status: 429, body: { message: 'refused' } });
  });
});

describe('SQL forms', () => {
  it('use the offline statements with their bindings', () => {
    const forms = [
      [new BooksRequest(), BOOKS_SQL, []],
      [new ChapterRequest(19, 119), CHAPTER_SQL, [19, 119]],
      [new VerseRequest(19, 119, 105), VERSE_SQL, [19, 119, 105]],
    ] as const;
    for (const [request, sql, bindings] of forms) {
      expect(request.toSql()).toBe(sql);
      expect(request.toRawSql()).toBe(sql);
      expect(request.getBindings()).toEqual(bindings);
    }
  });

  it('build the book list from book rows, reading the abbreviations column as a JSON list', () => {
    const rows = [
      { id: 1, canonical: 'Genesis', title: 'Génesis', abbreviations: '["Gn","Gen"]', chapters: 50 },
      { id: 2, canonical: 'Exodus', title: 'Éxodo', abbreviations: null, chapters: 40 },
      { id: 3, canonical: 'Leviticus', title: null, abbreviations: 'not json', chapters: 27 },
    ];
    expect(new BooksRequest().fromRows(rows)).toEqual({
      data: [
        { id: 1, canonical: 'Genesis', title: 'Génesis', abbreviations: ['Gn', 'Gen'], chapters: 50 },
        { id: 2, canonical: 'Exodus', title: 'Éxodo', abbreviations: [], chapters: 40 },
        { id: 3, canonical: 'Leviticus', title: null, abbreviations: [], chapters: 27 },
      ],
    });
  });

  it('wrap a chapter, give a verse bare, and report a chapter or verse without rows as not found', () => {
    const rows = chapterRows(43, 3);
    expect(new ChapterRequest(43, 3).fromRows(rows)).toEqual({ data: rows });
    expect(new VerseRequest(43, 3, 1).fromRows(rows.slice(0, 1))).toEqual(rows.slice(0, 1));
    expect(() => new ChapterRequest(43, 99).fromRows([])).toThrow(RecordNotFoundError);
    expect(() => new VerseRequest(43, 3, 99).fromRows([])).toThrow('No offline record found for VerseRequest.');
  });

  it('run against the language database when the web view is offline', async () => {
    const runner = vi.fn(async (_sql: string, bindings: unknown[]) => chapterRows(bindings[0] as number, bindings[1] as number));
    const { send, calls } = fakeService({ online: false, offlineRunner: runner });
    const reply = await send(new ChapterRequest(19, 119).language('spa').include('meta'));
    expect(calls).toEqual([]);
    expect(runner).toHaveBeenCalledWith(CHAPTER_SQL, [19, 119], 'spa');
    expect(reply.data).toHaveLength(176);
    expect(reply.meta).toBeUndefined();
  });
});

describe('book lists asked together', () => {
  it('shares a request under way per language, and asks again once it has settled', async () => {
    const answers: Array<(value: unknown) => void> = [];
    const sent: string[] = [];
    const send = vi.fn((request: { getLanguage(): string }) => {
      sent.push(request.getLanguage());
      return new Promise((resolve) => answers.push(resolve));
    }) as unknown as Parameters<typeof requestBooks>[0];
    const first = requestBooks(send, 'eng');
    const second = requestBooks(send, 'eng');
    const spanish = requestBooks(send, 'spa');
    expect(second).toBe(first);
    expect(sent).toEqual(['eng', 'spa']);
    answers[0]!({ data: [{ id: 1 }] });
    answers[1]!({ data: [] });
    expect(await second).toEqual({ data: [{ id: 1 }] });
    await spanish;
    void requestBooks(send, 'eng');
    expect(sent).toEqual(['eng', 'spa', 'eng']);
  });

  it('hands a failure to every caller and does not keep it', async () => {
    let fail: (error: unknown) => void = () => {};
    const send = vi.fn(() => new Promise((_, reject) => (fail = reject))) as unknown as Parameters<typeof requestBooks>[0];
    const calls = [requestBooks(send, 'eng'), requestBooks(send, 'eng')];
    fail(new Error('offline'));
    for (const call of calls) await expect(call).rejects.toThrow('offline');
    void requestBooks(send, 'eng').catch(() => {});
    expect(send).toHaveBeenCalledTimes(2);
  });
});
