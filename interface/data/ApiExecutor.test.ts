import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ApiClient } from './ApiClient';
import { ApiExecutor, type ApiAddressConfig, type OfflineRunner } from './ApiExecutor';
import { ApiRequest } from './ApiRequest';
import { OfflineNotSupportedError, OfflineQueryExecutionError, RequestFailedError } from './errors';
import type { Preferences } from './ports';

class OnlineOnly extends ApiRequest<unknown> {
  static override readonly requestName: string = 'OnlineOnly';
  async online(client: ApiClient) {
    return ApiRequest.readJson(await client.GET('/thing'));
  }
}

class WithSqlForm extends OnlineOnly {
  static override readonly requestName: string = 'WithSqlForm';
  offline() {}
  toSql() {
    return 'SELECT * FROM verses WHERE book_id = ? AND chapter = ?';
  }
  getBindings() {
    return [43, 3];
  }
  fromRows(rows: Record<string, unknown>[]) {
    return { from: 'offline', rows };
  }
}

const config: ApiAddressConfig = {
  url: { live: 'https://api.example.test', preview: 'https://preview.example.test:8443', local: '' },
  share: { live: 'https://share.example.test', preview: '', local: '' },
};

function prefs(apiMode = 'live', loaded: Promise<unknown> = Promise.resolve()): Preferences {
  return { ready: vi.fn(() => loaded), apiMode, voice: 'v' };
}

type Outcome = 'success' | 'failed-status' | 'network' | 'aborted';

let fetchCalls: number;
let outcome: Outcome;
let controller: AbortController;

beforeEach(() => {
  fetchCalls = 0;
  controller = new AbortController();
  vi.stubGlobal(
    'fetch',
    vi.fn(async () => {
      fetchCalls++;
      switch (outcome) {
        case 'success':
          return new Response('{"from":"online"}', { status: 200 });
        case 'failed-status':
          return new Response('{"error":"gone"}', { status: 404 });
        case 'network':
          throw new TypeError('Failed to fetch');
        case 'aborted':
          controller.abort();
          throw new DOMException('The operation was aborted.', 'AbortError');
      }
    }),
  );
});

afterEach(() => vi.unstubAllGlobals());

describe('execute: the online/offline matrix', () => {
  const rows = [{ id: 16 }];
  const OFFLINE = { from: 'offline', rows };
  const ONLINE = { from: 'online' };
  // [probe online, outcome, SQL form, runner] -> result or error type; fetches, runner calls
  type Row = [boolean, Outcome, boolean, boolean, unknown, number, number];
  const outcomes: Outcome[] = ['success', 'failed-status', 'network', 'aborted'];
  const table: Row[] = [
    // Probe says offline: no network traffic, whatever the network would have answered.
    ...outcomes.flatMap((kind): Row[] => [
      [false, kind, true, true, OFFLINE, 0, 1],
      [false, kind, true, false, OfflineQueryExecutionError, 0, 0],
      [false, kind, false, true, OfflineNotSupportedError, 0, 0],
      [false, kind, false, false, OfflineNotSupportedError, 0, 0],
    ]),
    // Probe says online.
    [true, 'success', true, true, ONLINE, 1, 0],
    [true, 'success', true, false, ONLINE, 1, 0],
    [true, 'success', false, true, ONLINE, 1, 0],
    [true, 'success', false, false, ONLINE, 1, 0],
    [true, 'failed-status', true, true, RequestFailedError, 1, 0],
    [true, 'failed-status', true, false, RequestFailedError, 1, 0],
    [true, 'failed-status', false, true, RequestFailedError, 1, 0],
    [true, 'failed-status', false, false, RequestFailedError, 1, 0],
    [true, 'network', true, true, OFFLINE, 1, 1],
    [true, 'network', true, false, TypeError, 1, 0],
    [true, 'network', false, true, TypeError, 1, 0],
    [true, 'network', false, false, TypeError, 1, 0],
    [true, 'aborted', true, true, DOMException, 1, 0],
    [true, 'aborted', true, false, DOMException, 1, 0],
    [true, 'aborted', false, true, DOMException, 1, 0],
    [true, 'aborted', false, false, DOMException, 1, 0],
  ];

  it.each(table)(
    'probe %s, %s, SQL form %s, runner %s',
    async (probeOnline, kind, sqlForm, withRunner, expected, fetches, runnerCalls) => {
      outcome = kind;
      const runner = vi.fn<OfflineRunner>(async () => rows);
      const executor = new ApiExecutor(prefs(), config, async () => probeOnline, withRunner ? runner : null);
      const request = sqlForm ? new WithSqlForm() : new OnlineOnly();
      const result = executor
        .execute(request, { language: 'eng', signal: controller.signal })
        .then((value) => ({ value }), (error) => ({ error }));
      const settled = (await result) as { value?: unknown; error?: unknown };
      if (typeof expected === 'function') {
        expect(settled.error).toBeInstanceOf(expected);
      } else {
        expect(settled.value).toEqual(expected);
      }
      expect(fetchCalls).toBe(fetches);
      expect(runner).toHaveBeenCalledTimes(runnerCalls);
      if (runnerCalls) {
        expect(runner).toHaveBeenCalledWith(
          'SELECT * FROM verses WHERE book_id = ? AND chapter = ?',
          [43, 3],
          'eng',
        );
      }
    },
  );

  it('keeps the status and body of a refused request and names the request offline', async () => {
    outcome = 'failed-status';
    const executor = new ApiExecutor(prefs(), config, async () => true, vi.fn());
    await expect(executor.execute(new WithSqlForm())).rejects.toMatchObject({ status: 404, body: { error: 'gone' } });
    const offline = new ApiExecutor(prefs(), config, async () => false);
    await expect(offline.execute(new OnlineOnly())).rejects.toThrow('Offline mode is not supported for OnlineOnly.');
  });

  it('an offline failure after a network failure is what the caller sees', async () => {
    outcome = 'network';
    const missing = new Error('No downloaded bible for eng.');
    const executor = new ApiExecutor(prefs(), config, async () => true, async () => Promise.reject(missing));
    await expect(executor.execute(new WithSqlForm(), { language: 'eng' })).rejects.toBe(missing);
  });

  it('a signal aborted before an offline-only call does not stop the offline attempt; no language gives ""', async () => {
    controller.abort();
    const runner = vi.fn<OfflineRunner>(async () => []);
    const executor = new ApiExecutor(prefs(), config, async () => false, runner);
    await expect(executor.execute(new WithSqlForm(), { signal: controller.signal })).resolves.toEqual({
      from: 'offline',
      rows: [],
    });
    expect(runner.mock.calls[0]![2]).toBe('');
  });

  it('asks the probe again on every call', async () => {
    outcome = 'success';
    const answers = [false, true];
    const probe = vi.fn(async () => answers.shift()!);
    const executor = new ApiExecutor(prefs(), config, probe, null);
    await expect(executor.execute(new OnlineOnly())).rejects.toBeInstanceOf(OfflineNotSupportedError);
    await expect(executor.execute(new OnlineOnly())).resolves.toEqual({ from: 'online' });
    expect(probe).toHaveBeenCalledTimes(2);
  });
});

