import { describe, expect, it, vi } from 'vitest';
import { MemoryStorage } from '../bible/test-fakes';
import type { SearchRequest, SearchReply } from './SearchRequest';
import { SearchService } from './SearchService';

const REPLY: SearchReply = { data: [], meta: { pagination: { total: {} } }, links: {} };

function service(stored: Record<string, unknown> = {}) {
  const storage = new MemoryStorage(stored);
  const sent: SearchRequest[] = [];
  const search = new SearchService(storage, async (request) => {
    sent.push(request);
    return REPLY;
  });
  return { search, storage, sent, query: (i = -1) => [...sent.at(i)!.buildQuery()] };
}

describe('SearchService', () => {
  it('sends the query in order with the settings; book order sorts ascending', async () => {
    const { search, query, sent } = service({ 'search-settings': { order: 'book', max: 25, group: ['gospels', 'book:1'] } });
    await search.search('spa', 'agua', ['bible', 'reference', 'library']);
    expect(query()).toEqual([
      ['facets[]', 'bible'], ['facets[]', 'reference'], ['facets[]', 'library'],
      ['groups[]', 'gospels'], ['groups[]', 'book:1'],
      ['keywords', 'agua'], ['max', '25'], ['order', 'book'], ['sort', 'asc'],
      ['include[]', 'meta'], ['include[]', 'links'], ['expand[]', 'verse.reference'],
    ]);
    expect(sent[0].getLanguage()).toBe('spa');

    await search.search('eng', '', ['note', 'bible'], { order: 'relevance', max: 10, cursor: 'abc', group: ['gospels'] });
    expect(query()).toEqual([
      ['facets[]', 'note'], ['facets[]', 'bible'],
      ['cursor', 'abc'], ['max', '10'], ['order', 'relevance'], ['sort', 'desc'],
      ['include[]', 'meta'], ['include[]', 'links'], ['expand[]', 'verse.reference'],
    ]);
  });

  it('remembers the term before the reply, newest first, in storage', async () => {
    const { search, storage } = service({ 'search-history': ['c', 'b', 'a'] });
    let answer: ((reply: SearchReply) => void) | null = null;
    const pending = new SearchService(storage, () => new Promise((done) => (answer = done)));
    await pending.load();
    const running = pending.search('eng', 'b', ['bible']);
    await Promise.resolve();
    await Promise.resolve();
    expect(pending.history).toEqual(['b', 'c', 'a']);
    await vi.waitFor(() => expect(answer).not.toBeNull());
    answer!(REPLY);
    await running;
    expect(await storage.get('search-history')).toEqual(['b', 'c', 'a']);

    await search.load();
    await search.clearHistory();
    expect(await storage.get('search-history')).toEqual([]);
  });

  it('merges setting changes over the current ones and stores them', async () => {
    const { search, storage } = service({ 'search-settings': { max: 50, custom: 'kept' } });
    await search.updateSettings({ order: 'book' });
    expect(search.settings).toEqual({ order: 'book', max: 50, group: [], custom: 'kept' });
    expect(await storage.get('search-settings')).toEqual(search.settings);
  });
});
