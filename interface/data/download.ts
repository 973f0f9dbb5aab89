// Downloading and installing a translation: its code loads with the first download.
import type { ApiClient } from './ApiClient';
import { ApiRequest } from './ApiRequest';
import { isFileSafeLanguage, localDate, type OfflineBiblesDeps } from './offline';
import { systemClock } from './ports';

/** GET /bible/download for the request's language; answers the HTTP answer unread. */
export class BibleDownloadRequest extends ApiRequest<Response> {
  static override readonly requestName: string = 'BibleDownloadRequest';

  async online(client: ApiClient): Promise<Response> {
    return client.GET('/bible/download', { headers: { 'Cache-Control': 'no-cache' } });
  }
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

/** Why a download failed, in words for the user (after "Couldn't download this Bible: "). */
export function downloadFailureReason(error: unknown): string {
  const text = error instanceof Error ? error.message : String(error);
  const status = /failed with status (\d+)/.exec(text);
  if (status) return `the service answered with error ${status[1]}`;
  if (/no space left|disk full|quota/i.test(text)) return 'the disk is full';
  // The install command refuses what is not a whole, sound archive.
  if (/archive|database/i.test(text)) return 'what arrived was damaged';
  if (error instanceof TypeError || /network|offline|connection|load failed/i.test(text)) return 'the connection was lost';
  return text || 'something went wrong';
}

/** Downloads and installs a translation; answers its version text. */
export async function downloadBible(deps: OfflineBiblesDeps, language: string): Promise<string> {
  if (!isFileSafeLanguage(language)) throw new Error(`Invalid language ${language}`);
  const { store } = deps;
  const { host } = store;

  const response = await (deps.fetchArchive ?? ((code: string) => new BibleDownloadRequest().language(code).get()))(language);
  if (!response.ok || !response.body) {
    throw new Error(`Download for ${language} failed with status ${response.status}`);
  }
  const header = response.headers.get('X-Version');
  const version = header ?? localDate((deps.clock ?? systemClock).now());

  await host.mkdirAll('downloads');
  const archive = `downloads/${language}.tar`;
  const rid = await host.openForWrite(archive);
  const reader = response.body.getReader();
  const writer = new ChunkWriter((chunk) => host.write(rid, chunk), deps.writeChunkBytes ?? ARCHIVE_WRITE_BYTES);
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
    if (!failed) {
      failed = true;
      failure = error;
    }
  }
  if (failed) {
    // Half an archive is of no use to anyone: it goes, and the next download starts afresh.
    await host.remove(archive).catch((error: unknown) => console.error(`Failed to remove ${archive}.`, error));
    throw failure;
  }

  await store.swapOfflineBible(language, () => host.processOfflineBible(archive, language));
  return version;
}