describe('addresses, mode and registration scope', () => {
  it.each([
    ['api target', 'live', config, 'api', 'https://api.example.test'],
    ['share target', 'live', config, 'share', 'https://share.example.test'],
    ['share target without a share table', 'live', { url: config.url }, 'share', 'https://api.example.test'],
    ['share target with a null share table', 'live', { url: config.url, share: null }, 'share', 'https://api.example.test'],
    ['a mode without an entry', 'staging', config, 'api', undefined],
    ['an empty entry', 'local', config, 'api', ''],
  ] as const)('%s', async (_, mode, cfg, target, baseurl) => {
    const executor = new ApiExecutor(prefs(mode), cfg as ApiAddressConfig);
    const options = await executor.buildConfig({ target });
    expect(options.baseurl).toBe(baseurl);
  });

  it('fills the client options with defaults and the platform version', async () => {
    const withPlatform = new ApiExecutor(prefs(), config, undefined, null, { version: async () => '3.8.2' });
    expect(await withPlatform.buildConfig({ language: null, voice: undefined, id: 'ID', auth: null })).toEqual({
      baseurl: 'https://api.example.test',
      language: '',
      voice: '',
      id: 'ID',
      version: '3.8.2',
      auth: null,
    });
    expect((await new ApiExecutor(prefs(), config).buildConfig()).version).toBe('');
  });

  it('waits for the preferences unless the configuration fixes the mode', async () => {
    let load!: () => void;
    const loaded = new Promise<void>((resolve) => (load = resolve));
    const preferences = { ready: vi.fn(() => loaded), apiMode: 'live', voice: '' };
    const executor = new ApiExecutor(preferences, config);
    const mode = executor.mode();
    preferences.apiMode = 'preview'; // the loaded value, read once ready settles
    load();
    expect(await mode).toBe('preview');

    const fixed = new ApiExecutor(preferences, { ...config, mode: 'local' });
    preferences.ready.mockClear();
    expect(await fixed.mode()).toBe('local');
    expect(preferences.ready).not.toHaveBeenCalled();
  });

  it.each([
    ['live', 'api.example.test'],
    ['preview', 'preview.example.test:8443'],
    ['local', 'local'],
    ['unknown', 'unknown'],
  ])('registration scope in mode %s is %s', async (mode, scope) => {
    const cfg = { ...config, url: { ...config.url, relative: '/api' } };
    expect(await new ApiExecutor(prefs(mode), cfg).registrationScope()).toBe(scope);
  });

  it('a default port is not part of the scope; a relative address gives the mode', async () => {
    const cfg = { url: { live: 'https://api.example.test:443', preview: '/relative' } };
    expect(await new ApiExecutor(prefs('live'), cfg).registrationScope()).toBe('api.example.test');
    expect(await new ApiExecutor(prefs('preview'), cfg).registrationScope()).toBe('preview');
  });

  it('the default probe follows navigator.onLine and answers true without a navigator', async () => {
    vi.stubGlobal('navigator', { onLine: false });
    expect(await ApiExecutor.defaultConnectivityProbe()).toBe(false);
    vi.stubGlobal('navigator', { onLine: undefined });
    expect(await ApiExecutor.defaultConnectivityProbe()).toBe(true);
    vi.stubGlobal('navigator', undefined);
    expect(await ApiExecutor.defaultConnectivityProbe()).toBe(true);
  });
});
