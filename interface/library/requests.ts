// The library endpoints: one resource, the catalogue, and a station's stream information. Each is
// asked in a language, sent as the query parameter "iso3"; none can be answered offline.
import type { ApiClient } from '../data/ApiClient';
import { ApiRequest } from '../data/ApiRequest';
import type { ResourceRecord } from './Resource';

export interface LanguageRecord {
  iso3: string;
  name?: string | null;
  localized?: string | null;
}

export interface ResourceReply {
  data: ResourceRecord;
}

export interface ResourcesReply {
  data?: ResourceRecord[];
  meta?: { languages?: LanguageRecord[] } & Record<string, unknown>;
}

export interface StreamReply {
  data: unknown;
}

abstract class LibraryRequest<T> extends ApiRequest<T> {
  protected query(extra: (params: URLSearchParams) => void = () => {}): string {
    const params = new URLSearchParams({ iso3: this.getLanguage() });
    extra(params);
    return `?${params.toString()}`;
  }
}

export class ResourceRequest extends LibraryRequest<ResourceReply> {
  static override readonly requestName: string = 'ResourceRequest';

  constructor(readonly id: string) {
    super();
  }

  override buildQueryString(): string {
    return this.query((params) => this.appendIncludesAndExpands(params));
  }

  async online(client: ApiClient): Promise<ResourceReply> {
    return ApiRequest.readJson(await client.GET(`/library/resources/${encodeURIComponent(this.id)}${this.buildQueryString()}`));
  }
}

export class ResourcesRequest extends LibraryRequest<ResourcesReply> {
  static override readonly requestName: string = 'ResourcesRequest';

  private _categories: string[] = [];
  private _sort: string | null = null;
  private _page = 1;
  private _max = 100;

  category(names: string[] = []): this {
    for (const name of names) if (!this._categories.includes(name)) this._categories.push(name);
    return this;
  }

  sort(value: string | null | undefined): this {
    this._sort = value ?? null;
    return this;
  }

  page(value: number): this {
    this._page = value;
    return this;
  }

  perPage(value: number): this {
    this._max = value;
    return this;
  }

  override buildQueryString(): string {
    return this.query((params) => {
      for (const name of this._categories) params.append('category[]', name);
      if (this._sort) params.set('sort', this._sort);
      params.set('page', String(this._page));
      params.set('max', String(this._max));
      this.appendIncludesAndExpands(params);
    });
  }

  async online(client: ApiClient): Promise<ResourcesReply> {
    return ApiRequest.readJson(await client.GET(`/library/resources${this.buildQueryString()}`));
  }
}

export class ResourceStreamRequest extends LibraryRequest<StreamReply> {
  static override readonly requestName: string = 'ResourceStreamRequest';

  constructor(readonly id: string) {
    super();
  }

  override buildQueryString(): string {
    return this.query((params) => this.appendIncludes(params));
  }

  async online(client: ApiClient): Promise<StreamReply> {
    return ApiRequest.readJson(await client.GET(`/library/resources/${encodeURIComponent(this.id)}/stream${this.buildQueryString()}`));
  }
}
