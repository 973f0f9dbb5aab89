// One translation as one pane of the reader sees it: where it stands, whether it is downloaded,
// the chapter's audio pattern and the pane's verse selection. Every change of position, download
// flags or audio pattern is reported through one callback, which the Bible store installs.
import { proxy, ref } from 'valtio';
import { RecordNotFoundError, RequestFailedError } from '../data/errors';
import { localDate } from '../data/offline';
import { systemClock, type Clock, type Logger } from '../data/ports';
import { bookName, findBook, normalizeBookName, type Book } from './books';
import type { Language } from './languages';
import {
  sendThroughPipeline,
  webEnvironment,
  type BibleDeps,
  type BibleEnvironment,
  type LanguageLookup,
  type OfflineTranslations,
  type RequestSender,
} from './ports';
import { ChapterRequest, requestBooks, VerseRequest, type ChapterReply, type VerseReply } from './requests';
import * as verses from './verses';
import type { VX } from './verses';

export interface BibleState {
  language: string;
  book: number;
  chapter: number;
  downloaded: boolean;
  /** "YYYY-MM-DD" of the installed download, or null. */
  downloadedAt: string | null;
  /** The chapter's audio URL pattern, valid only at `audioLocation`. */
  audio: string | null;
}

export interface StoredBible extends BibleState {
  audioLocation: string | null;
}

export interface ChapterSummary {
  count: number;
  audio: string | null;
}

export interface VersesOptions {
  /** Move to the first book when the chapter does not exist (default true). */
  recover?: boolean;
  signal?: AbortSignal;
}

type ChangeReport = (model: Bible) => void;

const noop: ChangeReport = () => {};

/** The longest the book list's report waits for the chapter on its way to the screen. */
export const SHOWN_WAIT_MS = 1000;

/**
 * A task after the frame that follows the one now being prepared: rows rendered from the answer
 * just in are on screen by then. Without frames (no document, or a hidden page) a task a moment
 * later.
 */
function afterRowsPainted(): Promise<void> {
  return new Promise((next) => {
    const fallback = setTimeout(next, 100);
    if (typeof requestAnimationFrame !== 'function') return;
    requestAnimationFrame(() =>
      requestAnimationFrame(() =>
        setTimeout(() => {
          clearTimeout(fallback);
          next();
        }),
      ),
    );
  });
}

/** The failure of a chapter the translation does not have: an answered 404, or no offline rows. */
export function isMissingChapter(error: unknown): boolean {
  return (error instanceof RequestFailedError && error.status === 404) || error instanceof RecordNotFoundError;
}

interface ResolvedDeps {
  send: RequestSender;
  languages: LanguageLookup | null;
  offline: OfflineTranslations | null;
  environment: BibleEnvironment;
  clock: Clock;
  logger: Pick<Logger, 'error'>;
}

function resolveDeps(deps: BibleDeps = {}): ResolvedDeps {
  return {
    send: deps.send ?? sendThroughPipeline,
    languages: deps.languages ?? null,
    offline: deps.offline ?? null,
    environment: deps.environment ?? webEnvironment,
    clock: deps.clock ?? systemClock,
    logger: deps.logger ?? { error: (message, detail) => console.error(message, detail) },
  };
}

/** A kept answer, or null for none or one still asked. */
const answered = (held: ChapterReply | Promise<ChapterReply> | undefined): ChapterReply | null => (held instanceof Promise ? null : (held ?? null));

export class Bible {
  // The pure verse operations, reachable without an instance.
  static readonly vx = verses.vx;
  static readonly parseVX = verses.parseVX;
  static readonly next = verses.next;
  static readonly previous = verses.previous;
  static readonly locationOf = verses.locationOf;
  static readonly verseIntoRanges = verses.verseIntoRanges;
  static readonly rangesIntoReferenceString = verses.rangesIntoReferenceString;
  static readonly rangesIntoTokens = verses.rangesIntoTokens;
  static readonly rangesIntoContentString = verses.rangesIntoContentString;
  static readonly toHtml = verses.toHtml;
  static readonly interleaveVerses = verses.interleaveVerses;
  static readonly normalizeBookName = normalizeBookName;

