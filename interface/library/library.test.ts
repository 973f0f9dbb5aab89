// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setRequestServices, type ApiRequest } from '../data/ApiRequest';
import { RequestFailedError } from '../data/errors';
import { StorageRepository } from '../framework/storage';
import { Attachment, Resource, mergeAttachments, normalizeLanguages, type ResourceLibrary, type ResourceRecord } from './Resource';
import { LibraryStore } from './LibraryStore';
import { routeLanguage } from './provider';
import { StreamPoller, RADIO_POLL_INTERVAL, trackLine, EMPTY_STREAM } from './RadioScreen';
import { parseResumeTime, resumeStart } from './VideoScreen';
import { LIBRARY_SECTIONS, sectionFor, shownSections } from './LibraryScreen';
import { switcherOptions } from './PdfScreen';
import { pdfViewerConfig } from './pdfTheme';
import { engineKeeper } from './pdfEngine';
import type { PdfEngine } from '@embedpdf/engines';
import { applyPageControlsRule, mountLanguageSwitcher } from './pdfToolbar';
import { MemoryDriver } from '../framework/memoryStorage';


const id = (n: number) => `01jtest${String(n).padStart(19, '0')}`;
const record = (n: number, extra: Partial<ResourceRecord> = {}): ResourceRecord => ({ entity: 'resource', id: id(n), iso3: 'eng', category: 'book', title: `R${n}`, ...extra });
const link = (n: number, key = `a${n}`) => ({ id: key, type: 'resource', uri: `https://svc.example/library/resources/${id(n)}?iso3=eng` });

/** A library over fixed records; counts the fetches each resource got. */
function fakeLibrary(records: Record<number, ResourceRecord>): ResourceLibrary & { fetches: string[] } {
  const byId = new Map(Object.values(records).map((r) => [r.id, r]));
  const lib = {
    fetches: [] as string[],
    async get(rid: string, iso3: string, options: { includes?: string[]; expands?: string[] } = {}): Promise<Resource> {
      lib.fetches.push(`${rid}:${[...(options.includes ?? []), ...(options.expands ?? [])].join(',')}`);
      const found = byId.get(rid);
      if (!found) throw new RequestFailedError(404, { message: 'Resource not found.' });
      return new Resource(lib, { ...found, iso3 });
    },
    async uri(address: string): Promise<Resource> {
      return lib.get(new URL(address).pathname.split('/').pop()!, 'eng');
    },
    async stream() {
      return {};
    },
  };
  return lib;
}

describe('Resource', () => {
  it('builds from a record: languages normalised, attachments kept as ids or made attachments; refuses other entities', () => {
    const lib = fakeLibrary({});
    const r = new Resource(lib, record(1, { languages: ['eng', { iso3: 'spa' }, 'eng', '', 5], attachments: ['x', { id: 'y', type: 'pdf', uri: 'u' }], description: null }));
    expect(r._languages).toEqual(['eng', 'spa']);
    expect(r._attachments[0]).toBe('x');
    expect(r._attachments[1]).toBeInstanceOf(Attachment);
    expect(r.description).toBe('');
    expect(normalizeLanguages('eng')).toBeNull();
    expect(() => new Resource(lib, { ...record(2), entity: 'verse' })).toThrow('Cannot make resource from entity: verse');
  });

  it('merges: values only where the other has one, lazy parts only where missing, different resources refused', () => {
    const lib = fakeLibrary({});
    const a = new Resource(lib, record(1, { title: 'Old', meta: { itunes: 'a' }, attachments: ['k1', 'k2'] }));
    a.merge(new Resource(lib, record(1, { title: null, author: 'New', meta: { itunes: 'b' }, attachments: [{ id: 'k2', type: 'pdf', uri: 'u2' }, 'k1'] })));
    expect(a.title).toBe('Old');
    expect(a.author).toBe('New');
    expect(a._meta).toEqual({ itunes: 'a' });
    expect(a._attachments.map((x) => (typeof x === 'string' ? x : x.uri))).toEqual(['k1', 'u2']);
    expect(() => a.merge(new Resource(lib, record(1, { iso3: 'spa' })))).toThrow('Cannot merge two different resources.');
  });

  it('mergeAttachments: records replace identifiers in place; identifiers never undo a record; keyless records keyed by their JSON', () => {
    const rec = new Attachment({ id: 'b', type: 'pdf', uri: 'u' });
    const keyless = new Attachment({ type: 'video', uri: 'v' });
    expect(mergeAttachments(['a', 'b', 'c'], [rec, 'b', keyless, keyless])).toEqual(['a', rec, 'c', keyless]);
  });

  it('attachments: fetches once with the expand, gives the expanded ones in place, and asks again while ids remain', async () => {
    const lib = fakeLibrary({ 1: record(1, { attachments: [{ id: 'p', type: 'pdf', uri: 'u' }, 'missing'] }) });
    const r = new Resource(lib, record(1, { attachments: ['p', 'missing'] }));
    expect((await r.attachments()).map((a) => a.id)).toEqual(['p']);
    expect(lib.fetches).toEqual([`${id(1)}:resource.attachment`]);
    await r.attachments();
    expect(lib.fetches).toHaveLength(2);
  });

  it('stream without includes asks for the track, history and server', async () => {
    const lib = fakeLibrary({});
    const stream = vi.spyOn(lib, 'stream');
    await new Resource(lib, record(1, { category: 'radio' })).stream([]);
    expect(stream).toHaveBeenCalledWith(id(1), 'eng', ['track', 'history', 'server']);
  });

  it('lazy parts fetch with their include; a failed fetch leaves the part empty and is tried again', async () => {
    const lib = fakeLibrary({ 1: record(1, { links: { website: 'https://w.example' } }) });
    const r = new Resource(lib, record(1));
    expect(await r.links()).toEqual({ website: 'https://w.example' });
    expect(lib.fetches).toEqual([`${id(1)}:resource.links`]);
    const gone = new Resource(lib, record(9));
    await expect(gone.meta()).rejects.toBeInstanceOf(RequestFailedError);
    expect(gone._meta).toBeNull();
  });
});

