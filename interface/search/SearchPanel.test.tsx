// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { Container } from '../framework/container';
import { ApplicationScope } from '../framework/react';
import { MemoryStorage } from '../bible/test-fakes';
import { SearchPanel, SEARCH_MIN_DURATION, type SearchPanelProps } from './SearchPanel';
import type { SearchReply, SearchRequest } from './SearchRequest';
import { SearchService } from './SearchService';
import { OfflineNotSupportedError, RequestFailedError } from '../data/errors';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const REPLY: SearchReply = {
  data: [{ facet: 'note', item: { id: 'n1', title: 'Well', plaintext: 'living water' } }],
  meta: { pagination: { total: { note: 1 } } },
  links: { next: null },
};

let root: Root;
let container: Container;
let host: HTMLElement;
let sent: SearchRequest[];
let answer: (request: SearchRequest) => Promise<SearchReply>;

// The dropdown's views load on demand; have their code in before the fake clock runs.
beforeAll(() => Promise.all([import('./SearchViews'), import('./SearchResults'), import('./SearchRequest')]));

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] });
  history.replaceState(null, '', '/');
  sent = [];
  answer = async () => REPLY;
});

afterEach(async () => {
  await act(async () => root.unmount());
  document.body.innerHTML = '';
  vi.useRealTimers();
});

async function mount(props: SearchPanelProps, stored: Record<string, unknown> = {}) {
  const search = new SearchService(new MemoryStorage(stored), async (request) => {
    sent.push(request);
    return answer(request);
  });
  container = new Container();
  container.reactive(SearchService, () => search);
  container.alias('search', SearchService);
  host = document.createElement('div');
  document.body.append(host);
  root = createRoot(host);
  await act(async () => root.render(<ApplicationScope container={container}><SearchPanel {...props} /></ApplicationScope>));
  await settle();
  return search;
}

const settle = (ms = 0) => act(async () => void (await vi.advanceTimersByTimeAsync(ms)));
const $ = (selector: string) => host.querySelector<HTMLElement>(selector);
const field = () => $('input[type="search"]') as HTMLInputElement;
const facets = (request: SearchRequest) => [...request.buildQuery()].filter(([k]) => k === 'facets[]').map(([, v]) => v);
const groups = (request: SearchRequest) => [...request.buildQuery()].filter(([k]) => k === 'groups[]').map(([, v]) => v);

async function type(text: string) {
  await act(async () => {
    const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
    setter.call(field(), text);
    field().dispatchEvent(new Event('input', { bubbles: true }));
  });
}
const press = (key: string, target: Element = field(), init: KeyboardEventInit = {}) =>
  act(async () => void target.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, ...init })));
const click = (element: Element | null) => act(async () => void element!.dispatchEvent(new MouseEvent('click', { bubbles: true })));