  readonly entity = 'bible';
  state: BibleState;
  /** Observed by the views; replaced, never changed in place. Never stored. */
  selection: { current: Set<VX> } = proxy({ current: new Set<VX>() });
  booksCache: Book[] = [];
  chapterSummaries = new Map<string, Promise<ChapterSummary>>();
  updateSelf: ChangeReport = noop;
  readonly deps: ResolvedDeps;
  /**
   * A chapter load started ahead of the view that will show it, taken over by its `verses()`. A
   * holder, so the copies the store makes of the model share it.
   */
  private readonly ahead: { current: { key: string; reply: Promise<ChapterReply> } | null } = ref({ current: null });
  /**
   * Answers kept for the chapter on show and its neighbours, so paging to a neighbour needs no
   * round trip; while one is asked, its request, which a load of that chapter takes over rather than
   * asking again. Shared by the store's copies like `ahead`.
   */
  private readonly near: { chapters: Map<string, ChapterReply | Promise<ChapterReply>> } = ref({ chapters: new Map() });
  /** The answer on its way for the chapter on show, while there is one. */
  private readonly showing: { current: Promise<unknown> | null } = ref({ current: null });
  /** Where `state.audio` holds, shared by the store's copies like `state` itself. */
  private readonly audioAt: { current: string | null } = ref({ current: null });

  constructor(language = 'eng', deps: BibleDeps = {}) {
    // Collaborators are never made observable, even if a model ends up inside a reactive object.
    this.deps = ref(resolveDeps(deps));
    this.state = { ...Bible.default(), language };
    void this.init();
  }

  get audioLocation(): string | null {
    return this.audioAt.current;
  }

  set audioLocation(location: string | null) {
    this.audioAt.current = location;
  }

  static default(): BibleState {
    return { language: 'eng', book: 1, chapter: 1, downloaded: false, downloadedAt: null, audio: null };
  }

  /** A model from its stored form; older records' fields that no longer exist are dropped. */
  static fromStorage(record: unknown, deps: BibleDeps = {}): Bible {
    const r = (record && typeof record === 'object' ? record : {}) as Record<string, unknown>;
    const defaults = Bible.default();
    const language = typeof r.language === 'string' && r.language !== '' ? r.language : defaults.language;
    const model = new Bible(language, deps);
    model.state = {
      language,
      book: positiveInteger(r.book) ?? defaults.book,
      chapter: positiveInteger(r.chapter) ?? defaults.chapter,
      downloaded: typeof r.downloaded === 'boolean' ? r.downloaded : defaults.downloaded,
      downloadedAt: typeof r.downloadedAt === 'string' ? r.downloadedAt : defaults.downloadedAt,
      audio: typeof r.audio === 'string' ? r.audio : defaults.audio,
    };
    model.audioLocation = typeof r.audioLocation === 'string' ? r.audioLocation : null;
    return model;
  }

  toStorage(): StoredBible {
    return { ...this.state, audioLocation: this.audioLocation };
  }

  useData(callback: ChangeReport): this {
    this.updateSelf = callback;
    return this;
  }

  protected report(): void {
    this.updateSelf(this);
  }

  /**
   * Reports once the chapter on its way to the screen is in (or after SHOWN_WAIT_MS at most) and
   * its rows are on screen: a report renders the whole screen again, and at start the book list
   * arrives just ahead of the first chapter.
   */
  private async reportAfterShown(): Promise<void> {
    const shown = this.showing.current;
    if (shown) {
      let timer: ReturnType<typeof setTimeout> | undefined;
      const cap = new Promise<void>((next) => (timer = setTimeout(next, SHOWN_WAIT_MS)));
      await Promise.race([shown.then(() => {}, () => {}), cap]);
      clearTimeout(timer);
      await afterRowsPainted();
    }
    this.report();
  }