describe('Attachment.resolve', () => {
  const records = {
    1: record(1, { attachments: [link(2)] }),
    2: record(2, { attachments: [link(3)] }),
    3: record(3, { attachments: [{ id: 'pdf3', type: 'pdf', uri: 'https://svc.example/media/3.pdf' }] }),
    4: record(4, { category: 'collection', attachments: [link(1, 'c1'), link(2, 'c2'), link(3, 'c3')] }),
    5: record(5, { attachments: [link(6, 'loop-a')] }),
    6: record(6, { attachments: [link(5, 'loop-b')] }),
  };
  it.each([
    ['a chain to its innermost PDF', 1, 'pdf3', 3, 'pdf'],
    ['a collection of three', 4, null, 4, 'collection'],
  ])('%s', async (_name, start, attachment, resource, displayType) => {
    const lib = fakeLibrary(records);
    const result = await new Attachment(link(start as number, 'start')).resolve(lib);
    expect(result.attachment?.id ?? null).toBe(attachment);
    expect(result.resource?.id).toBe(id(resource as number));
    expect(result.displayType).toBe(displayType);
  });

  it('a loop ends with the recursion error, not a hang', async () => {
    await expect(new Attachment(link(5, 'start')).resolve(fakeLibrary(records))).rejects.toThrow('Recursive resource attachment detected.');
  });

  it('a non-resource attachment is itself', async () => {
    const pdf = new Attachment({ id: 'p', type: 'pdf', uri: 'u' });
    expect(await pdf.resolve(fakeLibrary({}))).toEqual({ attachment: pdf, resource: null, displayType: 'pdf' });
  });
});

