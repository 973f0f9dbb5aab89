import type { ApiClient } from './ApiClient';
import { ApiRequest } from './ApiRequest';
import type { HostOps, SqlRow } from './host';
import { systemClock, type Clock } from './ports';

/** A language code names files only when it is exactly three ASCII letters or digits. */
export function isFileSafeLanguage(language: unknown): language is string {
  return typeof language === 'string' && /^[A-Za-z0-9]{3}$/.test(language);
}

export function notDownloadedMessage(language: string): string {
  return `No downloaded bible for ${language}.`;
}

export interface OfflineDatabase {
  /** The address under which the host knows the database: "sqlite:" and its absolute path. */
  readonly address: string;
  select(query: string, values: unknown[]): Promise<SqlRow[]>;
  close(): Promise<void>;
}

export interface OfflineBibleStore {
  /** Language code -> the opening of its database, pending or settled. */
  readonly offlineConnections: Map<string, Promise<OfflineDatabase>>;
  /** Language code -> the download in flight for it in this window. */
  readonly downloads: Map<string, Promise<string>>;
  readonly host: HostOps;
  openOfflineBible(language: string): Promise<OfflineDatabase>;
  swapOfflineBible(language: string, action: () => Promise<unknown>): Promise<void>;
  /** The executor's offline runner; `bindings` may be left out for a statement without any. */
  runOfflineQuery(sql: string, bindings: unknown[] | null | undefined, language: string): Promise<SqlRow[]>;
}

/** One window's offline databases. */
export function createOfflineBibleStore(host: HostOps): OfflineBibleStore {
  const offlineConnections = new Map<string, Promise<OfflineDatabase>>();
  const downloads = new Map<string, Promise<string>>();

  async function openOfflineBible(language: string): Promise<OfflineDatabase> {
    // A code that could name another file never reaches the host.
    if (!isFileSafeLanguage(language)) throw new Error(notDownloadedMessage(String(language)));
    if (!(await host.exists(`bibles/${language}.sqlite`))) {
      throw new Error(notDownloadedMessage(language));
    }
    const path = await host.join(await host.appDataDir(), 'bibles', `${language}.sqlite`);
    const address = await host.sqlLoad(`sqlite:${path}`);
    return {
      address,
      select: (query, values) => host.sqlSelect(address, query, values),
      close: () => host.sqlClose(address),
    };
  }

  async function runOfflineQuery(
    sql: string,
    bindings: unknown[] | null | undefined,
    language: string,
  ): Promise<SqlRow[]> {
    if (!language) throw new Error('Offline query has no language to resolve a database.');
    let entry = offlineConnections.get(language);
    if (!entry) {
      entry = openOfflineBible(language);
      offlineConnections.set(language, entry);
    }
    try {
      const db = await entry;
      return await db.select(sql, bindings ?? []);
    } catch (error) {
      // A swap may have put a fresh opening in its place meanwhile; only drop our own.
      if (offlineConnections.get(language) === entry) offlineConnections.delete(language);
      throw error;
    }
  }

  function swapOfflineBible(language: string, action: () => Promise<unknown>): Promise<void> {
    const previous = offlineConnections.get(language);
    const work = (async () => {
      if (previous) {
        try {
          await (await previous).close();
        } catch {
          // A failed opening has nothing to close; a failed close must not stop the action.
        }
      }
      await action();
    })();
    const reopening = work.then(
      () => openOfflineBible(language),
      () => openOfflineBible(language),
    );
    // The reopening's failure waits in the entry for the next query; nobody is told now.
    reopening.catch(() => {});
    offlineConnections.set(language, reopening);
    return work.then(() => undefined);
  }

  return {
    offlineConnections,
    downloads,
    host,
    openOfflineBible,
    swapOfflineBible,
    runOfflineQuery,
  };
}

/** GET /bible/download for the request's language; answers the HTTP answer unread. */
export class BibleDownloadRequest extends ApiRequest<Response> {
  static override readonly requestName: string = 'BibleDownloadRequest';

  async online(client: ApiClient): Promise<Response> {
    return client.GET('/bible/download', { headers: { 'Cache-Control': 'no-cache' } });
  }
}

export interface OfflineBiblesDeps {
  store: OfflineBibleStore;
  clock?: Clock;
  /** Sends the download request for a language; through the request road unless a test says so. */
  fetchArchive?: (language: string) => Promise<Response>;
  /** Bytes gathered into one write to the host (ARCHIVE_WRITE_BYTES unless a test says so). */
  writeChunkBytes?: number;
}

/**
 * Each write crosses to the host as one request with a fixed cost on top of its bytes, and the web
 * view hands a body over in reads of a few tens of kilobytes: the archive is gathered into writes of
 * this size. With the bytes crossing as they are, 128 KiB, 512 KiB and 2 MiB writes measured alike
 * in the real host (the body of 5.4 MB written 108-129 ms after the request, against ~100 ms to
 * read it without writing).
 */