  private whileShowing<T>(reply: Promise<T>): Promise<T> {
    this.showing.current = reply;
    const done = () => {
      if (this.showing.current === reply) this.showing.current = null;
    };
    reply.then(done, done);
    return reply;
  }

  /** Loads the book list and, in the desktop host, learns whether the translation is downloaded. */
  async init(): Promise<void> {
    const books = this.getBooks().then(
      () => this.reportAfterShown(),
      () => this.reportAfterShown(),
    );
    if (this.deps.environment.isNativeDesktop) {
      let downloaded = false;
      try {
        downloaded = this.deps.offline ? await this.deps.offline.has(this.state.language) : false;
      } catch {
        downloaded = false;
      }
      this.state.downloaded = downloaded;
      this.state.downloadedAt = downloaded
        ? (this.state.downloadedAt ?? localDate(this.deps.clock.now()))
        : null;
      this.report();
    }
    await books;
  }

  // ---- derived values ----

  get language(): Language | undefined {
    return this.deps.languages?.find(this.state.language) ?? undefined;
  }

  get alignment(): string {
    return this.language?.alignment ?? 'ltr';
  }

  get isLTR(): boolean {
    return this.alignment !== 'rtl';
  }

  get isRTL(): boolean {
    return this.alignment === 'rtl';
  }

  get languageName(): string {
    const language = this.language;
    return language?.localized || language?.name || '';
  }

  get testament(): 'old' | 'new' {
    return this.state.book >= 40 ? 'new' : 'old';
  }

  /** The book-name list: each cached book's name in this translation at position id - 1. */
  get books(): string[] {
    const names: string[] = [];
    for (const book of this.booksCache) names[book.id - 1] = bookName(book);
    return names;
  }

  get isDownloaded(): boolean {
    return this.state.downloaded;
  }

  // ---- books and position ----

  async getBooks(): Promise<Book[]> {
    if (this.booksCache.length > 0) return this.booksCache;
    const reply = await requestBooks(this.deps.send, this.state.language);
    this.booksCache = Array.isArray(reply?.data) ? reply.data : [];
    return this.booksCache;
  }

  getBook(id: number = this.state.book): Book | undefined {
    return this.booksCache.find((b) => b.id === id);
  }

  bookIds(): number[] {
    return this.booksCache.map((b) => b.id);
  }

  book(): number;
  book(n: number | null, silent?: boolean): this;
  book(n: number | null = null, silent = false): number | this {
    if (n === null || n === undefined) return this.state.book;
    if (n === this.state.book) return this;
    this.state.book = n;
    if (!silent) this.report();
    return this;
  }

  chapter(): number;
  chapter(n: number | null, silent?: boolean): this;
  chapter(n: number | null = null, silent = false): number | this {
    if (n === null || n === undefined) return this.state.chapter;
    if (n === this.state.chapter) return this;
    this.state.chapter = n;
    if (!silent) this.report();
    return this;
  }

  /** The cached books whose id is listed, in cache order; all of them for no list. */
  pagableBooks(ids: readonly number[] | null = null): Book[] {
    if (!ids || ids.length === 0) return [...this.booksCache];
    const wanted = new Set(ids);
    return this.booksCache.filter((b) => wanted.has(b.id));
  }

  /**
   * The next chapter; past a book's last chapter the next pagable book, past the last pagable
   * book the first one, so the pagable books form one cycle. Without a book list the chapter
   * simply increases.
   */
  nextChapter(ids: readonly number[] | null = null): this {
    return this.moveTo(...this.chapterAfter(ids));
  }

  /** The previous chapter; before chapter 1 the last chapter of the previous pagable book. */
  previousChapter(ids: readonly number[] | null = null): this {
    return this.moveTo(...this.chapterBefore(ids));
  }