describe('LibraryStore', () => {
  let sent: ApiRequest<unknown>[];
  let answer: (request: ApiRequest<unknown>) => unknown;
  beforeEach(() => {
    sent = [];
    answer = () => ({ data: [] });
    setRequestServices({
      get: (name: string) => {
        if (name === 'api') return { execute: async (request: ApiRequest<unknown>) => (sent.push(request), answer(request)) };
        throw new Error(`no ${name}`);
      },
    });
  });
  afterEach(() => setRequestServices(null));
  const newStore = () => {
    const driver = new MemoryDriver();
    return { driver, store: new LibraryStore(new StorageRepository(driver as never)) };
  };

  it('asks in English and sorts by title before any choice; requests carry iso3 first and their lists in order', async () => {
    const { store } = newStore();
    expect(store.language).toBeUndefined();
    expect(store.sort).toBe('title');
    await store.find({ category: ['radio', 'radio', 'sermon'], includes: ['meta'] });
    expect(sent[0].buildQueryString()).toBe('?iso3=eng&category%5B%5D=radio&category%5B%5D=sermon&page=1&max=100&include%5B%5D=meta');
    await store.stream(id(1), 'spa', ['track', 'history', 'server']);
    expect(sent[1].buildQueryString()).toBe('?iso3=spa&include%5B%5D=track&include%5B%5D=history&include%5B%5D=server');
  });

  it('remember: newest first, an id once, at most ten', async () => {
    const { store } = newStore();
    for (let n = 1; n <= 3; n++) await store.remember({ id: id(n), iso3: 'eng', title: `R${n}` });
    await store.remember({ id: id(1), iso3: 'spa', title: 'R1' });
    expect((await store.recent()).map((r) => [r.id, r.iso3])).toEqual([[id(1), 'spa'], [id(3), 'eng'], [id(2), 'eng']]);
    for (let n = 4; n <= 11; n++) await store.remember({ id: id(n), iso3: 'eng', title: null });
    const recent = await store.recent();
    expect(recent).toHaveLength(10);
    expect(recent.map((r) => r.id)).not.toContain(id(2));
  });

  it('settings persist and hydrate into a new store', async () => {
    const { driver, store } = newStore();
    await store.setLanguage('spa');
    await store.setSort('newest');
    const again = new LibraryStore(new StorageRepository(driver as never));
    await again.hydrate();
    expect([again.language, again.sort]).toEqual(['spa', 'newest']);
  });

  it('stations fall back to English, writing the choice, when the language has none', async () => {
    const { driver, store } = newStore();
    await store.setLanguage('spa');
    answer = (request) => ({ data: request.getLanguage() === 'eng' ? [record(1, { category: 'radio' })] : [] });
    const stations = await store.stations();
    expect(stations.map((s) => s.id)).toEqual([id(1)]);
    expect(driver.data.get('library')).toEqual({ language: 'eng' });
  });

  it('uri: the last path segment in the query language, English by default; an empty id fails', async () => {
    const { store } = newStore();
    answer = (request) => ({ data: record(7, { iso3: request.getLanguage() }) });
    expect((await store.uri(`https://svc.example/library/resources/${id(7)}`)).iso3).toBe('eng');
    expect((await store.uri(`https://svc.example/library/resources/${id(7)}?iso3=fra`)).iso3).toBe('fra');
    await expect(store.uri('https://svc.example/library/resources/')).rejects.toThrow('Could not parse id from: https://svc.example/library/resources/');
    await expect(store.uri('not an address')).rejects.toThrow();
  });

  it('languages are cached once fetched; a failed fetch caches nothing', async () => {
    const { store } = newStore();
    answer = () => {
      throw new RequestFailedError(500);
    };
    await expect(store.languages()).rejects.toBeInstanceOf(RequestFailedError);
    answer = () => ({ data: [], meta: { languages: [{ iso3: 'eng', name: 'english', localized: 'English' }] } });
    await store.languages();
    await store.languages();
    expect(sent).toHaveLength(2);
  });

  it('offers the pop-out only in a library window and not for collections', () => {
    const { store } = newStore();
    const put = vi.fn(() => () => {});
    const push = vi.fn();
    const next = vi.fn();
    let kind = 'main';
    store.popOut = { window: () => ({ kind, next }), statusbar: () => ({ put }), push };
    store.offerPopOut(new Resource(store, record(1)));
    kind = 'library';
    store.offerPopOut(new Resource(store, record(2, { category: 'collection' })));
    expect(put).not.toHaveBeenCalled();
    store.offerPopOut(new Resource(store, record(3)));
    expect(put).toHaveBeenCalledWith('popout', expect.objectContaining({ icon: 'popout', label: 'Open in New Window' }));
    (put.mock.calls[0] as unknown as [string, { action: () => void }])[1].action();
    expect(next).toHaveBeenCalledWith(`resource-${id(3)}`);
    expect(push.mock.calls).toEqual([
      ['resource', { ulid: id(3), search: { iso3: 'eng' } }],
      ['library', { search: {} }],
    ]);
  });

  it('the resource route takes the pushed language, else the address, else English', () => {
    expect(routeLanguage({ search: { iso3: 'fra' } }, '?iso3=spa')).toBe('fra');
    expect(routeLanguage({}, '?iso3=spa')).toBe('spa');
    expect(routeLanguage({}, '')).toBe('eng');
  });
});