describe('SearchPanel', () => {
  it('locked to notes: sends notes alone without groups, widens with back, and an outside press keeps the lock', async () => {
    await mount({ forceOpen: true, lockedFacet: 'note', allowLockedFacetBack: true }, { 'search-settings': { group: ['gospels'] } });
    expect($('#search [data-facet-pill]')?.textContent).toBe('Note');
    await type('water');
    await press('Enter');
    // The placeholder rows stay for the minimum time although the answer came at once.
    await settle(SEARCH_MIN_DURATION - 10);
    expect($('[data-search-skeleton]')).not.toBeNull();
    await settle(20);
    expect($('[data-search-skeleton]')).toBeNull();
    expect(sent.map(facets)).toEqual([['note']]);
    expect(groups(sent[0])).toEqual([]);
    expect(location.search).toBe('?keywords=water&order=relevance&max=10&group=gospels');

    await act(async () => void document.body.dispatchEvent(new Event('pointerdown', { bubbles: true })));
    expect($('#search [data-facet-pill]')?.textContent).toBe('Note');
    await click($('button[aria-label="Back"]'));
    expect($('#search [data-facet-pill]')).toBeNull();
    // All facets now: the rows are grouped under their facet's header.
    expect($('[data-facet-group="note"]')).not.toBeNull();
  });

  it('widens a locked facet for a Back pressed on the light box before the panel came', async () => {
    await mount({ forceOpen: true, lockedFacet: 'note', allowLockedFacetBack: true, handOver: { term: '', caret: null, asked: ['back'] } });
    expect($('#search [data-facet-pill]')).toBeNull();
    expect($('button[aria-label="Search History"]')).not.toBeNull();
  });

  it('ignores a term sent while a search runs, and Enter while the settings view is open', async () => {
    await mount({ forceOpen: true });
    await type('water');
    await press('Enter');
    await type('wine');
    await press('Enter');
    await settle(SEARCH_MIN_DURATION);
    expect(sent.map((r) => r.buildQuery().get('keywords'))).toEqual(['water']);

    await click($('button[aria-label="Search Settings"]'));
    expect(field().disabled).toBe(true);
    expect(field().placeholder).toBe('Search Settings');
    await press('Enter');
    await settle(SEARCH_MIN_DURATION);
    expect(sent).toHaveLength(1);
    // Leaving the settings searches again with them.
    await click($('button[aria-label="Back"]'));
    await settle(SEARCH_MIN_DURATION);
    expect(sent).toHaveLength(2);
    expect(sent[1].buildQuery().get('keywords')).toBe('wine');
  });

  it('runs a term the address gains without showing it, and shows the results on focus', async () => {
    await mount({ forceOpen: true });
    expect(($('button[aria-label="Search History"]') as HTMLButtonElement).disabled).toBe(true);
    // The dropdown is hidden after a press elsewhere.
    await act(async () => void document.body.dispatchEvent(new Event('pointerdown', { bubbles: true })));
    await act(async () => {
      history.replaceState(null, '', '/?keywords=living+water');
      window.dispatchEvent(new Event('searchparamschange'));
    });
    await settle(SEARCH_MIN_DURATION);
    expect(sent).toHaveLength(1);
    expect($('[data-search-row]')).toBeNull();
    await act(async () => field().focus());
    await settle();
    expect($('[data-search-row="note"]')?.textContent).toContain('Well');
    expect(($('button[aria-label="Search History"]') as HTMLButtonElement).disabled).toBe(false);
  });

  it('on a narrow bar: mod+k expands and tells the header; closing clears every parameter', async () => {
    history.replaceState(null, '', '/?referrer=%2F1%2F1');
    const setIsOpen = vi.fn();
    await mount({ isOpen: false, setIsOpen });
    expect($('input[type="search"]')).toBeNull();
    await press('k', document.body, { ctrlKey: true, code: 'KeyK' });
    expect(setIsOpen).toHaveBeenLastCalledWith(true);
    expect(field()).not.toBeNull();
    const panel = (isOpen: boolean) => <ApplicationScope container={container}><SearchPanel isOpen={isOpen} setIsOpen={setIsOpen} /></ApplicationScope>;
    await act(async () => root.render(panel(true)));
    await type('water');
    await press('Enter');
    await settle(SEARCH_MIN_DURATION);
    expect(location.search).toBe('?referrer=%2F1%2F1&keywords=water&order=relevance&max=10');
    await act(async () => root.render(panel(false)));
    await settle(500);
    expect(location.search).toBe('');
    expect(setIsOpen).toHaveBeenLastCalledWith(false);
    expect($('input[type="search"]')).toBeNull();
  });

  it.each([
    ['offline', new OfflineNotSupportedError('SearchRequest'), 'Searching needs an internet connection. Connect and try again.'],
    ['a failing service', new RequestFailedError(500), 'The search service failed (error 500). Try again in a moment.'],
    ['a cut connection', new TypeError('Load failed'), 'The search service could not be reached. Check the connection and try again.'],
  ])('says what failed when the search meets %s, and searches again on Try Again', async (_name, error, message) => {
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
    answer = async () => {
      throw error;
    };
    await mount({ forceOpen: true });
    await type('water');
    await press('Enter');
    await settle(SEARCH_MIN_DURATION);
    expect($('[data-search-failure]')?.textContent).toBe(`${message}Try Again`);
    answer = async () => REPLY;
    await click($('[data-search-retry]'));
    await settle(SEARCH_MIN_DURATION);
    expect(sent.map((r) => r.buildQuery().get('keywords'))).toEqual(['water', 'water']);
    expect($('[data-search-failure]')).toBeNull();
    expect($('[data-search-row="note"]')).not.toBeNull();
    expect(logged).toHaveBeenCalledTimes(1);
    logged.mockRestore();
  });

  it('sends no term longer than the service can take, and says so', async () => {
    await mount({ forceOpen: true });
    await type('a'.repeat(16 * 1024));
    await press('Enter');
    await settle(SEARCH_MIN_DURATION);
    expect(sent).toHaveLength(0);
    expect(location.search).toBe('');
    expect($('[data-search-failure]')?.textContent).toBe('This search is too long. Shorten it to 2,000 characters or fewer and search again.');
    expect($('[data-search-retry]')).toBeNull();
  });

  it('offers more only while the chosen facet has more and the service names a next page', async () => {
    const verse = (id: string) => ({ facet: 'bible', item: { id, reference: { value: id }, content: 'water' } });
    const page = (ids: string[], total: number, next: string | null): SearchReply => ({
      data: [...ids.map(verse), { facet: 'library', item: { id: 'r1', title: 'Water' } }],
      meta: { pagination: { total: { bible: total, library: 1 } } },
      links: { next },
    });
    answer = async (request) => (request.buildQuery().get('cursor') ? page(['b3'], 3, null) : page(['b1', 'b2'], 3, '?cursor=c2'));
    await mount({ forceOpen: true, lockedFacet: 'bible' });
    await type('water');
    await press('Enter');
    await settle(SEARCH_MIN_DURATION);
    expect($('[data-search-count]')?.textContent).toBe('2 of 3 results');
    await click($('[data-load-more]'));
    await settle(SEARCH_MIN_DURATION);
    // Three of three: the library row beside them no longer makes the counts differ.
    expect($('[data-search-count]')?.textContent).toBe('3 of 3 results');
    expect($('[data-load-more]')).toBeNull();
    expect(sent.map((r) => r.buildQuery().get('cursor'))).toEqual([null, 'c2']);
  });
});
