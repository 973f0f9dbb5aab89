// The window's search: builds the request from the user's settings and keeps the history of terms
// and the settings in web storage, shared by every window.
import { ref } from 'valtio/vanilla';
import type { Storage } from '../data/ports';
import type { SearchReply, SearchRequest } from './SearchRequest';
import { defaultSearchSettings, mergeSettings, rememberTerm, type SearchSettings } from './settings';

export const HISTORY_KEY = 'search-history';
export const SETTINGS_KEY = 'search-settings';

export interface SearchOptions {
  group?: string[] | null;
  max?: number;
  order?: string;
  cursor?: string | null;
}

export type SearchSender = (request: SearchRequest) => Promise<SearchReply>;

export class SearchService {
  static readonly key = 'SearchService';
  history: string[] = [];
  settings: SearchSettings = defaultSearchSettings();
  loaded = false;

  private readonly storage: Storage;
  private readonly send: SearchSender;
  private loading: Promise<void> | null = null;

  constructor(storage: Storage, send: SearchSender = (request) => request.get()) {
    // Views watch this service through a reactive proxy; its collaborators stay outside of it.
    this.storage = ref(storage);
    this.send = send;
  }

  static defaultSettings(): SearchSettings {
    return defaultSearchSettings();
  }

  load(): Promise<void> {
    const run = (async () => {
      const history = await this.storage.get<unknown>(HISTORY_KEY, []);
      const settings = await this.storage.get<unknown>(SETTINGS_KEY, {});
      this.history = Array.isArray(history) ? history.filter((t): t is string => typeof t === 'string') : [];
      this.settings = mergeSettings(defaultSearchSettings(), settings);
      this.loaded = true;
    })();
    this.loading = run;
    return run;
  }

  async ensureLoaded(): Promise<void> {
    if (this.loaded) return;
    await (this.loading ?? this.load());
  }

  async search(language: string, term: string, facets: readonly string[], options: SearchOptions = {}): Promise<SearchReply> {
    await this.ensureLoaded();
    void this.remember(term);
    const groups = facets.includes('note') ? null : (options.group ?? this.settings.group);
    // Only the search panel searches: the request's code comes with the first search.
    const { SearchRequest } = await import('./SearchRequest');
    const request = new SearchRequest()
      .language(language)
      .facets(facets)
      .keywords(term)
      .max(options.max ?? this.settings.max)
      .order(options.order ?? String(this.settings.order))
      .groups(groups)
      .cursor(options.cursor ?? null)
      .includes(['meta', 'links'])
      .expand('verse.reference');
    return this.send(request);
  }

  async remember(term: string): Promise<void> {
    if (!this.loaded) await this.ensureLoaded();
    if (term === '') return;
    this.history = rememberTerm(this.history, term);
    await this.storage.set(HISTORY_KEY, this.history);
  }

  async clearHistory(): Promise<void> {
    this.history = [];
    await this.storage.set(HISTORY_KEY, []);
  }

  async updateSettings(partial: Partial<SearchSettings>): Promise<void> {
    await this.ensureLoaded();
    this.settings = mergeSettings(this.settings, partial);
    await this.storage.set(SETTINGS_KEY, this.settings);
  }
}
