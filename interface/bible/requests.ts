// The translation's three requests: the book list, a chapter and a single verse, each online and
// from the translation's offline database.
import type { ApiClient } from '../data/ApiClient';
import { ApiRequest, type SqlForm } from '../data/ApiRequest';
import { RecordNotFoundError } from '../data/errors';
import { BOOKS_SQL, CHAPTER_SQL, VERSE_SQL } from '../data/offlineSql';
import type { Book } from './books';
import type { Distributor } from './languageRecords';
import type { RequestSender } from './ports';
import type { Verse, VX } from './verses';

export type { Distributor } from './languageRecords';

type Row = Record<string, unknown>;

export interface ChapterMeta {
  book?: { canonical?: string | null; [field: string]: unknown } | null;
  bible?: {
    attribution?: string | null;
    distributor?: Distributor | null;
    isComplete?: boolean;
    [field: string]: unknown;
  } | null;
  /** Verses that open a paragraph; present when "paragraph" is included. */
  paragraphs?: VX[];
  [field: string]: unknown;
}

export interface ChapterReply {
  data: Verse[];
  meta?: ChapterMeta | null;
  links?: { audio?: string | null; [field: string]: unknown } | null;
}

export interface BooksReply {
  data: Book[];
}

/** Online, the verse endpoint answers like a chapter; offline, the rows come bare. */
export type VerseReply = ChapterReply | Verse[];

/** A book row of the offline database: its abbreviations column holds a JSON array text. */
export function bookFromRow(row: Row): Book {
  return { ...row, abbreviations: parseAbbreviations(row.abbreviations) } as unknown as Book;
}

function parseAbbreviations(value: unknown): string[] {
  if (Array.isArray(value)) return value.map(String);
  if (value === null || value === undefined) return [];
  try {
    const parsed: unknown = JSON.parse(String(value));
    return Array.isArray(parsed) ? parsed.map(String) : [];
  } catch {
    // One unreadable column must not cost the whole book list.
    return [];
  }
}

export class BooksRequest extends ApiRequest<BooksReply> implements SqlForm<BooksReply> {
  static override readonly requestName: string = 'BooksRequest';

  async online(client: ApiClient): Promise<BooksReply> {
    return ApiRequest.readJson<BooksReply>(await client.GET('/bible'));
  }

  /** Marks the request as able to run from the offline database. */
  offline(): void {}

  toSql(): string {
    return BOOKS_SQL;
  }

  toRawSql(): string {
    return this.toSql();
  }

  getBindings(): unknown[] {
    return [];
  }

  fromRows(rows: Row[]): BooksReply {
    return { data: rows.map(bookFromRow) };
  }
}

/** Book-list requests on the wire, per sender and language. */
const booksUnderWay = new WeakMap<RequestSender, Map<string, Promise<BooksReply>>>();

/**
 * The book list of a language. Callers asking while a request for it is under way share that
 * request: at start the window's Bibles and views all ask for the same list at once. Nothing is
 * kept once it settles.
 */
export function requestBooks(send: RequestSender, language: string): Promise<BooksReply> {
  let byLanguage = booksUnderWay.get(send);
  if (!byLanguage) booksUnderWay.set(send, (byLanguage = new Map()));
  const shared = byLanguage.get(language);
  if (shared) return shared;
  const underWay = byLanguage;
  const reply = send(new BooksRequest().language(language));
  underWay.set(language, reply);
  const done = () => {
    if (underWay.get(language) === reply) underWay.delete(language);
  };
  reply.then(done, done);
  return reply;
}

export class ChapterRequest extends ApiRequest<ChapterReply> implements SqlForm<ChapterReply> {
  static override readonly requestName: string = 'ChapterRequest';

  constructor(
    readonly bookId: number,
    readonly chapterNumber: number,
  ) {
    super();
  }

  async online(client: ApiClient): Promise<ChapterReply> {
    const path = `/bible/${pathNumber(this.bookId)}/${pathNumber(this.chapterNumber)}`;
    return ApiRequest.readJson<ChapterReply>(await client.GET(path + this.buildQueryString()));
  }

  offline(): void {}

  toSql(): string {
    return CHAPTER_SQL;
  }

  toRawSql(): string {
    return this.toSql();
  }

  getBindings(): unknown[] {
    return [this.bookId, this.chapterNumber];
  }

  /** A chapter without a single verse does not exist in this translation. */
  fromRows(rows: Row[]): ChapterReply {
    if (rows.length === 0) throw new RecordNotFoundError(this.requestName);
    return { data: rows as Verse[] };
  }
}

export class VerseRequest extends ApiRequest<VerseReply> implements SqlForm<VerseReply> {
  static override readonly requestName: string = 'VerseRequest';

  constructor(
    readonly bookId: number,
    readonly chapterNumber: number,
    readonly verseNumber: number,
  ) {
    super();
  }

  async online(client: ApiClient): Promise<VerseReply> {
    const path =
      `/bible/${pathNumber(this.bookId)}/${pathNumber(this.chapterNumber)}/${pathNumber(this.verseNumber)}`;
    return ApiRequest.readJson<VerseReply>(await client.GET(path + this.buildQueryString()));
  }

  offline(): void {}

  toSql(): string {
    return VERSE_SQL;
  }

  toRawSql(): string {
    return this.toSql();
  }

  getBindings(): unknown[] {
    return [this.bookId, this.chapterNumber, this.verseNumber];
  }

  fromRows(rows: Row[]): VerseReply {
    if (rows.length === 0) throw new RecordNotFoundError(this.requestName);
    return rows as Verse[];
  }
}

// Path segments are whole numbers; anything else (a stray text from a caller) cannot add a segment.
function pathNumber(value: number): string {
  const n = Math.trunc(Number(value));
  return Number.isFinite(n) ? String(n) : '0';
}