export const ARCHIVE_WRITE_BYTES = 512 * 1024;

/**
 * Gathers chunks into writes of at least `size` bytes (the last one smaller) and keeps one write
 * in flight while the next is gathered; a failed write fails the next `add` or `finish`.
 */
export class ChunkWriter {
  private parts: Uint8Array[] = [];
  private gathered = 0;
  private inFlight: Promise<void> = Promise.resolve();

  constructor(
    private readonly write: (chunk: Uint8Array) => Promise<void>,
    private readonly size: number,
  ) {}

  async add(chunk: Uint8Array): Promise<void> {
    this.parts.push(chunk);
    this.gathered += chunk.byteLength;
    if (this.gathered >= this.size) await this.flush();
  }

  async finish(): Promise<void> {
    if (this.gathered > 0) await this.flush();
    await this.inFlight;
  }

  private async flush(): Promise<void> {
    const chunk = this.parts.length === 1 ? this.parts[0]! : concat(this.parts, this.gathered);
    this.parts = [];
    this.gathered = 0;
    await this.inFlight;
    this.inFlight = this.write(chunk);
    // Held here so a failure is not reported as unhandled before the next add or finish awaits it.
    this.inFlight.catch(() => {});
  }
}

function concat(parts: Uint8Array[], size: number): Uint8Array {
  const out = new Uint8Array(size);
  let at = 0;
  for (const part of parts) {
    out.set(part, at);
    at += part.byteLength;
  }
  return out;
}

/** Download, test and removal of installed translations. */
export class OfflineBibles {
  private readonly store: OfflineBibleStore;
  private readonly clock: Clock;
  private readonly fetchArchive: (language: string) => Promise<Response>;
  private readonly writeChunkBytes: number;

  constructor(deps: OfflineBiblesDeps) {
    this.writeChunkBytes = deps.writeChunkBytes ?? ARCHIVE_WRITE_BYTES;
    this.store = deps.store;
    this.clock = deps.clock ?? systemClock;
    this.fetchArchive =
      deps.fetchArchive ?? ((language) => new BibleDownloadRequest().language(language).get());
  }

  /**
   * Downloads and installs a translation; answers its version text. A second download of the same
   * language while one is in flight in this window joins it instead of writing the same archive.
   */
  download(language: string): Promise<string> {
    const running = this.store.downloads.get(language);
    if (running) return running;
    const attempt = this.runDownload(language);
    this.store.downloads.set(language, attempt);
    const settle = () => {
      if (this.store.downloads.get(language) === attempt) this.store.downloads.delete(language);
    };
    attempt.then(settle, settle);
    return attempt;
  }

  private async runDownload(language: string): Promise<string> {
    if (!isFileSafeLanguage(language)) throw new Error(`Invalid language ${language}`);
    const { host } = this.store;

    const response = await this.fetchArchive(language);
    if (!response.ok || !response.body) {
      throw new Error(`Download for ${language} failed with status ${response.status}`);
    }
    const header = response.headers.get('X-Version');
    const version = header ?? localDate(this.clock.now());

    await host.mkdirAll('downloads');
    const archive = `downloads/${language}.tar`;
    const rid = await host.openForWrite(archive);
    const reader = response.body.getReader();
    const writer = new ChunkWriter((chunk) => host.write(rid, chunk), this.writeChunkBytes);
    let failed = false;
    let failure: unknown;
    try {
      // Streamed through a bounded buffer; never held whole.
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        if (value && value.byteLength > 0) await writer.add(value);
      }
      await writer.finish();
    } catch (error) {
      failed = true;
      failure = error;
      reader.cancel().catch(() => {});
      await writer.finish().catch(() => {});
    }
    try {
      await host.close(rid);
    } catch (error) {
      // The write's own failure is the one worth reporting.
      if (!failed) throw error;
    }
    if (failed) throw failure;

    await this.store.swapOfflineBible(language, () => host.processOfflineBible(archive, language));
    return version;
  }

  has(language: string): Promise<boolean> {
    return OfflineBibles.has(this.store.host, language);
  }

  static async has(host: HostOps, language: string): Promise<boolean> {
    if (!isFileSafeLanguage(language)) return false;
    return host.exists(`bibles/${language}.sqlite`);
  }

  async remove(language: string): Promise<void> {
    if (!isFileSafeLanguage(language)) return;
    const { host } = this.store;
    await this.store.swapOfflineBible(language, async () => {
      for (const suffix of ['.sqlite', '.sqlite-shm', '.sqlite-wal']) {
        try {
          await host.remove(`bibles/${language}${suffix}`);
        } catch {
          // Missing or in use: leave it.
        }
      }
    });
  }
}

/** The device's local calendar date as "YYYY-MM-DD". */
export function localDate(ms: number): string {
  const date = new Date(ms);
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}
