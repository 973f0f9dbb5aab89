// The one request of the search: GET /search with facets, groups, term, cursor and paging. It has
// no offline form; without a connection the executor fails it as not supported offline.
import type { ApiClient } from '../data/ApiClient';
import { ApiRequest } from '../data/ApiRequest';

export interface SearchResult {
  facet: string;
  item: Record<string, any>; // eslint-disable-line @typescript-eslint/no-explicit-any
}

export interface SearchMeta {
  pagination?: { total?: Record<string, number> };
  [key: string]: unknown;
}

export interface SearchReply {
  data: SearchResult[];
  meta?: SearchMeta;
  links?: { next?: string | null };
}

export class SearchRequest extends ApiRequest<SearchReply> {
  static override readonly requestName: string = 'SearchRequest';

  private _facets: string[] = [];
  private _groups: string[] | null = null;
  private _keywords = '';
  private _cursor: string | null = null;
  private _max = 10;
  private _order = 'relevance';

  facet(name: string): this {
    if (!this._facets.includes(name)) this._facets.push(name);
    return this;
  }

  facets(names: readonly string[]): this {
    for (const name of names) this.facet(name);
    return this;
  }

  groups(groups: readonly string[] | null | undefined): this {
    this._groups = groups ? [...groups] : null;
    return this;
  }

  keywords(term: string): this {
    this._keywords = term;
    return this;
  }

  cursor(cursor: string | null | undefined): this {
    this._cursor = cursor ?? null;
    return this;
  }

  max(max: number): this {
    this._max = max;
    return this;
  }

  order(order: string): this {
    this._order = order;
    return this;
  }

  buildQuery(): URLSearchParams {
    const params = new URLSearchParams();
    for (const facet of this._facets) params.append('facets[]', facet);
    for (const group of this._groups ?? []) params.append('groups[]', group);
    if (this._keywords !== '') params.append('keywords', this._keywords);
    if (this._cursor) params.append('cursor', this._cursor);
    params.append('max', String(this._max));
    params.append('order', this._order);
    params.append('sort', this._order === 'book' ? 'asc' : 'desc');
    return this.appendIncludesAndExpands(params);
  }

  async online(client: ApiClient): Promise<SearchReply> {
    return ApiRequest.readJson<SearchReply>(await client.GET(`/search?${this.buildQuery()}`));
  }
}
