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
  damage: ['damaged:', 'storage-damage'],
} as const;

/** Keys that survive clearing the storage: the device's application id and registrations. */
export const PRESERVED_KEYS = ['app-id', 'registrations'] as const;

/**
 * A stored value that no longer reads as JSON moves to this prefix and its key, as a list of
 * {at, text} (the time it was found and the text as it was), before its owner writes a fresh one.
 */
export const DAMAGED_PREFIX = 'damaged:';

/**
 * Left by the host when it had to rebuild a damaged storage file before the pages started:
 * {copy: the damaged file's kept copy, lost: the keys it could not read back, whole: true when
 * none could be read}.
 */
export const DAMAGE_REPORT_KEY = 'storage-damage';

/** What the user knows each store as, for telling what was lost. */
const AREA_NAMES: Record<keyof typeof STORAGE_KEYS, string> = {
  preferences: 'preferences',
  bible: 'chosen Bibles',
  languages: 'languages',
  markings: 'highlights and bookmarks',
  notes: 'notes',
  search: 'search history',
  schedules: 'reading plans',
  dailyWord: 'Daily Word',
  library: 'library',
  sheets: 'open panels',
  windows: 'open windows',
  device: 'device registration',
  prompts: 'reminders',
  damage: 'damaged data kept aside',
};

/** The names of the stores the keys belong to, each once, in the order first met. */
export function storeNames(keys: readonly string[]): string[] {
  const names = new Set<string>();
  for (const key of keys) {
    const area = (Object.keys(STORAGE_KEYS) as (keyof typeof STORAGE_KEYS)[]).find((name) =>
      STORAGE_KEYS[name].some((owned) => (owned.endsWith(':') ? key.startsWith(owned) : key === owned)),
    );
    names.add(area ? AREA_NAMES[area] : key);
  }
  return [...names];
}

export interface StorageDriver {
  get(key: string, fallback?: unknown): Promise<unknown>;
  put(key: string, value: unknown): Promise<boolean>;
  forget(key: string): Promise<boolean>;
  flush(): Promise<boolean>;
  has?(key: string): Promise<boolean>;
  keys?(): Promise<string[]>;
  add?(key: string, value: unknown): Promise<boolean>;
  onTrouble?(listener: (trouble: StorageTrouble) => void): () => void;
}

/** A value found damaged (and kept aside), or one that could not be written (storage full). */
export interface StorageTrouble {
  kind: 'damaged' | 'unsaved';
  key: string;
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

/**
 * A driver over the page's web storage; every failure is logged and turned into a default. A value
 * that does not parse is moved aside (see DAMAGED_PREFIX); it and every refused write are told to
 * `onTrouble` listeners.
 */
export class LocalStorageDriver implements StorageDriver {
  /** What went wrong in this page, in order; listeners that come later hear of it too. */
  readonly troubles: StorageTrouble[] = [];
  private readonly listeners = new Set<(trouble: StorageTrouble) => void>();

  onTrouble(listener: (trouble: StorageTrouble) => void): () => void {
    this.listeners.add(listener);
    for (const trouble of this.troubles) listener(trouble);
    return () => this.listeners.delete(listener);
  }

  private tell(trouble: StorageTrouble): void {
    this.troubles.push(trouble);
    for (const listener of this.listeners) listener(trouble);
  }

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
    let text: string | null;
    try {
      text = this.storage().getItem(key);
    } catch (error) {
      console.error(error);
      return fallback;
    }
    if (text === null) return fallback;
    try {
      return JSON.parse(text);
    } catch (error) {
      const aside = this.keepAside(key, text);
      console.error(`The stored value of "${key}" is not JSON; ${aside ? `it is kept under "${aside}"` : 'it could not be kept aside'}.`, error);
      if (!key.startsWith(DAMAGED_PREFIX)) this.tell({ kind: 'damaged', key });
      return fallback;
    }
  }

  /**
   * Moves a damaged value under its damaged key and answers that key; null when it could not be
   * written (the value then stays where it is).
   */
  private keepAside(key: string, text: string): string | null {
    if (key.startsWith(DAMAGED_PREFIX)) return null;
    const aside = DAMAGED_PREFIX + key;
    try {
      const storage = this.storage();
      let kept: unknown = null;
      try {
        kept = JSON.parse(storage.getItem(aside) ?? 'null');
      } catch {
        // A damaged record of damage starts again; the value at hand matters more.
      }
      const list = Array.isArray(kept) ? kept : [];
      storage.setItem(aside, JSON.stringify([...list, { at: new Date().toISOString(), text }]));
      storage.removeItem(key);
      return aside;
    } catch {
      return null;
    }
  }

  async put(key: string, value: unknown): Promise<boolean> {
    try {
      this.storage().setItem(key, JSON.stringify(value));
      return true;
    } catch (error) {
      console.error(`Could not store "${key}".`, error);
      this.tell({ kind: 'unsaved', key });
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

  /** Hears of every damaged value and refused write of this page, those before it included. */
  onTrouble(listener: (trouble: StorageTrouble) => void): () => void {
    return this.driver.onTrouble?.(listener) ?? (() => {});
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
