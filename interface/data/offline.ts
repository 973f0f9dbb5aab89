// One window's offline Bible databases: which language codes may name one, opening them for the
// offline queries and swapping one while it is replaced, and the version day of a download.
import type { HostOps, SqlRow } from './host';
import type { Clock } from './ports';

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

export interface OfflineBiblesDeps {
  store: OfflineBibleStore;
  clock?: Clock;
  /** Sends the download request for a language; through the request road unless a test says so. */
  fetchArchive?: (language: string) => Promise<Response>;
  /** Bytes gathered into one write to the host (ARCHIVE_WRITE_BYTES unless a test says so). */
  writeChunkBytes?: number;
}

/** The device's local calendar date as "YYYY-MM-DD". */
export function localDate(ms: number): string {
  const date = new Date(ms);
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}