  private chapterAfter(ids: readonly number[] | null): [number, number] {
    const list = this.pagableBooks(ids);
    const current = this.getBook();
    const book = this.state.book;
    const chapter = this.state.chapter + 1;
    if (current && chapter > current.chapters) {
      const i = list.findIndex((b) => b.id === book);
      const following = i < 0 || i === list.length - 1 ? list[0] : list[i + 1];
      return [following?.id ?? 1, 1];
    }
    return [book, chapter];
  }

  private chapterBefore(ids: readonly number[] | null): [number, number] {
    const list = this.pagableBooks(ids);
    const chapter = this.state.chapter - 1;
    if (chapter >= 1) return [this.state.book, chapter];
    const i = list.findIndex((b) => b.id === this.state.book);
    const preceding = i <= 0 ? list[list.length - 1] : list[i - 1];
    const book = preceding?.id ?? 1;
    return [book, preceding?.chapters ?? this.getBook(book)?.chapters ?? 1];
  }

  nextBook(ids: readonly number[] | null = null): this {
    const list = this.pagableBooks(ids);
    const i = list.findIndex((b) => b.id === this.state.book);
    const following = i < 0 || i === list.length - 1 ? list[0] : list[i + 1];
    return this.moveTo(following?.id ?? 1, 1);
  }

  previousBook(ids: readonly number[] | null = null): this {
    const list = this.pagableBooks(ids);
    const i = list.findIndex((b) => b.id === this.state.book);
    const preceding = i <= 0 ? list[list.length - 1] : list[i - 1];
    return this.moveTo(preceding?.id ?? 1, 1);
  }

  private moveTo(book: number, chapter: number): this {
    this.state.book = book;
    this.state.chapter = chapter;
    // A held answer's audio goes with the move's own report: set when its rows show, it would be
    // a second report, and a second render of every view of the model, inside the page turn.
    const prefix = this.chapterPrefix(book, chapter);
    for (const [key, held] of this.near.chapters) {
      const reply = answered(held);
      if (!key.startsWith(prefix) || !reply?.links?.audio) continue;
      this.state.audio = reply.links.audio;
      this.audioLocation = `${book}:${chapter}`;
      break;
    }
    this.report();
    return this;
  }

  /** Chapter 1 of the lowest cached book (book 1 without a list); reports only a real move. */
  goToLowestBook(): this {
    const ids = this.bookIds();
    const lowest = ids.length > 0 ? Math.min(...ids) : 1;
    if (this.state.book !== lowest || this.state.chapter !== 1) this.moveTo(lowest, 1);
    return this;
  }

  /** Chapter 1 of the lowest book both translations have; moves `other` along when this one moved. */
  async goToLowestSharedBook(other: Bible): Promise<this> {
    const [mine, theirs] = await Promise.all([this.getBooks(), other.getBooks()]);
    const shared = new Set(theirs.map((b) => b.id));
    const common = mine.map((b) => b.id).filter((id) => shared.has(id));
    const lowest = common.length > 0 ? Math.min(...common) : 1;
    if (this.state.book !== lowest || this.state.chapter !== 1) {
      this.moveTo(lowest, 1);
      other.book(lowest).chapter(1);
    }
    return this;
  }

  // ---- chapters and verses ----

  /**
   * The current chapter. A chapter the translation does not have (an answered 404, or no rows in
   * the offline database) moves the model to its first book before the failure reaches the
   * caller. Any other failure (a server error, a refusal, no network) leaves the reader where it
   * is, and so does a load that was cancelled.
   */
  async verses(
    includes: string[] = ['meta', 'links'],
    expands: string[] = ['bible.distributor'],
    { recover = true, signal }: VersesOptions = {},
  ): Promise<ChapterReply> {
    const book = this.state.book;
    const ahead = this.ahead.current;
    this.ahead.current = null;
    const key = this.chapterKey(includes, expands);
    const taken = (ahead && ahead.key === key ? ahead.reply : null) ?? this.askedChapter(key);
    const request = new ChapterRequest(book, this.state.chapter)
      .language(this.state.language)
      .includes(includes)
      .expands(expands);
    if (signal) request.signal(signal);
    try {
      const reply = await this.whileShowing(taken ?? this.deps.send(request));
      if (taken && signal?.aborted) throw signal.reason;
      return this.withMeta(reply, book);
    } catch (error) {
      if (recover && !signal?.aborted && isMissingChapter(error)) this.goToLowestBook();
      throw error;
    }
  }

