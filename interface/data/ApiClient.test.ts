import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiClient, type ClientOptions } from './ApiClient';

const APP_ID = '01ARZ3NDEKTSV4RRFFQ69G5FAV';
const TOKEN = 'test-token';
const BASE = 'https://api.example.test';
const EMPTY_SHA256 = 'e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855';

type Sent = { url: string; init: RequestInit };

let sent: Sent[];

beforeEach(() => {
  sent = [];
  vi.stubGlobal(
    'fetch',
    vi.fn(async (url: string, init: RequestInit) => {
      sent.push({ url, init });
      return new Response('{}', { status: 200 });
    }),
  );
  vi.useFakeTimers({ toFake: ['Date'] });
  // The fraction of the second must be dropped, never rounded up.
  vi.setSystemTime(1_700_000_000_999);
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

function client(options: ClientOptions = {}) {
  return new ApiClient({ baseurl: BASE, ...options });
}

const headersOf = (s: Sent) => s.init.headers as Record<string, string>;

describe('request signature', () => {
  it.each([
    {
      method: 'GET',
      path: '/notes?include%5B%5D=meta&page=1&max=10',
      body: undefined,
      mac: '347ff7715a429e22898ba973888988d163f307edcf6bfe19ca2118143c6686e7',
    },
    {
      method: 'POST',
      path: '/sync',
      body: {},
      mac: '8aea04dab116a1584d97dc6983c08752f55a89824c07a339cf02549b0970b134',
    },
  ])('$method $path signs to the known vector', async ({ method, path, body, mac }) => {
    await client({ auth: { appId: APP_ID, token: TOKEN } }).request(path, { method, body });
    const headers = headersOf(sent[0]!);
    expect(headers['X-App-Id']).toBe(APP_ID);
    expect(headers['X-App-Timestamp']).toBe('1700000000');
    expect(headers.Authorization).toBe(`Bearer ${mac}`);
  });

  it('signs the canonical text of the five fields, with an explicit timestamp', async () => {
    const c = client();
    const signed = await c.sign({
      appId: APP_ID,
      token: TOKEN,
      method: 'get',
      path: '/notes',
      body: '',
      timestamp: 1700000000,
    });
    const expected = await c.hmacSha256(TOKEN, `${APP_ID}.1700000000.GET./notes.${EMPTY_SHA256}`);
    expect(signed).toEqual({
      'X-App-Id': APP_ID,
      'X-App-Timestamp': '1700000000',
      Authorization: `Bearer ${expected}`,
    });
    expect(expected).toBe('347ff7715a429e22898ba973888988d163f307edcf6bfe19ca2118143c6686e7');
  });

  it('hashes UTF-8 bytes and writes lower-case hex', async () => {
    const c = client();
    expect(await c.sha256('')).toBe(EMPTY_SHA256);
    // "é" is two UTF-8 bytes; a Latin-1 digest would differ.
    expect(await c.sha256('é')).toBe(await sha256Reference('é'));
    expect(c.toHex([0, 15, 255])).toBe('000fff');
  });

  it('signs with the token given each time, importing a non-extractable signing key for every signature', async () => {
    const { createHmac } = await import('node:crypto');
    const importKey = vi.spyOn(crypto.subtle, 'importKey');
    try {
      const c = client();
      const tokens = [TOKEN, 'other-token', TOKEN, TOKEN];
      for (const token of tokens) {
        expect(await c.hmacSha256(token, 'text')).toBe(createHmac('sha256', token).update('text').digest('hex'));
      }
      await client({ auth: { appId: APP_ID, token: TOKEN } }).request('/sync', { method: 'POST', body: {} });
      expect(importKey).toHaveBeenCalledTimes(tokens.length + 1);
      for (const [format, , algorithm, extractable, usages] of importKey.mock.calls) {
        expect([format, algorithm, extractable, usages]).toEqual(['raw', { name: 'HMAC', hash: 'SHA-256' }, false, ['sign']]);
      }
    } finally {
      importKey.mockRestore();
    }
  });

  it.each([
    ['a parsed URL: path only, percent-encoded, dot segments resolved', `${BASE}/a/../notes%20x?q=1#f`, '/notes%20x'],
    ['an origin without a path', BASE, '/'],
    ['a relative URL: the text before the first "?"', '/notes?a=1?b=2', '/notes'],
    ['a relative URL without a query', '/sync', '/sync'],
  ])('signing path of %s', (_, url, expected) => {
    expect(client().signingPath(url)).toBe(expected);
  });
});

async function sha256Reference(text: string) {
  const { createHash } = await import('node:crypto');
  return createHash('sha256').update(Buffer.from(text, 'utf8')).digest('hex');
}

describe('request headers', () => {
  const credentials = { appId: APP_ID, token: TOKEN };
  it.each([
    {
      name: 'all defaults, unsigned',
      options: { language: 'eng', voice: 'narrator_one', id: 'ID1', version: '3.8.2' },
      call: { method: 'GET' },
      headers: {
        'X-Translation': 'eng',
        'X-Voice': 'narrator_one',
        'X-App-Id': 'ID1',
        'X-App-Version': '3.8.2',
      },
    },
    {
      name: 'empty values are left out, never sent empty',
      options: { language: '', voice: '', id: '', version: '' },
      call: { method: 'GET' },
      headers: {},
    },
    {
      name: 'a body adds Content-Type',
      options: { language: 'spa' },
      call: { method: 'POST', body: { a: 1 } },
      headers: { 'X-Translation': 'spa', 'Content-Type': 'application/json' },
    },
    {
      name: "the caller's headers come last and replace any spelling of a default",
      options: { language: 'eng' },
      call: {
        method: 'POST',
        body: 'raw',
        headers: { 'Cache-Control': 'no-cache', 'content-type': 'text/plain' },
      },
      headers: { 'X-Translation': 'eng', 'Cache-Control': 'no-cache', 'content-type': 'text/plain' },
    },
  ])('$name', async ({ options, call, headers }) => {
    await client(options).request('/x', call);
    expect(headersOf(sent[0]!)).toEqual(headers);
    expect(Object.keys(headersOf(sent[0]!))).toEqual(Object.keys(headers));
  });

  it('a signed request carries the credentials id, not the id option', async () => {
    await client({ id: 'OTHER', auth: credentials, language: 'eng' }).GET('/x');
    const headers = headersOf(sent[0]!);
    expect(headers['X-App-Id']).toBe(APP_ID);
    expect(Object.keys(headers)).toEqual([
      'X-Translation',
      'X-App-Id',
      'X-App-Timestamp',
      'Authorization',
    ]);
  });

  it('without credentials computes no digest and sends no signature headers', async () => {
    const c = client({ id: 'ID1' });
    const digest = vi.spyOn(c, 'sha256');
    await c.POST('/x', { body: {} });
    expect(digest).not.toHaveBeenCalled();
    expect(headersOf(sent[0]!)).not.toHaveProperty('Authorization');
    expect(headersOf(sent[0]!)).not.toHaveProperty('X-App-Timestamp');
  });
});

describe('bodies, URL and fetch options', () => {
  it.each([
    ['no body', undefined, undefined, EMPTY_SHA256],
    ['the empty object', {}, '{}', null],
    ['text, not quoted twice', '{"a":1}', '{"a":1}', null],
    ['an array as compact JSON', [1, { b: 'c' }], '[1,{"b":"c"}]', null],
  ])('%s', async (_, body, wire, digestOverride) => {
    const c = client({ auth: { appId: APP_ID, token: TOKEN } });
    const sign = vi.spyOn(c, 'sign');
    await c.POST('/x', { body });
    expect(sent[0]!.init.body).toBe(wire);
    const signedBody = sign.mock.calls[0]![0].body;
    expect(signedBody).toBe(wire ?? '');
    if (digestOverride) expect(await c.sha256(signedBody)).toBe(digestOverride);
    if (wire === undefined) expect(headersOf(sent[0]!)).not.toHaveProperty('Content-Type');
    else expect(headersOf(sent[0]!)['Content-Type']).toBe('application/json');
  });

  it('form data is sent unchanged and signed as the empty text', async () => {
    const c = client({ auth: { appId: APP_ID, token: TOKEN } });
    const sign = vi.spyOn(c, 'sign');
    const form = new URLSearchParams({ a: 'b' });
    await c.POST('/x', { body: form });
    expect(sent[0]!.init.body).toBe(form);
    expect(sign.mock.calls[0]![0].body).toBe('');
    expect(headersOf(sent[0]!)['Content-Type']).toBe('application/json');
  });

  it('joins base and path as they are, and an empty base leaves the path relative', async () => {
    await client().GET('/bible/john/3?include%5B%5D=meta');
    await new ApiClient({}).GET('/bible');
    expect(sent.map((s) => s.url)).toEqual([`${BASE}/bible/john/3?include%5B%5D=meta`, '/bible']);
  });

  it('verbs name their method unless the caller did; the signal is the client’s unless overridden', async () => {
    const own = new AbortController().signal;
    const callers = new AbortController().signal;
    const c = client({ signal: own });
    await c.DELETE('/a');
    await c.PATCH('/b', { method: 'POST', signal: callers });
    expect(sent[0]!.init).toMatchObject({ method: 'DELETE', signal: own });
    expect(sent[1]!.init).toMatchObject({ method: 'POST', signal: callers });
    expect(sent[0]!.init).not.toHaveProperty('body');
  });

  it('passes a network failure through unchanged', async () => {
    const failure = new TypeError('Failed to fetch');
    vi.stubGlobal('fetch', vi.fn(async () => Promise.reject(failure)));
    await expect(client().GET('/x')).rejects.toBe(failure);
  });
});
