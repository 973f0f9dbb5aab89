// @vitest-environment jsdom
import { act, useState } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { BookFilter } from './BookFilter';
import { bookFilterOptions } from './groups';
import { SearchResults } from './SearchResults';
import type { SearchResult } from './SearchRequest';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root;
let host: HTMLElement;
afterEach(async () => {
  await act(async () => root.unmount());
  document.body.innerHTML = '';
});

async function render(node: React.ReactNode) {
  host = document.createElement('div');
  document.body.append(host);
  root = createRoot(host);
  await act(async () => root.render(node));
}

const notes = (n: number): SearchResult[] => Array.from({ length: n }, (_, i) => ({ facet: 'note', item: { id: `n${i}`, title: `Note ${i}` } }));

describe('SearchResults', () => {
  it.each([
    [5, '5 results', 5],
    [6, 'All results →', 5],
  ])('a group of total %i shows "%s" over %i rows', async (total, label, shown) => {
    await render(
      <SearchResults results={notes(total)} meta={{ pagination: { total: { note: total } } }} facet={null} term="x" selectFacet={() => {}} hasMoreResults={false} loadMore={() => {}} loading={false} />,
    );
    expect(host.querySelector('[data-facet-group="note"] button')?.textContent).toBe(`Note${label}`);
    expect(host.querySelectorAll('[data-search-row]')).toHaveLength(shown);
  });

  it('a chosen facet counts its rows against its total and offers more while they differ', async () => {
    const loadMore = vi.fn();
    await render(
      <SearchResults results={notes(3)} meta={{ pagination: { total: { note: 7 } } }} facet="note" term="x" selectFacet={() => {}} hasMoreResults loadMore={loadMore} loading={false} />,
    );
    expect(host.querySelector('[data-search-count]')?.textContent).toBe('3 of 7 results');
    await act(async () => void (host.querySelector('[data-load-more]') as HTMLElement).click());
    expect(loadMore).toHaveBeenCalled();
  });
});

describe('BookFilter', () => {
  function Field({ initial = [] as string[], changes }: { initial?: string[]; changes: (v: string[]) => void }) {
    const [value, setValue] = useState(initial);
    const books = [{ id: 40, canonical: 'Matthew' }, { id: 45, canonical: 'Romans' }];
    return (
      <BookFilter
        options={bookFilterOptions(books, value)}
        value={value}
        onChange={(next) => {
          changes(next);
          setValue(next);
        }}
      />
    );
  }
  const input = () => host.querySelector('[data-book-filter] input') as HTMLInputElement;
  const key = (k: string) => act(async () => void input().dispatchEvent(new KeyboardEvent('keydown', { key: k, bubbles: true })));
  const typeText = async (text: string) => {
    await act(async () => {
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(input(), text);
      input().dispatchEvent(new Event('input', { bubbles: true }));
    });
  };

  it('chooses by keys, skips disabled books, and Backspace in the empty field removes the last pill', async () => {
    const changes = vi.fn();
    await render(<Field initial={['gospels']} changes={changes} />);
    expect(host.querySelector('[data-pill="gospels"]')?.textContent).toContain('Gospels');
    expect(input().placeholder).toBe('');

    await typeText('matthew');
    await key('ArrowDown');
    expect(changes).not.toHaveBeenCalled();
    // Matthew lies in a chosen group: highlighted or not, Enter does nothing.
    await key('Enter');
    expect(changes).not.toHaveBeenCalled();
    const menu = document.querySelector('[data-pill-select-menu]');
    expect(menu?.querySelector('[aria-disabled="true"]')?.textContent).toBe('Matthew');

    await typeText('rom');
    await key('Enter');
    expect(changes).toHaveBeenLastCalledWith(['gospels', 'book:45']);
    expect(input().value).toBe('');

    await key('Backspace');
    expect(changes).toHaveBeenLastCalledWith(['gospels']);
    await key('Backspace');
    expect(changes).toHaveBeenLastCalledWith([]);
    const calls = changes.mock.calls.length;
    await key('Backspace');
    expect(changes).toHaveBeenCalledTimes(calls);
    expect(input().placeholder).toBe('Type to search...');
  });
});
