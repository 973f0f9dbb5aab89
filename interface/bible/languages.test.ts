import { afterEach, describe, expect, it, vi } from 'vitest';
import { RequestFailedError } from '../data/errors';
import { LanguageStore, LanguagesRequest, type LanguagesReply } from './languages';
import { compareNames, languagesFromReply } from './languageOrder';
import type { RequestSender } from './ports';
import { MemoryStorage } from './test-fakes';

afterEach(() => {
  vi.unstubAllGlobals();
});

const entry = (iso3: string, name: string | undefined, distributor = { name: 'eBible.org', website: 'https://ebible.org' }) => ({
  id: iso3,
  language: { iso3, name, localized: name, alignment: 'ltr', voices: [] },
  distributor,
});

describe('the languages list of a reply', () => {
  it('orders by English name regardless of case and carries each distributor', () => {
    const list = languagesFromReply({
      data: [entry('spa', 'spanish'), entry('eng', 'English', { name: 'A', website: 'https://a.test' }), entry('deu', 'german')],
    } as LanguagesReply);
    expect(list.map((l) => l.name)).toEqual(['English', 'german', 'spanish']);
    expect(list[0].distributor).toEqual({ name: 'A', website: 'https://a.test' });
    expect(list[0]).not.toHaveProperty('id');
  });

  it('puts nameless languages first and skips entries without a language record', () => {
    const reply = { data: [entry('heb', 'Hebrew'), entry('xxx', undefined), { distributor: null }, { language: null }] } as unknown;
    expect(languagesFromReply(reply as LanguagesReply).map((l) => l.iso3)).toEqual(['xxx', 'heb']);
    expect(languagesFromReply({})).toEqual([]);
    expect(languagesFromReply(null)).toEqual([]);
  });
});

describe('the order of names', () => {
  const sign = (n: number) => Math.sign(n);
  it('is the order localeCompare gives', () => {
    const names = ['k\'iche\'', 'kiche', 'ki-che', 'ki che', 'tok pisin', 'tokelau', 'chinese (simplified)', 'chinese, mandarin',
      'chinese', 'ga\'dang', 'gadang', 'bru_1', 'bru 2', '!xóõ', 'māori', 'maori', 'mazatec', 'éwé', 'ewe', 'ewe\u0301', 'a\u0001', 'a', ''];
    for (const a of names) for (const b of names) expect([a, b, sign(compareNames(a, b))]).toEqual([a, b, sign(a.localeCompare(b))]);
  });

  it('agrees with localeCompare over every printable ASCII character in random names', () => {
    const chars = Array.from({ length: 95 }, (_, i) => String.fromCharCode(32 + i).toLowerCase()).join('') + 'éñ';
    let seed = 7;
    const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648);
    const name = () => Array.from({ length: 1 + (next() % 6) }, () => chars[next() % chars.length]).join('');
    for (let i = 0; i < 5000; i++) {
      const a = name();
      const b = next() % 3 === 0 ? a + name() : name();
      expect([a, b, sign(compareNames(a, b))]).toEqual([a, b, sign(a.localeCompare(b))]);
    }
  });
});

describe('LanguageStore', () => {
  function makeStore(stored: unknown, send: RequestSender) {
    const storage = new MemoryStorage(stored === undefined ? {} : { languages: stored });
    const order: string[] = [];
    const preferences = {
      ready: vi.fn(async () => {
        order.push('preferences');
      }),
    };
    const wrapped: RequestSender = (request) => {
      order.push(request.requestName);
      return send(request);
    };
    return { store: new LanguageStore({ storage, preferences, send: wrapped }), storage, order };
  }

  const stored = [{ iso3: 'eng', name: 'English', alignment: 'ltr' }];

  it('shows the stored list, then replaces and stores the one the service answers', async () => {
    const reply = { data: [entry('spa', 'Spanish'), entry('heb', 'Hebrew')] };
    const { store, storage, order } = makeStore(stored, async () => reply as never);
    await store.load();
    expect(store.all()).toEqual(stored);
    await store.init();
    expect(order).toEqual(['preferences', 'LanguagesRequest']);
    expect(store.all().map((l) => l.iso3)).toEqual(['heb', 'spa']);
    expect(storage.read('languages')).toEqual(store.all());
    expect(store.get('spa')?.name).toBe('Spanish');
    expect(store.find('eng')).toBeUndefined();
  });

  it('keeps the stored list when the refresh fails', async () => {
    const { store, storage } = makeStore(stored, async () => Promise.reject(new RequestFailedError(503)));
    await store.init();
    expect(store.all()).toEqual(stored);
    expect(storage.writes).toEqual([]);
    await expect(store.refresh()).rejects.toBeInstanceOf(RequestFailedError);
  });

  it('starts empty when nothing usable is stored', async () => {
    for (const value of [undefined, 'junk', [null, { name: 'no code' }]]) {
      const { store } = makeStore(value, async () => Promise.reject(new Error('offline')));
      await store.init();
      expect(store.all()).toEqual(LanguageStore.default());
    }
    expect(LanguageStore.getKey()).toBe('languages');
  });

  it('has no offline form', () => {
    expect('toSql' in new LanguagesRequest()).toBe(false);
  });
});
