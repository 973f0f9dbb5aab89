// The service "library": the user's library language and sort, the recently opened resources, and
// the one road through which resources are fetched and built. A plain service: views keep its
// answers in their own state.
import type { StorageRepository } from '../framework/storage';
import { AppWindow } from '../windows/AppWindow';
import type { FetchOptions, Resource, ResourceLibrary } from './Resource';
import type { LanguageRecord, ResourcesReply } from './requests';

// Resources and their requests load with the first fetch: the first screen fetches none.
const fetching = () => Promise.all([import('./Resource'), import('./requests')]);

export type LibrarySort = 'title' | 'newest';

export interface LibraryState {
  language?: string;
  sort?: LibrarySort;
}

export interface RecentResource {
  id: string;
  iso3: string;
  title: string | null;
}

export interface FindOptions extends FetchOptions {
  category?: string[];
  sort?: string | null;
  language?: string | null;
}

/** The status bar as the pop-out offer uses it. */
export interface PopOutStatusBar {
  put(key: string, item: { icon: string; label: string; action: () => unknown }): () => void;
}

/** What the pop-out offer needs of the window; each part is looked up when the offer is made. */
export interface PopOutContext {
  window(): Pick<AppWindow, 'kind' | 'next'>;
  statusbar(): PopOutStatusBar | null;
  push(route: string, bindings: Record<string, unknown>): void;
}

export const RECENT_LIMIT = 10;

const isObject = (value: unknown): value is Record<string, unknown> => value !== null && typeof value === 'object' && !Array.isArray(value);

export class LibraryStore implements ResourceLibrary {
  static readonly key = 'LibraryStore';
  static readonly RECENT = 'library:recent';
  readonly storageKey = 'library';
  state: LibraryState = {};
  _languages: LanguageRecord[] | null = null;
  popOut: PopOutContext | null = null;

  constructor(readonly storage: StorageRepository) {}

  async hydrate(): Promise<this> {
    const stored = await this.storage.get(this.storageKey);
    if (isObject(stored)) this.state = { ...this.state, ...(stored as LibraryState) };
    return this;
  }

  get language(): string | undefined {
    return this.state.language;
  }

  async setLanguage(code: string | null | undefined): Promise<this> {
    this.state = { ...this.state, language: code ?? undefined };
    if (!code) delete this.state.language;
    await this.storage.put(this.storageKey, this.state);
    return this;
  }

  get sort(): LibrarySort {
    return this.state.sort ?? 'title';
  }

  async setSort(value: LibrarySort): Promise<this> {
    this.state = { ...this.state, sort: value };
    await this.storage.put(this.storageKey, this.state);
    return this;
  }

  async recent(): Promise<RecentResource[]> {
    const value = await this.storage.get(LibraryStore.RECENT);
    return Array.isArray(value) ? (value as RecentResource[]) : [];
  }

  async remember({ id, iso3, title }: { id: string; iso3: string; title: string | null }): Promise<void> {
    const rest = (await this.recent()).filter((entry) => entry.id !== id);
    await this.storage.put(LibraryStore.RECENT, [{ id, iso3, title }, ...rest].slice(0, RECENT_LIMIT));
  }

  async get(id: string, iso3: string, { includes = [], expands = [] }: FetchOptions = {}): Promise<Resource> {
    const [{ Resource }, { ResourceRequest }] = await fetching();
    const reply = await new ResourceRequest(id).language(iso3).includes(includes).expands(expands).get();
    return new Resource(this, reply.data);
  }

  async find({ category = [], sort, language, includes = [], expands = [] }: FindOptions = {}): Promise<{ resources: Resource[]; meta: ResourcesReply['meta'] }> {
    const [{ Resource }, { ResourcesRequest }] = await fetching();
    const request = new ResourcesRequest().category(category).sort(sort).includes(includes).expands(expands);
    const code = language ?? this.language;
    if (code) request.language(code);
    const reply = await request.get();
    return { resources: (reply.data ?? []).map((record) => new Resource(this, record)), meta: reply.meta };
  }

  async stations(): Promise<Resource[]> {
    const ask = () => this.find({ category: ['radio'], expands: ['resource.attachment'], includes: ['resource.links'] });
    const first = await ask();
    if (first.resources.length > 0 || this.language === 'eng') return first.resources;
    await this.setLanguage('eng');
    return (await ask()).resources;
  }

  async languages(): Promise<LanguageRecord[]> {
    if (this._languages) return this._languages;
    const { meta } = await this.find({ includes: ['meta'] });
    this._languages = Array.isArray(meta?.languages) ? meta.languages : [];
    return this._languages;
  }

  async uri(address: string, { expands = [], includes = [] }: FetchOptions = {}): Promise<Resource> {
    const url = new URL(address);
    const id = url.pathname.split('/').pop() ?? '';
    if (id === '') throw new Error(`Could not parse id from: ${address}`);
    return this.get(id, url.searchParams.get('iso3') ?? 'eng', { expands, includes });
  }

  async stream(id: string, iso3: string, includes: string[] = []): Promise<unknown> {
    const { ResourceStreamRequest } = await import('./requests');
    return (await new ResourceStreamRequest(id).language(iso3).includes(includes).get()).data;
  }

  /** In a library window, offers opening the resource in a window of its own; gives the withdrawal. */
  offerPopOut(resource: Resource): () => void {
    const context = this.popOut;
    if (!context || resource.category === 'collection' || context.window().kind !== 'library') return () => {};
    const statusbar = context.statusbar();
    if (!statusbar) return () => {};
    return statusbar.put('popout', {
      icon: 'popout',
      label: 'Open in New Window',
      action: () => {
        context.window().next(AppWindow.idFor('resource', { ulid: resource.id }));
        context.push('resource', { ulid: resource.id, search: { iso3: resource.iso3 } });
        context.push('library', { search: {} });
      },
    });
  }
}
