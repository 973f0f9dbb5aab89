import type { ApiClient } from './ApiClient';
import { RequestFailedError } from './errors';
import type { Credentials, ServiceLookup } from './ports';

export type RequestTarget = 'api' | 'share';

export interface ExecuteOptions {
  language?: string | null;
  voice?: string | null;
  id?: string | null;
  auth?: Credentials | null;
  target?: RequestTarget;
  signal?: AbortSignal;
}

/** What `get()` needs of the service "api". */
export interface RequestExecutor {
  execute<T>(request: ApiRequest<T>, options?: ExecuteOptions): Promise<T>;
}

/** What `get()` needs of the service "user". */
export interface CredentialsSource {
  ready(): Promise<Credentials | null>;
  credentials(): Credentials | null;
}

/** The members a request class adds when its answer can be built from an offline Bible database. */
export interface SqlForm<T = unknown> {
  offline(client: ApiClient): unknown;
  toSql(): string;
  getBindings(): unknown[];
  fromRows(rows: Record<string, unknown>[]): T | Promise<T>;
}

let services: ServiceLookup | null = null;

/**
 * Points every request at the window's services. The lookup is asked by name at each call, so
 * services bound later (or replaced) are found; until it is set the executor lookup fails.
 */
export function setRequestServices(lookup: ServiceLookup | null): void {
  services = lookup;
}

function lookUp(name: string): unknown {
  if (!services) throw new Error('Application container is not available. Call run() first.');
  return services.get(name);
}

/**
 * The base of every call to the remote service. A feature makes a fresh object, sets it up with the
 * builders and awaits `get()` once.
 */
export abstract class ApiRequest<T = unknown> {
  /** The class's name as failures quote it; kept as text so minified builds still report it. */
  static readonly requestName: string = 'ApiRequest';

  protected _language = 'eng';
  protected _includes: string[] = [];
  protected _expands: string[] = [];
  protected _signal: AbortSignal | undefined = undefined;
  target: RequestTarget = 'api';
  awaitsCredentials = true;

  abstract online(client: ApiClient): Promise<T>;

  get requestName(): string {
    return (this.constructor as typeof ApiRequest).requestName;
  }

  language(code: string): this {
    this._language = code;
    return this;
  }

  signal(signal: AbortSignal): this {
    this._signal = signal;
    return this;
  }

  include(name: string): this {
    if (!this._includes.includes(name)) this._includes.push(name);
    return this;
  }

  includes(names: string[] = []): this {
    for (const name of names) this.include(name);
    return this;
  }

  expand(name: string): this {
    if (!this._expands.includes(name)) this._expands.push(name);
    return this;
  }

  expands(names: string[] = []): this {
    for (const name of names) this.expand(name);
    return this;
  }

  getLanguage(): string {
    return this._language;
  }

  getIncludes(): string[] {
    return [...this._includes];
  }

  getExpands(): string[] {
    return [...this._expands];
  }

  getSignal(): AbortSignal | undefined {
    return this._signal;
  }

  /** Appends the "include[]" then the "expand[]" pairs to `params`, for classes with their own query. */
  appendIncludesAndExpands(params: URLSearchParams): URLSearchParams {
    this.appendIncludes(params);
    this.appendExpands(params);
    return params;
  }

  appendIncludes(params: URLSearchParams): URLSearchParams {
    for (const name of this.getIncludes()) params.append('include[]', name);
    return params;
  }

  appendExpands(params: URLSearchParams): URLSearchParams {
    for (const name of this.getExpands()) params.append('expand[]', name);
    return params;
  }

  buildQueryString(): string {
    const query = this.appendIncludesAndExpands(new URLSearchParams()).toString();
    return query === '' ? '' : `?${query}`;
  }

  async get(): Promise<T> {
    let voice = '';
    try {
      const value = (lookUp('preferences') as { voice?: unknown } | null)?.voice;
      if (typeof value === 'string') voice = value;
    } catch {
      // No preferences in this window: the request goes without a voice.
    }

    let id: string | null = null;
    try {
      const value = (lookUp('stage') as { appId?: unknown } | null)?.appId;
      if (typeof value === 'string') id = value;
    } catch {
      // No stage: no application id.
    }

    let auth: Credentials | null = null;
    try {
      const user = lookUp('user') as CredentialsSource;
      auth = this.awaitsCredentials ? await user.ready() : user.credentials();
    } catch {
      // No user service (the tray) or a failed registration: the request goes unsigned.
      auth = null;
    }

    const api = lookUp('api') as RequestExecutor;
    return api.execute(this, {
      language: this.getLanguage(),
      voice,
      id,
      auth: auth ?? null,
      target: this.target,
      signal: this._signal,
    });
  }

  /**
   * The status rule: a non-OK answer fails with its status and its body as JSON (null when it cannot
   * be read); an OK answer gives its JSON.
   */
  static async readJson<R = unknown>(response: Response): Promise<R> {
    await ApiRequest.expectOk(response);
    return (await response.json()) as R;
  }

  /** The status rule for answers whose body is not used. */
  static async expectOk(response: Response): Promise<void> {
    if (response.ok) return;
    let body: unknown = null;
    try {
      body = JSON.parse(await response.text());
    } catch {
      body = null;
    }
    throw new RequestFailedError(response.status, body);
  }
}

export function hasSqlForm<T>(request: ApiRequest<T>): request is ApiRequest<T> & SqlForm<T> {
  return typeof (request as Partial<SqlForm<T>>).offline === 'function';
}
