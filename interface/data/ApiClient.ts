import type { Credentials } from './ports';

export interface ClientOptions {
  baseurl?: string | null;
  language?: string | null;
  voice?: string | null;
  id?: string | null;
  version?: string | null;
  auth?: Credentials | null;
  signal?: AbortSignal;
}

/** Fetch options as callers give them; headers are a plain map in this program. */
export type RequestOptions = Omit<RequestInit, 'headers' | 'body'> & {
  headers?: HeadersInit;
  body?: unknown;
};

export interface SignInput {
  appId: string;
  token: string;
  method: string;
  path: string;
  body: string;
  timestamp?: string | number;
}

export interface SignatureHeaders {
  'X-App-Id': string;
  'X-App-Timestamp': string;
  Authorization: string;
}

type HeaderMap = Map<string, [string, string]>; // lower-cased name -> [name as given, value]

const encoder = new TextEncoder();

const EMPTY_SHA256 = 'e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855';

/**
 * HTTP client for the remote API and the share service: adds the request headers, encodes the
 * body, signs the request when credentials are held and sends it through the web view's fetch.
 * One client serves one request.
 */
export class ApiClient {
  protected _baseurl: string;
  protected _language: string;
  protected _id: string | null;
  protected _voice: string;
  protected _version: string;
  protected _auth: Credentials | null;
  protected _signal: AbortSignal | undefined;

  constructor(options: ClientOptions = {}) {
    this._baseurl = options.baseurl ?? '';
    this._language = options.language ?? '';
    this._id = options.id ?? null;
    this._voice = options.voice ?? '';
    this._version = options.version ?? '';
    this._auth = options.auth ?? null;
    this._signal = options.signal;
  }

  baseurl(value?: string | null): this {
    this._baseurl = value ?? '';
    return this;
  }

  id(value?: string | null): this {
    this._id = value ?? null;
    return this;
  }

  language(value?: string | null): this {
    this._language = value ?? '';
    return this;
  }

  voice(value?: string | null): this {
    this._voice = value ?? '';
    return this;
  }

  auth(value?: Credentials | null): this {
    this._auth = value ?? null;
    return this;
  }

  getLanguage(): string {
    return this._language;
  }

  GET(path: string, options: RequestOptions = {}) {
    return this.request(path, withMethod(options, 'GET'));
  }

  OPTIONS(path: string, options: RequestOptions = {}) {
    return this.request(path, withMethod(options, 'OPTIONS'));
  }

  POST(path: string, options: RequestOptions = {}) {
    return this.request(path, withMethod(options, 'POST'));
  }

  PUT(path: string, options: RequestOptions = {}) {
    return this.request(path, withMethod(options, 'PUT'));
  }

  PATCH(path: string, options: RequestOptions = {}) {
    return this.request(path, withMethod(options, 'PATCH'));
  }

  DELETE(path: string, options: RequestOptions = {}) {
    return this.request(path, withMethod(options, 'DELETE'));
  }

  async request(path: string, options: RequestOptions = {}): Promise<Response> {
    const method = options.method ? String(options.method).toUpperCase() : 'GET';
    const body = this.serializeBody(options.body);
    const url = `${this._baseurl}${path}`;

    let signature: SignatureHeaders | null = null;
    if (this._auth) {
      signature = await this.sign({
        appId: this._auth.appId,
        token: this._auth.token,
        method,
        path: this.signingPath(url),
        body: typeof body === 'string' ? body : '',
      });
    }

    const headers: HeaderMap = new Map();
    if (this._language) setHeader(headers, 'X-Translation', this._language);
    if (this._voice) setHeader(headers, 'X-Voice', this._voice);
    if (this._id) setHeader(headers, 'X-App-Id', this._id);
    if (this._version) setHeader(headers, 'X-App-Version', this._version);
    if (body !== undefined) setHeader(headers, 'Content-Type', 'application/json');
    if (signature) {
      for (const [name, value] of Object.entries(signature)) setHeader(headers, name, value);
    }
    if (options.headers) {
      for (const [name, value] of headerEntries(options.headers)) setHeader(headers, name, value);
    }

    const init: RequestInit = {
      ...(this._signal ? { signal: this._signal } : {}),
      ...(options as RequestInit),
      headers: Object.fromEntries([...headers.values()]),
    };
    if (body !== undefined) init.body = body;
    else delete init.body;

    return fetch(url, init);
  }

  serializeBody(body: unknown): BodyInit | undefined {
    if (body === null || body === undefined) return undefined;
    if (
      typeof body === 'string' ||
      (typeof Blob !== 'undefined' && body instanceof Blob) ||
      (typeof FormData !== 'undefined' && body instanceof FormData) ||
      body instanceof URLSearchParams
    ) {
      return body;
    }
    return JSON.stringify(body);
  }

  signingPath(url: string): string {
    try {
      return new URL(url).pathname;
    } catch {
      const query = url.indexOf('?');
      return query === -1 ? url : url.slice(0, query);
    }
  }

  async sign({ appId, token, method, path, body, timestamp }: SignInput): Promise<SignatureHeaders> {
    const stamp =
      timestamp === undefined || timestamp === null
        ? String(Math.floor(Date.now() / 1000))
        : String(timestamp);
    const digest = await this.sha256(body);
    const canonical = [appId, stamp, method.toUpperCase(), path, digest].join('.');
    const mac = await this.hmacSha256(token, canonical);
    return {
      'X-App-Id': appId,
      'X-App-Timestamp': stamp,
      Authorization: `Bearer ${mac}`,
    };
  }

  async sha256(text: string): Promise<string> {
    // Most requests have no body: each call to the crypto service costs a round through the event loop.
    if (text === '') return EMPTY_SHA256;
    const digest = await crypto.subtle.digest('SHA-256', encoder.encode(text));
    return this.toHex(new Uint8Array(digest));
  }

  async hmacSha256(key: string, message: string): Promise<string> {
    // Imported for this signature alone, non-extractable and for signing only: no key outlives its request.
    const cryptoKey = await crypto.subtle.importKey('raw', encoder.encode(key), { name: 'HMAC', hash: 'SHA-256' }, false, ['sign']);
    const mac = await crypto.subtle.sign('HMAC', cryptoKey, encoder.encode(message));
    return this.toHex(new Uint8Array(mac));
  }

  toHex(bytes: ArrayLike<number>): string {
    let out = '';
    for (let i = 0; i < bytes.length; i++) out += (bytes[i]! & 0xff).toString(16).padStart(2, '0');
    return out;
  }
}

function withMethod(options: RequestOptions, method: string): RequestOptions {
  return options.method ? options : { ...options, method };
}

/** Header names are case-insensitive on the wire, so a later entry replaces any spelling of it. */
function setHeader(headers: HeaderMap, name: string, value: string) {
  const key = name.toLowerCase();
  headers.delete(key);
  headers.set(key, [name, value]);
}

function headerEntries(init: HeadersInit): [string, string][] {
  if (Array.isArray(init)) return init.map(([n, v]) => [String(n), String(v)]);
  if (typeof Headers !== 'undefined' && init instanceof Headers) {
    const out: [string, string][] = [];
    init.forEach((value, name) => out.push([name, value]));
    return out;
  }
  return Object.entries(init as Record<string, string>).map(([n, v]) => [n, String(v)]);
}