  /**
   * Starts loading the current chapter before the view that shows it is rendered, so the answer
   * and the rendering overlap. The next `verses()` for the same chapter, includes and expands takes
   * the load over (its failure then reaches that caller); any other call drops it.
   */
  preload(includes: string[] = ['meta', 'links'], expands: string[] = ['bible.distributor']): void {
    const key = this.chapterKey(includes, expands);
    // A held answer is what the view takes: nothing to ask.
    if (this.ahead.current?.key === key || answered(this.near.chapters.get(key))) return;
    const request = new ChapterRequest(this.state.book, this.state.chapter)
      .language(this.state.language)
      .includes(includes)
      .expands(expands);
    const reply = this.whileShowing(this.askedChapter(key) ?? this.deps.send(request));
    reply.catch(() => {});
    this.ahead.current = { key, reply };
  }

  private chapterKey(includes: string[], expands: string[], book = this.state.book, chapter = this.state.chapter): string {
    return `${this.chapterPrefix(book, chapter)}${includes.join(',')}:${expands.join(',')}`;
  }

  /** The start of the keys of a chapter's answers, whatever their includes and expands. */
  private chapterPrefix(book: number, chapter: number): string {
    return `${this.state.language}:${book}:${chapter}:`;
  }

  /** The offline form of a reply has no meta: it gets the book's name from the book list. */
  private withMeta(reply: ChapterReply, book: number): ChapterReply {
    if (!reply.meta) {
      const found = this.getBook(book);
      reply.meta = { book: { canonical: found?.canonical, title: found?.title } };
    }
    return reply;
  }

  /** The answer kept for the current chapter with these includes and expands, or null. */
  heldChapter(includes: string[] = ['meta', 'links'], expands: string[] = ['bible.distributor']): ChapterReply | null {
    return answered(this.near.chapters.get(this.chapterKey(includes, expands)));
  }

  /** The request on its way for the chapter of `key`, kept while its neighbour was shown, or null. */
  private askedChapter(key: string): Promise<ChapterReply> | null {
    const held = this.near.chapters.get(key);
    return held instanceof Promise ? held : null;
  }

  /**
   * Keeps `reply` as the current chapter's answer and asks for the chapters before and after it,
   * dropping what was kept for any other chapter. A neighbour that fails is not kept: paging there
   * asks again and meets the failure as before.
   */
  holdAround(reply: ChapterReply, includes: string[] = ['meta', 'links'], expands: string[] = ['bible.distributor']): void {
    const held = this.near.chapters;
    const here = this.chapterKey(includes, expands);
    const wanted = new Map<string, [number, number]>();
    for (const [book, chapter] of [this.chapterAfter(null), this.chapterBefore(null)]) {
      wanted.set(this.chapterKey(includes, expands, book, chapter), [book, chapter]);
    }
    for (const key of [...held.keys()]) if (key !== here && !wanted.has(key)) held.delete(key);
    held.set(here, reply);
    for (const [key, [book, chapter]] of wanted) {
      if (held.has(key)) continue;
      const request = new ChapterRequest(book, chapter).language(this.state.language).includes(includes).expands(expands);
      const pending = this.deps.send(request);
      held.set(key, pending);
      pending.then(
        (answer) => {
          if (held.has(key)) held.set(key, this.withMeta(answer, book));
        },
        () => {
          if (held.get(key) instanceof Promise) held.delete(key);
        },
      );
    }
  }

