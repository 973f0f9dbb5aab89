// The installed translations: download (whose code loads with the first download), whether one is
// installed, and removal.
import type { HostOps } from './host';
import { isFileSafeLanguage, type OfflineBibleStore, type OfflineBiblesDeps } from './offline';

/** Download, test and removal of installed translations. */
export class OfflineBibles {
  private readonly store: OfflineBibleStore;

  constructor(private readonly deps: OfflineBiblesDeps) {
    this.store = deps.store;
  }

  /**
   * Downloads and installs a translation; answers its version text. A second download of the same
   * language while one is in flight in this window joins it instead of writing the same archive.
   */
  download(language: string): Promise<string> {
    const running = this.store.downloads.get(language);
    if (running) return running;
    // The download's code loads with the first download.
    const attempt = import('./download').then(({ downloadBible }) => downloadBible(this.deps, language));
    this.store.downloads.set(language, attempt);
    const settle = () => {
      if (this.store.downloads.get(language) === attempt) this.store.downloads.delete(language);
    };
    attempt.then(settle, settle);
    return attempt;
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
