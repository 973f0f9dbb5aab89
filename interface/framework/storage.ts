/**
 * Every web-storage key the interface uses, with the area that owns its value shape. Keys marked
 * with a trailing ":" are prefixes completed by a window label.
 */
export const STORAGE_KEYS = {
  preferences: ['preferences', 'preferences:'],
  bible: ['bibles', 'bibles:', 'bible:primary', 'bible:recent'],
  languages: ['languages'],
  markings: ['markings', 'markings.synced_at', 'markings.deleted'],
  notes: ['notes'],
  search: ['search-history', 'search-settings'],
  schedules: ['schedules'],
  dailyWord: ['daily-word'],
  library: ['library', 'library:recent'],
  sheets: ['sheet:'],
  windows: ['window:'],
  device: ['app-id', 'registrations', 'push-permission', 'installed-at'],
  prompts: ['review', 'reviewed', 'donate'],
} as const;

/** Keys that survive clearing the storage: the device's application id and registrations. */
export const PRESERVED_KEYS = ['app-id', 'registrations'] as const;

export interface StorageDriver {
  get(key: string, fallback?: unknown): Promise<unknown>;
  put(key: string, value: unknown): Promise<boolean>;
  forget(key: string): Promise<boolean>;
  flush(): Promise<boolean>;
  has?(key: string): Promise<boolean>;
  keys?(): Promise<string[]>;
  add?(key: string, value: unknown): Promise<boolean>;
}

/** A web storage that holds nothing: reads as empty and ignores writes. */
export class NullStorage implements Storage {
  readonly length = 0;
  clear(): void {}
  getItem(): string | null {
    return null;
  }
  key(): string | null {
    return null;
  }
  removeItem(): void {}
  setItem(): void {}
}

function isFalsy(value: unknown): boolean {
  return value === null || value === undefined || value === false || value === 0 || value === '' || Number.isNaN(value);
}

/** A driver over the page's web storage; every failure is logged and turned into a default. */
export class LocalStorageDriver implements StorageDriver {
  /** Looked up at every operation: storage may be unavailable, or replaced in tests. */
  protected storage(): Storage {
    try {
      const storage = (globalThis as { localStorage?: Storage }).localStorage;
      return storage ?? new NullStorage();
    } catch {
      return new NullStorage();
    }
  }

  async get(key: string, fallback: unknown = null): Promise<unknown> {
    try {
      const text = this.storage().getItem(key);
      return text === null ? fallback : JSON.parse(text);
    } catch (error) {
      console.error(error);
      return fallback;
    }
  }

  async put(key: string, value: unknown): Promise<boolean> {
    try {
      this.storage().setItem(key, JSON.stringify(value));
      return true;
    } catch (error) {
      console.error(error);
      return false;
    }
  }

  async forget(key: string): Promise<boolean> {
    try {
      this.storage().removeItem(key);
      return true;
    } catch (error) {
      console.error(error);
      return false;
    }
  }

  async flush(): Promise<boolean> {
    try {
      this.storage().clear();
      return true;
    } catch (error) {
      console.error(error);
      return false;
    }
  }

  async keys(): Promise<string[]> {
    try {
      const storage = this.storage();
      const keys: string[] = [];
      for (let index = 0; index < storage.length; index++) {
        const key = storage.key(index);
        if (key !== null) keys.push(key);
      }
      return keys;
    } catch (error) {
      console.error(error);
      return [];
    }
  }
}

/**
 * JSON values under plain keys. A stored null, false, 0 or empty text counts as absent: `get`
 * answers the default for it and `has` is false.
 */
export class StorageRepository {
  static readonly key = 'StorageRepository';
  preservedKeys = new Set<string>();

  constructor(public driver: StorageDriver = new LocalStorageDriver()) {}

  preserveKeys(keys: readonly string[]): this {
    for (const key of keys) this.preservedKeys.add(key);
    return this;
  }

  async get<T = unknown>(key: string, fallback: T | null = null): Promise<T | null> {
    const value = await this.driver.get(key, fallback);
    return isFalsy(value) ? fallback : (value as T);
  }

  async has(key: string): Promise<boolean> {
    if (this.driver.has) return this.driver.has(key);
    return !isFalsy(await this.get(key));
  }

  async missing(key: string): Promise<boolean> {
    return !(await this.has(key));
  }

  async keys(): Promise<string[]> {
    return this.driver.keys ? this.driver.keys() : [];
  }

  put(key: string, value: unknown): Promise<boolean> {
    return this.driver.put(key, value);
  }

  set(key: string, value: unknown): Promise<boolean> {
    return this.put(key, value);
  }

  async add(key: string, value: unknown): Promise<boolean> {
    if (this.driver.add) return this.driver.add(key, value);
    if (!isFalsy(await this.get(key))) return false;
    return this.put(key, value);
  }

  forget(key: string): Promise<boolean> {
    return this.driver.forget(key);
  }

  delete(key: string): Promise<boolean> {
    return this.forget(key);
  }

  /** Empties the store, then writes each preserved key that held a value back. */
  async flush(): Promise<boolean> {
    if (this.preservedKeys.size === 0) return this.driver.flush();
    const kept: [string, unknown][] = [];
    for (const key of this.preservedKeys) {
      if (await this.has(key)) kept.push([key, await this.get(key)]);
    }
    if (!(await this.driver.flush())) return false;
    let ok = true;
    for (const [key, value] of kept) {
      if (!(await this.put(key, value))) ok = false;
    }
    return ok;
  }

  clear(): Promise<boolean> {
    return this.flush();
  }
}
