// Test fixtures of the Bible model: the 66 books, a fake remote service behind the real executor
// (so paths, query strings, statuses and the offline fallback are the ones the app uses), and
// in-memory storage. Used only by the tests beside this file.
import { vi } from 'vitest';
import { ApiExecutor, type OfflineRunner } from '../data/ApiExecutor';
import type { ApiRequest } from '../data/ApiRequest';
import type { Storage } from '../data/ports';
import { BookNames, type Book } from './books';
import type { RequestSender } from './ports';
import { vx } from './verses';

// Chapters per book, in canonical order.
export const CHAPTER_COUNTS = [
  50, 40, 27, 36, 34, 24, 21, 4, 31, 24, 22, 25, 29, 36, 10, 13, 10, 42, 150, 31, 12, 8, 66, 52, 5, 48, 12, 14, 3, 9,
  1, 4, 7, 3, 3, 3, 2, 14, 4, 28, 16, 24, 21, 28, 16, 16, 13, 6, 6, 4, 4, 5, 3, 6, 4, 3, 1, 13, 5, 5, 3, 5, 1, 1, 1, 22,
];

export const ALL_BOOKS: Book[] = Object.entries(BookNames.abbreviations).map(([canonical, abbreviations], i) => ({
  id: i + 1,
  canonical,
  title: canonical,
  abbreviations: [...abbreviations],
  chapters: CHAPTER_COUNTS[i],
}));

export const NEW_TESTAMENT = ALL_BOOKS.filter((b) => b.id >= 40);

/** Verses in a chapter of the fake text: Psalm 119 has its 176, the rest a few. */
export function verseCount(book: number, chapter: number): number {
  return book === 19 && chapter === 119 ? 176 : 20 + ((book + chapter) % 10);
}

export function chapterRows(book: number, chapter: number) {
  return Array.from({ length: verseCount(book, chapter) }, (_, i) => ({
    book_id: book,
    chapter,
    id: i + 1,
    vx: vx(book, chapter, i + 1),
    content: `Verse ${i + 1}.`,
    heading: null,
    reference: `${book} ${chapter}:${i + 1}`,
  }));
}

export interface FakeTranslation {
  books: Book[];
}

export interface FakeServiceOptions {
  translations?: Record<string, FakeTranslation>;
  /** Path (without query) -> status to answer instead; "*" for every path. */
  failures?: Record<string, number>;
  /** Throw a network error for every request. */
  network?: boolean;
  /** The probe's answer; false runs the offline form at once. */
  online?: boolean;
  offlineRunner?: OfflineRunner | null;
}

export interface FakeService {
  send: RequestSender;
  /** "METHOD path?query [X-Translation]" of every fetch, in order. */
  calls: string[];
  options: FakeServiceOptions;
  executor: ApiExecutor;
}

const json = (status: number, body: unknown) =>
  new Response(JSON.stringify(body), { status, headers: { 'Content-Type': 'application/json' } });

/**
 * Stubs the global fetch with a small Bible service and answers requests through the real
 * executor. Chapters a translation lacks answer 404, as the service does.
 */
export function fakeService(options: FakeServiceOptions = {}): FakeService {
  const translations = options.translations ?? { eng: { books: ALL_BOOKS } };
  const calls: string[] = [];
  vi.stubGlobal(
    'fetch',
    vi.fn(async (input: string | URL, init: RequestInit = {}) => {
      const url = new URL(String(input));
      const headers = new Headers(init.headers);
      const language = headers.get('X-Translation') ?? '';
      const method = (init.method ?? 'GET').toUpperCase();
      calls.push(`${method} ${url.pathname}${url.search} [${language}]`);
      if (options.network) throw new TypeError('Failed to fetch');
      const status = options.failures?.[url.pathname] ?? options.failures?.['*'];
      if (status) return json(status, { message: 'refused' });
      const books = translations[language]?.books;
      if (!books) return json(404, { message: 'No such translation.' });
      const parts = url.pathname.split('/').filter(Boolean).map((p, i) => (i === 0 ? p : Number(p)));
      if (parts[0] !== 'bible') return json(404, null);
      if (parts.length === 1) return json(200, { data: books });
      const [, book, chapter, verse] = parts as [string, number, number, number?];
      const found = books.find((b) => b.id === book);
      if (!found || chapter < 1 || chapter > found.chapters) return json(404, { message: 'Not found.' });
      const includes = url.searchParams.getAll('include[]');
      let data = chapterRows(book, chapter);
      if (verse !== undefined) data = data.filter((v) => v.id === verse);
      if (data.length === 0) return json(404, { message: 'Not found.' });
      return json(200, {
        data,
        ...(includes.includes('meta') ? { meta: { book: { canonical: found.canonical } } } : {}),
        ...(includes.includes('links') ? { links: { audio: `https://audio.test/${language}/${book}/${chapter}` } } : {}),
      });
    }),
  );
  const executor = new ApiExecutor(
    { ready: async () => undefined, apiMode: 'live', voice: '' },
    { url: { live: 'https://api.test', preview: '', local: '' } },
    async () => options.online ?? true,
    options.offlineRunner ?? null,
  );
  const send: RequestSender = <T,>(request: ApiRequest<T>) =>
    executor.execute(request, { language: request.getLanguage(), signal: request.getSignal() });
  return { send, calls, options, executor };
}

/** Web storage in memory, with the repository's rule that false-like values count as absent. */
export class MemoryStorage implements Storage {
  values = new Map<string, string>();
  writes: string[] = [];

  constructor(initial: Record<string, unknown> = {}) {
    for (const [key, value] of Object.entries(initial)) this.values.set(key, JSON.stringify(value));
  }

  async get<T = unknown>(key: string, fallback: T | null = null): Promise<T | null> {
    const text = this.values.get(key);
    if (text === undefined) return fallback;
    const value = JSON.parse(text) as T;
    return value ? value : fallback;
  }

  async set(key: string, value: unknown): Promise<boolean> {
    this.writes.push(key);
    this.values.set(key, JSON.stringify(value));
    return true;
  }

  async remove(key: string): Promise<boolean> {
    return this.values.delete(key);
  }

  read(key: string): unknown {
    const text = this.values.get(key);
    return text === undefined ? undefined : JSON.parse(text);
  }
}

/** Lets every pending promise callback run. */
export function settle(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}
