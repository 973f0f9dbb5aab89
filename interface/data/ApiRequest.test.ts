import { afterEach, describe, expect, it, vi } from 'vitest';
import type { ApiClient } from './ApiClient';
import { ApiRequest, setRequestServices, type ExecuteOptions } from './ApiRequest';
import {
  OfflineNotSupportedError,
  OfflineQueryExecutionError,
  RecordNotFoundError,
  RequestFailedError,
} from './errors';

class ProbeRequest extends ApiRequest<unknown> {
  static override readonly requestName: string = 'ProbeRequest';
  async online(client: ApiClient) {
    return ApiRequest.readJson(await client.GET(`/probe${this.buildQueryString()}`));
  }
}

afterEach(() => setRequestServices(null));

describe('query string', () => {
  it.each<[string, (r: ProbeRequest) => unknown, string]>([
    ['nothing set', () => {}, ''],
    [
      'includes before expands, however interleaved',
      (r) => r.expand('bible.distributor').include('meta').expand('x').include('links'),
      '?include%5B%5D=meta&include%5B%5D=links&expand%5B%5D=bible.distributor&expand%5B%5D=x',
    ],
    ['a repeated include is sent once', (r) => r.include('meta').include('meta'), '?include%5B%5D=meta'],
    [
      'an entry already present keeps its place',
      (r) => r.includes(['links', 'meta']).include('links'),
      '?include%5B%5D=links&include%5B%5D=meta',
    ],
    [
      'the same name under both keys',
      (r) => r.include('meta').expand('meta'),
      '?include%5B%5D=meta&expand%5B%5D=meta',
    ],
    ['form encoding of space and ampersand', (r) => r.include('a b&c'), '?include%5B%5D=a+b%26c'],
    ['empty lists given to the list builders', (r) => r.includes().expands([]), ''],
  ])('%s', (_, build, expected) => {
    const request = new ProbeRequest();
    build(request);
    expect(request.buildQueryString()).toBe(expected);
  });

  it('a new request has its defaults and readers hand out copies', () => {
    const request = new ProbeRequest();
    expect([request.getLanguage(), request.target, request.awaitsCredentials]).toEqual(['eng', 'api', true]);
    expect(request.getSignal()).toBeUndefined();
    request.getIncludes().push('x');
    expect(request.getIncludes()).toEqual([]);
    expect(request.language('zz-not-checked').getLanguage()).toBe('zz-not-checked');
  });
});

describe('errors', () => {
  it.each([
    [new RequestFailedError(404, { e: 1 }), 'RequestFailedError', 'Request failed with status 404.'],
    [new OfflineNotSupportedError('NotesRequest'), 'OfflineNotSupportedError', 'Offline mode is not supported for NotesRequest.'],
    [new OfflineQueryExecutionError(), 'OfflineQueryExecutionError', 'Offline query execution is not configured.'],
    [new RecordNotFoundError('ScheduleDayRequest'), 'RecordNotFoundError', 'No offline record found for ScheduleDayRequest.'],
  ])('%s', (error, name, message) => {
    expect(error).toBeInstanceOf(Error);
    expect([error.name, error.message]).toEqual([name, message]);
  });

  it.each([
    ['a JSON body', '{"message":"no"}', 502, { message: 'no' }],
    ['a body that is not JSON', '<html>', 500, null],
    ['an empty body', '', 404, null],
  ])('status rule with %s', async (_, text, status, body) => {
    const failure = await ApiRequest.readJson(new Response(text, { status })).catch((e) => e);
    expect(failure).toBeInstanceOf(RequestFailedError);
    expect(failure).toMatchObject({ status, body, message: `Request failed with status ${status}.` });
  });
});

describe('get()', () => {
  function services(overrides: Record<string, unknown> = {}) {
    const calls: { request: unknown; options: ExecuteOptions }[] = [];
    const api = {
      execute: vi.fn(async (request: unknown, options: ExecuteOptions) => {
        calls.push({ request, options });
        return 'answer';
      }),
    };
    const bound: Record<string, unknown> = {
      preferences: { voice: 'narrator_two' },
      stage: { appId: 'STAGE-ID' },
      user: {
        ready: vi.fn(async () => ({ appId: 'A', token: 'T' })),
        credentials: vi.fn(() => null),
      },
      api,
      ...overrides,
    };
    setRequestServices({
      get(name) {
        if (!(name in bound) || bound[name] === undefined) {
          throw new Error(`Container binding [${name}] is not registered.`);
        }
        return bound[name];
      },
    });
    return { calls, bound };
  }

  it('gathers voice, id and awaited credentials and hands everything to the executor', async () => {
    const { calls } = services();
    const signal = new AbortController().signal;
    const request = new ProbeRequest().language('spa').signal(signal);
    expect(await request.get()).toBe('answer');
    expect(calls[0]!.request).toBe(request);
    expect(calls[0]!.options).toEqual({
      language: 'spa',
      voice: 'narrator_two',
      id: 'STAGE-ID',
      auth: { appId: 'A', token: 'T' },
      target: 'api',
      signal,
    });
  });

  it('a request that does not wait takes the credentials held now and starts no registration', async () => {
    const { calls, bound } = services();
    const request = new ProbeRequest();
    request.awaitsCredentials = false;
    await request.get();
    const user = bound.user as { ready: ReturnType<typeof vi.fn> };
    expect(user.ready).not.toHaveBeenCalled();
    expect(calls[0]!.options.auth).toBeNull();
  });

  it('missing services or a failing registration still send the request, unsigned', async () => {
    const { calls } = services({
      preferences: undefined,
      stage: { appId: null },
      user: { ready: async () => Promise.reject(new Error('offline')), credentials: () => null },
    });
    await new ProbeRequest().get();
    expect(calls[0]!.options).toMatchObject({ voice: '', id: null, auth: null });

    services({ user: undefined });
    await expect(new ProbeRequest().get()).resolves.toBe('answer');
  });

  it('fails with the container error when no executor is bound', async () => {
    services({ api: undefined });
    await expect(new ProbeRequest().get()).rejects.toThrow('Container binding [api] is not registered.');
  });
});