  verse(n: number): Promise<VerseReply> {
    return this.deps.send(
      new VerseRequest(this.state.book, this.state.chapter, n).language(this.state.language),
    );
  }

  /**
   * Verse count and audio pattern of a chapter. Concurrent askers share one request; a reply
   * without links (every offline reply) or a failure is not kept, so it is asked anew next time.
   */
  chapterSummary(book: number, chapter: number): Promise<ChapterSummary> {
    const key = `${this.state.language}:${book}:${chapter}`;
    const cached = this.chapterSummaries.get(key);
    if (cached) return cached;
    const forget = () => {
      if (this.chapterSummaries.get(key) === pending) this.chapterSummaries.delete(key);
    };
    const pending: Promise<ChapterSummary> = this.deps
      .send(new ChapterRequest(book, chapter).language(this.state.language).include('links'))
      .then(
        (reply) => {
          if (!reply?.links) forget();
          return {
            count: Array.isArray(reply?.data) ? reply.data.length : 0,
            audio: reply?.links?.audio ?? null,
          };
        },
        (error: unknown) => {
          forget();
          throw error;
        },
      );
    this.chapterSummaries.set(key, pending);
    return pending;
  }

  async chapterVerseCount(book: number, chapter: number): Promise<number> {
    try {
      return (await this.chapterSummary(book, chapter)).count;
    } catch (error) {
      this.deps.logger.error('Failed to load the chapter summary.', error);
      return 0;
    }
  }

  async audioPatternFor(book: number, chapter: number): Promise<string | null> {
    try {
      return (await this.chapterSummary(book, chapter)).audio;
    } catch (error) {
      this.deps.logger.error('Failed to load the chapter summary.', error);
      return null;
    }
  }

  /** With a pattern: remembers it for the current chapter. Without: the current chapter's, or null. */
  audio(pattern?: null): string | null;
  audio(pattern: string): this;
  audio(pattern: string | null = null): string | null | this {
    const location = `${this.state.book}:${this.state.chapter}`;
    if (pattern === null || pattern === undefined) {
      return this.audioLocation === location ? this.state.audio : null;
    }
    if (pattern === this.state.audio && location === this.audioLocation) return this;
    this.state.audio = pattern;
    this.audioLocation = location;
    this.report();
    return this;
  }

  async findBook(name: string | null | undefined): Promise<Book | undefined> {
    return findBook(await this.getBooks(), name);
  }

  // ---- selection ----

  selections(): Set<VX> {
    return this.selection.current;
  }

  select(id: VX): this {
    const next = new Set(this.selection.current);
    if (next.has(id)) next.delete(id);
    else next.add(id);
    this.selection.current = next;
    return this;
  }

  addSelection(id: VX): this {
    if (this.selection.current.has(id)) return this;
    this.selection.current = new Set(this.selection.current).add(id);
    return this;
  }

  clearSelections(): this {
    this.selection.current = new Set();
    return this;
  }

  // ---- offline database ----

  /** Downloads and installs the offline database; does nothing offline or outside the host. */
  async download(): Promise<this> {
    const { environment, offline } = this.deps;
    if (!environment.isNativeDesktop || !environment.isOnline() || !offline) return this;
    const language = this.state.language;
    const version = await offline.download(language);
    const downloaded = await offline.has(language);
    // Answers kept while the download ran came from the service; the database answers from now on.
    this.near.chapters.clear();
    this.state.downloadedAt = version;
    this.state.downloaded = downloaded;
    this.report();
    return this;
  }

  async removeDownload(): Promise<this> {
    this.near.chapters.clear();
    try {
      await this.deps.offline?.remove(this.state.language);
    } finally {
      this.state.downloaded = false;
      this.state.downloadedAt = null;
      this.report();
    }
    return this;
  }
}

function positiveInteger(value: unknown): number | null {
  return typeof value === 'number' && Number.isInteger(value) && value > 0 ? value : null;
}