describe('radio polling', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('fetches again fifteen seconds after each fetch finished, until stopped; late answers are dropped', async () => {
    let release: (() => void) | null = null;
    const fetch = vi.fn(() => new Promise((done) => (release = () => done({ data: { track: { title: 'Psalm 1', artist: 'Choir' }, history: [{ title: 'A' }] } }))));
    const seen: unknown[] = [];
    const poller = new StreamPoller(fetch, (info) => seen.push(info)).start();
    expect(fetch).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(RADIO_POLL_INTERVAL * 2);
    expect(fetch).toHaveBeenCalledTimes(1); // still waiting for the first answer
    release!();
    await vi.advanceTimersByTimeAsync(0);
    expect(seen).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(RADIO_POLL_INTERVAL - 1);
    expect(fetch).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(fetch).toHaveBeenCalledTimes(2);
    poller.stop();
    release!();
    await vi.advanceTimersByTimeAsync(RADIO_POLL_INTERVAL * 3);
    expect(seen).toHaveLength(1);
    expect(fetch).toHaveBeenCalledTimes(2);
  });

  it('a failed fetch gives empty information and polling goes on', async () => {
    const fetch = vi.fn().mockRejectedValueOnce(new Error('down')).mockResolvedValue({ data: { history: 'not a list' } });
    const seen: unknown[] = [];
    new StreamPoller(fetch, (info) => seen.push(info)).start();
    await vi.advanceTimersByTimeAsync(RADIO_POLL_INTERVAL);
    expect(seen).toEqual([EMPTY_STREAM, EMPTY_STREAM]);
  });

  it('the track line puts a dash only before an artist', () => {
    expect(trackLine({ title: 'Psalm 1', artist: 'Choir' })).toBe('Psalm 1 - Choir');
    expect(trackLine({ title: 'Psalm 1', artist: '' })).toBe('Psalm 1');
  });
});

describe('screens: pure rules', () => {
  it.each([
    ['1:30', 90],
    ['1:02:03', 3723],
    [' 2 : 05 ', 125],
    ['1:60', null],
    ['1:2:3:4', null],
    ['1:60:00', null],
    ['90', null],
    ['a:10', null],
  ])('parseResumeTime(%j) = %j', (text, seconds) => expect(parseResumeTime(text)).toBe(seconds));

  it('a resume time beyond the video or of an unknown length starts at 0', () => {
    expect(resumeStart(60, 90)).toBe(0);
    expect(resumeStart(Infinity, 30)).toBe(0);
    expect(resumeStart(120, 90)).toBe(90);
  });

  it.each([
    ['Videos', 'video'],
    ['video', 'video'],
    ['BOOKS', 'book'],
    ['study', null],
    [null, null],
  ])('category %j names section %j', (category, key) => expect(sectionFor(category)?.key ?? null).toBe(key));

  it('sections: ten show without See All, eleven show ten and See All; empty sections are left out; selected shows all', () => {
    const lib = fakeLibrary({});
    const many = (n: number, category: string) => Array.from({ length: n }, (_, i) => new Resource(lib, record(i + 1, { category, id: `${category}${i}` })));
    const shown = shownSections([...many(10, 'book'), ...many(11, 'sermon')], null);
    expect(shown.map((s) => [s.section.key, s.resources.length, s.more])).toEqual([
      ['radio', 10, true],
      ['book', 10, false],
    ]);
    const selected = shownSections(many(11, 'sermon'), LIBRARY_SECTIONS[0]);
    expect(selected.map((s) => [s.resources.length, s.more])).toEqual([[11, false]]);
  });

  it('switcher options: other known languages once each, labelled', () => {
    const known = [
      { iso3: 'eng', name: 'english', localized: 'English' },
      { iso3: 'spa', name: 'spanish', localized: 'Español' },
    ];
    expect(switcherOptions({ iso3: 'eng' }, ['eng', 'spa', 'spa', '', 'fra'], known)).toEqual([{ code: 'spa', label: 'Español (Spanish)' }]);
    expect(switcherOptions({ iso3: 'eng' }, ['eng'], known)).toEqual([]);
  });

  it('the viewer is configured for reading only, at page width, in the theme asked for', () => {
    const config = pdfViewerConfig('https://svc.example/a.pdf', '/assets/pdfium.wasm', 'auto');
    expect(config.theme.preference).toBe('system');
    expect(pdfViewerConfig('x', 'y', 'dark').theme.preference).toBe('dark');
    expect(config.permissions.overrides).toEqual({ print: false, copyContents: false, modifyAnnotations: false });
    expect(config.zoom.defaultZoomLevel).toBe('fit-width');
    expect(config.disabledCategories).toContain('selection');
  });
});

