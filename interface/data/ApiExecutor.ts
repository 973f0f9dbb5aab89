import { ApiClient, type ClientOptions } from './ApiClient';
import type { ApiRequest, ExecuteOptions, RequestExecutor, SqlForm } from './ApiRequest';
import { OfflineNotSupportedError, OfflineQueryExecutionError, RequestFailedError } from './errors';
import type { Platform, Preferences } from './ports';

export type AddressTable = Record<string, string>;

export interface ApiAddressConfig {
  url: AddressTable;
  share?: AddressTable | null;
  /** A fixed mode; when set, the preferences are never asked. */
  mode?: string | null;
}

export type ConnectivityProbe = () => Promise<boolean>;

export type OfflineRunner = (
  sql: string,
  bindings: unknown[],
  language: string,
) => Promise<Record<string, unknown>[]>;

/** The client for an online attempt: lets the request make its HTTP call. */
export class OnlineApiClient extends ApiClient {
  async run<T>(request: ApiRequest<T>): Promise<T> {
    return request.online(this);
  }
}

/** The client for an offline attempt: runs the request's SQL form through the offline runner. */
export class OfflineApiClient extends ApiClient {
  runner: OfflineRunner | null;

  constructor(options: ClientOptions = {}, runner: OfflineRunner | null = null) {
    super(options);
    this.runner = runner;
  }

  async run<T>(request: ApiRequest<T>): Promise<T> {
    const form = request as ApiRequest<T> & Partial<SqlForm<T>>;
    if (typeof form.offline !== 'function') throw new OfflineNotSupportedError(request.requestName);
    if (!this.runner) throw new OfflineQueryExecutionError();
    const sql = form.toSql!();
    const bindings = form.getBindings!();
    const rows = await this.runner(sql, bindings, this._language);
    return form.fromRows!(rows);
  }
}

/**
 * Carries out every request of a window: online first while the probe says online, and from the
 * language's offline database when the probe says offline or the network attempt failed for a
 * reason other than an answer of the remote API. It holds nothing between calls.
 */
export class ApiExecutor implements RequestExecutor {
  static readonly key = 'ApiExecutor';
  readonly preferences: Preferences;
  readonly config: ApiAddressConfig;
  readonly connectivityProbe: ConnectivityProbe;
  readonly offlineRunner: OfflineRunner | null;
  readonly platform: Pick<Platform, 'version'> | null;

  constructor(
    preferences: Preferences,
    config: ApiAddressConfig,
    connectivityProbe: ConnectivityProbe = ApiExecutor.defaultConnectivityProbe,
    offlineRunner: OfflineRunner | null = null,
    platform: Pick<Platform, 'version'> | null = null,
  ) {
    this.preferences = preferences;
    this.config = config;
    this.connectivityProbe = connectivityProbe ?? ApiExecutor.defaultConnectivityProbe;
    this.offlineRunner = offlineRunner ?? null;
    this.platform = platform ?? null;
  }

  static async defaultConnectivityProbe(): Promise<boolean> {
    if (typeof navigator === 'undefined' || navigator === null) return true;
    return navigator.onLine !== false;
  }

  async execute<T>(request: ApiRequest<T>, options: ExecuteOptions = {}): Promise<T> {
    const clientOptions = await this.buildConfig(options);
    const online = await this.connectivityProbe();

    if (online) {
      try {
        return await new OnlineApiClient(clientOptions).run(request);
      } catch (error) {
        if (options.signal?.aborted) throw error;
        if (!this.canRecoverOffline(request, error)) throw error;
        // Dropped on purpose: the offline answer, or its own failure, takes its place.
      }
    }

    return new OfflineApiClient(clientOptions, this.offlineRunner).run(request);
  }

  canRecoverOffline(request: ApiRequest<unknown>, error: unknown): boolean {
    return (
      this.offlineRunner !== null &&
      'toSql' in (request as object) &&
      !(error instanceof RequestFailedError)
    );
  }

  async buildConfig(options: ExecuteOptions = {}): Promise<ClientOptions> {
    const table =
      options.target === 'share' ? (this.config.share ?? this.config.url) : this.config.url;
    const mode = await this.mode();
    const version = this.platform ? await this.platform.version() : '';
    const client: ClientOptions = {
      baseurl: table?.[mode],
      language: options.language ?? '',
      voice: options.voice ?? '',
      id: options.id ?? null,
      version: version || '',
      auth: options.auth ?? null,
    };
    if (client.baseurl === undefined) delete client.baseurl;
    if (options.signal !== undefined) client.signal = options.signal;
    return client;
  }

  async mode(): Promise<string> {
    const fixed = this.config.mode;
    if (typeof fixed === 'string' && fixed !== '') return fixed;
    await this.preferences.ready();
    return this.preferences.apiMode;
  }

  async registrationScope(): Promise<string> {
    const mode = await this.mode();
    const address = this.config.url?.[mode];
    try {
      if (typeof address !== 'string') throw new TypeError('no address');
      return new URL(address).host;
    } catch {
      return mode;
    }
  }
}
