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

// The dropdown's views load on demand; have their code in before the fake clock runs.
beforeAll(() => Promise.all([import('./SearchViews'), import('./SearchResults'), import('./SearchRequest')]));

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] });
  history.replaceState(null, '', '/');
  sent = [];
});

afterEach(async () => {
  await act(async () => root.unmount());
  document.body.innerHTML = '';
  vi.useRealTimers();
});

async function mount(props: SearchPanelProps, stored: Record<string, unknown> = {}) {
  const search = new SearchService(new MemoryStorage(stored), async (request) => {
    sent.push(request);
    return REPLY;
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
});