describe('the window\'s PDF engine', () => {
  /** A keeper over fake engines; each start answers the next outcome, and the engines it made. */
  function keeper(outcomes: ('ok' | 'fail')[] = [], lingerMs = 0) {
    const made: { destroyed: number }[] = [];
    const keep = engineKeeper(async () => {
      if (outcomes.shift() === 'fail') throw new Error('no engine');
      const engine = { destroyed: 0, destroy() { engine.destroyed++; } };
      made.push(engine);
      return engine as unknown as PdfEngine<Blob>;
    }, lingerMs);
    return { keep, made };
  }
  const nextTask = () => new Promise((r) => setTimeout(r, 5));

  it('is shared by the viewers shown and ends once the last goes; a release twice counts once', async () => {
    const { keep, made } = keeper();
    const a = keep.acquire('w.wasm');
    const b = keep.acquire('w.wasm');
    expect(await a.engine).toBe(await b.engine);
    a.release();
    a.release();
    await nextTask();
    expect(made[0].destroyed).toBe(0);
    b.release();
    await nextTask();
    expect(made.map((e) => e.destroyed)).toEqual([1]);
    expect(keep.running).toBe(false);
    // A viewer after that starts a new one.
    const c = keep.acquire('w.wasm');
    await c.engine;
    expect(made).toHaveLength(2);
  });

  it('outlives its last viewer for a while: a viewer before then keeps it, after then it ends', async () => {
    vi.useFakeTimers();
    try {
      const { keep, made } = keeper([], 1000);
      const a = keep.acquire('w.wasm');
      await a.engine;
      a.release();
      vi.advanceTimersByTime(999);
      const b = keep.acquire('w.wasm');
      expect(await b.engine).toBe(made[0]);
      b.release();
      vi.advanceTimersByTime(999);
      expect(made[0].destroyed).toBe(0);
      vi.advanceTimersByTime(1);
      await Promise.resolve();
      expect(made[0].destroyed).toBe(1);
      expect(keep.running).toBe(false);
    } finally {
      vi.useRealTimers();
    }
  });

  it('a start that failed is tried again by the next viewer', async () => {
    const { keep, made } = keeper(['fail']);
    const a = keep.acquire('w.wasm');
    await expect(a.engine).rejects.toThrow('no engine');
    const b = keep.acquire('w.wasm');
    await b.engine;
    expect(made).toHaveLength(1);
    a.release();
    b.release();
    await nextTask();
    expect(made[0].destroyed).toBe(1);
  });
});

describe('PDF toolbar', () => {
  function viewerRoot() {
    const host = document.createElement('div');
    document.body.appendChild(host);
    const root = host.attachShadow({ mode: 'open' });
    root.innerHTML = '<div data-epdf-i="main-toolbar"><div data-epdf-i="divider-1"></div><div data-epdf-i="swk-page-controls-toolbar" style="opacity:0"><span data-page-controls></span></div></div>';
    return root;
  }

  it('keeps the page controls shown and drops the divider, with one style element however often applied', () => {
    const root = viewerRoot();
    applyPageControlsRule(root, true);
    applyPageControlsRule(root, true);
    expect(root.querySelector('[data-epdf-i="divider-1"]')).toBeNull();
    expect(root.querySelectorAll('style[data-swk-pdf-page-controls-fix]')).toHaveLength(1);
    expect(root.querySelector('style')!.textContent).toContain('padding-top: 0');
    expect((root.querySelector('[data-epdf-i="swk-page-controls-toolbar"]') as HTMLElement).style.opacity).toBe('1');
  });

  it('mounts the switcher once, rebuilds its entries, opens and closes, and reopens only another language', () => {
    const root = viewerRoot();
    const choose = vi.fn();
    expect(mountLanguageSwitcher(null, { current: 'eng', label: 'English', options: [], dark: false, choose })).toBe(false);
    mountLanguageSwitcher(root, { current: 'eng', label: 'English', options: [], dark: false, choose });
    mountLanguageSwitcher(root, { current: 'eng', label: 'English', options: [{ code: 'spa', label: 'Español' }], dark: true, choose });
    expect(root.querySelectorAll('[data-epdf-i="swk-language-switcher-toolbar"]')).toHaveLength(1);
    expect(root.querySelectorAll('[data-swk-language-button]')).toHaveLength(1);
    expect([...root.querySelectorAll('[data-swk-language-option]')].map((o) => o.textContent)).toEqual(['English', 'Español']);
    const button = root.querySelector<HTMLButtonElement>('[data-swk-language-button]')!;
    button.click();
    expect(button.getAttribute('aria-expanded')).toBe('true');
    root.querySelector<HTMLButtonElement>('[data-swk-language-option="eng"]')!.click();
    expect(choose).not.toHaveBeenCalled();
    expect(button.getAttribute('aria-expanded')).toBe('false');
    button.click();
    root.querySelector<HTMLButtonElement>('[data-swk-language-option="spa"]')!.click();
    expect(choose).toHaveBeenCalledWith('spa');
  });
});
