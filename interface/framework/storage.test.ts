// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { LocalStorageDriver, PRESERVED_KEYS, StorageRepository, storeNames } from './storage';

let errors: ReturnType<typeof vi.spyOn>;
const repository = () => new StorageRepository(new LocalStorageDriver()).preserveKeys(PRESERVED_KEYS);

beforeEach(() => {
  localStorage.clear();
  errors = vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  errors.mockRestore();
  vi.unstubAllGlobals();
});

describe('StorageRepository', () => {
  it('writes JSON and reads an equal record back', async () => {
    const storage = repository();
    expect(await storage.put('record', { a: [1, 'two'], b: null })).toBe(true);
    expect(localStorage.getItem('record')).toBe('{"a":[1,"two"],"b":null}');
    expect(await storage.get('record')).toEqual({ a: [1, 'two'], b: null });
    expect(await storage.get('missing', 'default')).toBe('default');
  });

  it.each([false, 0, '', null])('treats a stored %j as absent', async (value) => {
    const storage = repository();
    await storage.put('k', value);
    expect(await storage.get('k', 'default')).toBe('default');
    expect(await storage.has('k')).toBe(false);
    expect(await storage.missing('k')).toBe(true);
  });

  it('adds only where nothing is stored', async () => {
    const storage = repository();
    expect(await storage.add('k', { first: true })).toBe(true);
    expect(await storage.add('k', { second: true })).toBe(false);
    expect(await storage.get('k')).toEqual({ first: true });
  });

  it('clears everything but the preserved keys that hold values', async () => {
    const storage = repository();
    await storage.put('app-id', '01ARZ3NDEKTSV4RRFFQ69G5FAV');
    await storage.put('notes', []);
    await storage.put('preferences', { theme: 'dark' });
    expect(await storage.clear()).toBe(true);
    expect(await storage.keys()).toEqual(['app-id']);
    expect(await storage.get('app-id')).toBe('01ARZ3NDEKTSV4RRFFQ69G5FAV');
    expect(await storage.has('registrations')).toBe(false);
  });

  it('logs broken JSON and answers the default', async () => {
    localStorage.setItem('broken', '{not json');
    expect(await repository().get('broken', 'default')).toBe('default');
    expect(errors).toHaveBeenCalledOnce();
  });

  it('answers false when the storage refuses a write, and leaves preserved keys on a failed clear', async () => {
    const storage = repository();
    await storage.put('app-id', 'id');
    const setItem = vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    const heard: string[] = [];
    storage.onTrouble(({ kind, key }) => heard.push(`${kind} ${key}`));
    expect(await storage.put('k', 'v')).toBe(false);
    expect(heard).toEqual(['unsaved k']);
    setItem.mockRestore();
    const clear = vi.spyOn(Storage.prototype, 'clear').mockImplementation(() => {
      throw new Error('refused');
    });
    expect(await storage.clear()).toBe(false);
    clear.mockRestore();
    expect(await storage.get('app-id')).toBe('id');
  });

  it('reports a failed write-back of a preserved key', async () => {
    const storage = repository();
    await storage.put('app-id', 'id');
    await storage.put('registrations', { a: 1 });
    const original = Storage.prototype.setItem;
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(function (this: Storage, key: string, value: string) {
      if (key === 'app-id') throw new Error('refused');
      original.call(this, key, value);
    });
    expect(await storage.clear()).toBe(false);
    expect(await storage.get('registrations')).toEqual({ a: 1 });
    vi.restoreAllMocks();
  });

  it('works without web storage: writes answer true, reads the default', async () => {
    vi.stubGlobal('localStorage', undefined);
    const storage = repository();
    expect(await storage.put('k', 'v')).toBe(true);
    expect(await storage.get('k', 'default')).toBe('default');
    expect(await storage.keys()).toEqual([]);
  });

  it('lists keys that another window wrote into the shared storage', async () => {
    localStorage.setItem('window:bible-abc', '"/"');
    expect(await repository().keys()).toEqual(['window:bible-abc']);
  });
});

describe('damaged values', () => {
  it('keeps a value that does not parse aside, once per finding, tells listeners early and late, and reads the default', async () => {
    const storage = repository();
    const heard: string[] = [];
    storage.onTrouble(({ kind, key }) => heard.push(`${kind} ${key}`));
    localStorage.setItem('notes', '[{"id":"01H');
    expect(await storage.get('notes', [])).toEqual([]);
    expect(localStorage.getItem('notes')).toBeNull();
    // The owner writes afresh; a later damage of the same key joins the first one.
    await storage.put('notes', [{ id: 'new' }]);
    localStorage.setItem('notes', '{"truncat');
    expect(await storage.get('notes', [])).toEqual([]);
    const kept = await storage.get<{ at: string; text: string }[]>('damaged:notes');
    expect(kept?.map((entry) => entry.text)).toEqual(['[{"id":"01H', '{"truncat']);
    expect(kept?.every((entry) => !Number.isNaN(Date.parse(entry.at)))).toBe(true);
    expect(errors.mock.calls.map((call: unknown[]) => call[0])).toEqual([
      'The stored value of "notes" is not JSON; it is kept under "damaged:notes".',
      'The stored value of "notes" is not JSON; it is kept under "damaged:notes".',
    ]);
    const late: string[] = [];
    storage.onTrouble(({ kind, key }) => late.push(`${kind} ${key}`));
    expect([heard, late]).toEqual([['damaged notes', 'damaged notes'], ['damaged notes', 'damaged notes']]);
  });

  it('leaves the value in place when it cannot be kept aside, and never moves a damaged record of damage', async () => {
    const storage = repository();
    const heard: string[] = [];
    storage.onTrouble(({ kind, key }) => heard.push(`${kind} ${key}`));
    localStorage.setItem('damaged:markings', 'not json');
    expect(await storage.get('damaged:markings')).toBeNull();
    expect(localStorage.getItem('damaged:markings')).toBe('not json');
    expect(localStorage.getItem('damaged:damaged:markings')).toBeNull();

    localStorage.setItem('preferences', '{"theme":');
    const setItem = vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    expect(await storage.get('preferences', { theme: 'light' })).toEqual({ theme: 'light' });
    setItem.mockRestore();
    expect(localStorage.getItem('preferences')).toBe('{"theme":');
    expect(errors.mock.calls.at(-1)?.[0]).toBe('The stored value of "preferences" is not JSON; it could not be kept aside.');
    expect(heard).toEqual(['damaged preferences']);
  });

  it.each([
    [['app-id', 'registrations'], ['device registration']],
    [['preferences:bible-abc', 'preferences', 'markings.synced_at'], ['preferences', 'highlights and bookmarks']],
    [['search-history', 'notes', 'something-else'], ['search history', 'notes', 'something-else']],
  ])('names the stores of %j as %j', (keys, names) => {
    expect(storeNames(keys)).toEqual(names);
  });
});
