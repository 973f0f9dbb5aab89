// The Bible model against the local stand-in service's real text: every chapter of both
// translations loads, verse counts match the text, the languages list arrives sorted, and a
// translation without text recovers to its first book. Runs only where the stand-in is present.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { ApiExecutor, type OfflineRunner } from '../data/ApiExecutor';
import type { ApiRequest } from '../data/ApiRequest';
import { RecordNotFoundError, RequestFailedError } from '../data/errors';
import { Bible } from './Bible';
import { LanguageStore } from './languages';
import type { RequestSender } from './ports';
import { ChapterRequest } from './requests';
import { MemoryStorage } from './test-fakes';
import { parseVX } from './verses';

const SERVER = new URL('../../standin/server.mjs', import.meta.url);
const present = existsSync(fileURLToPath(SERVER));

function hasCommand(command: string, flag = '--version'): boolean {
  try {
    execFileSync(command, [flag], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
}

// The offline runner the host provides, played by the sqlite3 shell over an extracted database.
function sqliteShellRunner(folder: string): OfflineRunner {
  return async (sql, bindings, language) => {
    const parameters = bindings.map((value, i) => {
      if (typeof value !== 'number') throw new Error('Only numeric bindings are supported here.');
      return `.parameter set ?${i + 1} ${value}`;
    });
    const script = ['.parameter init', ...parameters, '.mode json', `${sql};`].join('\n');
    const out = execFileSync('sqlite3', [path.join(folder, `${language}.sqlite`)], { input: script }).toString();
    return out.trim() === '' ? [] : (JSON.parse(out) as Record<string, unknown>[]);
  };
}

interface Standin {
  url: string;
  close(): Promise<void>;
}

describe.skipIf(!present)('against the stand-in service', () => {
  let standin: Standin;
  let send: RequestSender;

  beforeAll(async () => {
    const { startStandin } = (await import(/* @vite-ignore */ SERVER.href)) as {
      startStandin(options: { port: number }): Promise<Standin>;
    };
    standin = await startStandin({ port: 0 });
    const executor = new ApiExecutor(
      { ready: async () => undefined, apiMode: 'local', voice: '' },
      { url: { live: '', preview: '', local: standin.url.replace(/\/$/, '') } },
      async () => true,
    );
    send = <T,>(request: ApiRequest<T>) =>
      executor.execute(request, { language: request.getLanguage(), signal: request.getSignal() });
  }, 60_000);

  afterAll(async () => {
    await standin?.close();
  });

  it.each(['eng', 'spa'])('loads every chapter of %s with its verses in order', async (language) => {
    const model = new Bible(language, { send });
    const books = await model.getBooks();
    expect(books.map((b) => b.id)).toEqual(Array.from({ length: 66 }, (_, i) => i + 1));
    let chapters = 0;
    for (const book of books) {
      const replies = await Promise.all(
        Array.from({ length: book.chapters }, (_, i) =>
          send(new ChapterRequest(book.id, i + 1).language(language).include('meta')),
        ),
      );
      replies.forEach((reply, i) => {
        expect(reply.meta?.book?.canonical).toBe(book.canonical);
        const numbers = reply.data.map((v) => parseVX(v.vx));
        expect(numbers.every((n) => n.book === book.id && n.chapter === i + 1)).toBe(true);
        expect(numbers.map((n) => n.verse)).toEqual([...numbers.map((n) => n.verse)].sort((a, b) => a - b));
        expect(reply.data.length).toBeGreaterThan(0);
      });
      chapters += replies.length;
    }
    expect(chapters).toBe(1189);
    expect(await model.chapterVerseCount(19, 119)).toBe(176);
    expect(await model.chapterVerseCount(19, 117)).toBe(2);
    expect(await model.chapterVerseCount(43, 3)).toBe(36);
    model.book(66, true).chapter(22, true).nextChapter();
    expect([model.book(), model.chapter()]).toEqual([1, 1]);
  }, 60_000);

  it.skipIf(!hasCommand('sqlite3', '-version') || !hasCommand('tar'))(
    'reads the downloaded database through the SQL forms',
    async () => {
      const folder = mkdtempSync(path.join(tmpdir(), 'swk-bible-'));
      try {
        const archive = await fetch(`${standin.url.replace(/\/$/, '')}/bible/download`, {
          headers: { 'X-Translation': 'spa' },
        });
        expect(archive.status).toBe(200);
        writeFileSync(path.join(folder, 'spa.tar'), Buffer.from(await archive.arrayBuffer()));
        execFileSync('tar', ['-xf', path.join(folder, 'spa.tar'), '-C', folder]);
        const offline = new ApiExecutor(
          { ready: async () => undefined, apiMode: 'local', voice: '' },
          { url: { live: '', preview: '', local: '' } },
          async () => false,
          sqliteShellRunner(folder),
        );
        const offlineSend: RequestSender = <T,>(request: ApiRequest<T>) =>
          offline.execute(request, { language: request.getLanguage() });

        const model = new Bible('spa', { send: offlineSend });
        const books = await model.getBooks();
        expect(books).toHaveLength(66);
        expect(books[0]).toMatchObject({ id: 1, canonical: 'Genesis', chapters: 50 });
        expect(books.every((b) => Array.isArray(b.abbreviations))).toBe(true);
        model.book(19, true).chapter(119, true);
        const psalm = await model.verses();
        expect(psalm.data).toHaveLength(176);
        expect(psalm.meta).toEqual({ book: { canonical: 'Psalms', title: 'Salmos' } });
        expect(await model.chapterVerseCount(19, 119)).toBe(176);

        model.book(43, true).chapter(99, true);
        await expect(model.verses()).rejects.toBeInstanceOf(RecordNotFoundError);
        expect([model.book(), model.chapter()]).toEqual([1, 1]);
      } finally {
        rmSync(folder, { recursive: true, force: true });
      }
    },
    60_000,
  );

  it('lists the languages sorted, with a right-to-left one that has no text', async () => {
    const store = new LanguageStore({ storage: new MemoryStorage(), send });
    await store.init();
    expect(store.all().map((l) => l.iso3)).toEqual(['eng', 'heb', 'spa']);
    expect(store.get('heb')?.alignment).toBe('rtl');
    expect(store.get('eng')?.voices?.[0]).toMatchObject({ name: expect.any(String), displayName: expect.any(String) });
    expect(store.get('spa')?.distributor?.name).toBeTruthy();

    const hebrew = new Bible('heb', { send, languages: store });
    hebrew.book(43, true).chapter(3, true);
    const failure = await hebrew.verses().catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(RequestFailedError);
    expect((failure as RequestFailedError).status).toBe(404);
    expect([hebrew.book(), hebrew.chapter(), hebrew.isRTL]).toEqual([1, 1, true]);
  });
});
