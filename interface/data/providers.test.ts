import { afterEach, describe, expect, it, vi } from 'vitest';
import { Application, ServiceProvider } from '../framework/application';
import { setContainer, type Container } from '../framework/container';
import { StorageRepository } from '../framework/storage';
import { PlatformServiceProvider } from '../framework/platform';
import { ApiExecutor } from './ApiExecutor';
import { ApiRequest } from './ApiRequest';
import type { ApiClient } from './ApiClient';
import { probeConnectivity } from './connectivity';
import {
  askedEarly,
  ApiServiceProvider,
  OfflineStore,
  UserServiceProvider,
  connectivityDeps,
  createApiExecutor,
  effectiveApiMode,
  preferencesForApi,
  probeUrlFor,
  storagePort,
} from './providers';
import type { OfflineBibleStore } from './offline';
import { UserService } from './UserService';
import { MemoryDriver } from '../framework/memory-storage';

afterEach(() => {
  setContainer(null);
  vi.unstubAllGlobals();
});

const ADDRESSES = {
  url: { live: 'https://api.example.test', preview: 'https://api.preview.example.test', local: 'http://127.0.0.1:4791' },
  share: { live: 'https://share.example.test', preview: '', local: 'http://127.0.0.1:4791' },
};
const PROBES = { live: 'https://echo.example.test', preview: 'https://echo.example.test', local: 'http://127.0.0.1:4791/ip' };

class MemoryStorageProvider extends ServiceProvider {
  constructor(readonly driver: MemoryDriver) {
    super();
  }
  override register(container: Container): void {
    container.singleton(StorageRepository, () => new StorageRepository(this.driver).preserveKeys(['app-id', 'registrations']));
    container.alias('storage', StorageRepository);
  }
}

describe('API mode', () => {
  it.each([
    // preference, local build, mode
    [undefined, false, 'live'],
    ['live', false, 'live'],
    ['preview', false, 'preview'],
    ['local', false, 'live'],
    ['bogus', false, 'live'],
    [undefined, true, 'local'],
    ['live', true, 'local'],
    ['local', true, 'local'],
    ['preview', true, 'preview'],
  ])('preference %s in a local build %s goes to %s', (preference, local, mode) => {
    expect(effectiveApiMode(preference, local)).toBe(mode);
  });

  it('waits for the preferences when they are bound, and reads them at each use', async () => {
    let release!: () => void;
    const loaded = new Promise<void>((resolve) => (release = resolve));
    const prefs = { apiMode: 'live', voice: 'narrator_one', ready: vi.fn(() => loaded) };
    const adapter = preferencesForApi({ get: () => prefs }, false);

    let settled = false;
    const ready = adapter.ready().then(() => (settled = true));
    await Promise.resolve();
    expect(settled).toBe(false);
    prefs.apiMode = 'preview';
    release();
    await ready;
    expect(adapter.apiMode).toBe('preview');
    expect(adapter.voice).toBe('narrator_one');
  });

  it('a window without preferences counts as loaded with the default mode', async () => {
    const missing = {
      get: () => {
        throw new Error('Container binding [preferences] is not registered.');
      },
    };
    for (const [local, mode] of [[false, 'live'], [true, 'local']] as const) {
      const adapter = preferencesForApi(missing, local);
      await expect(adapter.ready()).resolves.toBeUndefined();
      expect(adapter.apiMode).toBe(mode);
      expect(adapter.voice).toBe('');
    }
  });
});

describe('executor wiring', () => {
  function container(config: Record<string, unknown>, nativeDesktop: boolean) {
    const { container } = Application.configure({ config })
      .withProviders([new MemoryStorageProvider(new MemoryDriver()), new PlatformServiceProvider(), new ApiServiceProvider(nativeDesktop)])
      .run();
    return container;
  }

  it('gives the offline runner of the window store inside the desktop host only', () => {
    const native = container({ api: ADDRESSES }, true);
    const executor = native.make<ApiExecutor>('api');
    expect(native.make(ApiExecutor)).toBe(executor);
    expect(executor.offlineRunner).toBe(native.make<OfflineBibleStore>(OfflineStore).runOfflineQuery);
    expect(native.make(OfflineStore)).toBe(native.make(OfflineStore));

    expect(createApiExecutor(container({ api: ADDRESSES }, false), { nativeDesktop: false }).offlineRunner).toBeNull();
  });

  it('uses the local addresses and scope only in a local build', async () => {
    const ordinary = container({ api: ADDRESSES, build: { local: false } }, false).make<ApiExecutor>('api');
    expect(await ordinary.mode()).toBe('live');
    expect(await ordinary.registrationScope()).toBe('api.example.test');

    const local = container({ api: ADDRESSES, build: { local: true } }, false).make<ApiExecutor>('api');
    expect(await local.registrationScope()).toBe('127.0.0.1:4791');
    expect((await local.buildConfig({ target: 'share' })).baseurl).toBe('http://127.0.0.1:4791');
  });

  it('without an "api" configuration every address is empty and the scope is the mode', async () => {
    const executor = container({}, false).make<ApiExecutor>('api');
    expect(executor.config).toEqual({
      url: { live: '', preview: '', local: '' },
      share: { live: '', preview: '', local: '' },
    });
    expect(await executor.registrationScope()).toBe('live');
    expect((await executor.buildConfig({})).version).toBe('3.8.2');
  });
});

describe('connectivity probe address', () => {
  it.each([
    ['live', 'https://echo.example.test/?format=json'],
    ['local', 'http://127.0.0.1:4791/ip?format=json'],
  ])('in the %s mode asks %s', (mode, url) => {
    expect(probeUrlFor(PROBES, mode)).toBe(url);
  });

  it('a mode without an address fails the probe instead of asking elsewhere', () => {
    expect(() => probeUrlFor({ live: '' }, 'live')).toThrow('No connectivity probe address for live.');
    expect(() => probeUrlFor(null, 'local')).toThrow();
  });

  it('follows the current API mode at each probe', async () => {
    let mode = 'local';
    const services: Record<string, unknown> = {
      config: { get: (key: string) => (key === 'connectivity.probe' ? PROBES : null) },
      api: { mode: async () => mode },
    };
    const httpFetch = vi.fn(async () => ({ status: 200, statusText: 'OK', headers: {}, body: '{"ip":"203.0.113.9"}' }));
    const deps = connectivityDeps({ get: (name) => services[name] }, { httpFetch });

    expect(await probeConnectivity(deps)).toEqual({ ip: '203.0.113.9' });
    mode = 'live';
    await probeConnectivity(deps);
    expect(httpFetch.mock.calls.map((call) => (call as unknown as [{ url: string }])[0].url)).toEqual([
      'http://127.0.0.1:4791/ip?format=json',
      'https://echo.example.test/?format=json',
    ]);
  });
});

describe('storage port', () => {
  it('maps the layer names onto the repository, false-like values reading as absent', async () => {
    const driver = new MemoryDriver();
    const storage = storagePort(new StorageRepository(driver));
    expect(await storage.set('installed-at', 0)).toBe(true);
    expect(await storage.get('installed-at', 'none')).toBe('none');
    await storage.set('app-id', 'ULID');
    expect(await storage.get('app-id')).toBe('ULID');
    expect(await storage.remove('app-id')).toBe(true);
    expect(driver.data.has('app-id')).toBe(false);
  });
});

class BooksProbe extends ApiRequest<unknown> {
  static override readonly requestName = 'BooksProbe';
  async online(client: ApiClient) {
    return ApiRequest.readJson(await client.GET('/bible'));
  }
}

describe('user service wiring', () => {
  function boot(fetch: typeof globalThis.fetch, stored: Record<string, unknown> = {}) {
    vi.stubGlobal('fetch', fetch);
    const driver = new MemoryDriver();
    for (const [key, value] of Object.entries(stored)) driver.data.set(key, JSON.stringify(value));
    const logged: unknown[][] = [];
    const log = {
      register: (c: Container) =>
        c.instance('log', {
          error: (...args: unknown[]) => logged.push(['error', ...args]),
          warn: (...args: unknown[]) => logged.push(['warn', ...args]),
        }),
    };
    const running = Application.configure({ config: { api: ADDRESSES, build: { local: true } } })
      .withProviders([
        Object.assign(new ServiceProvider(), log),
        new MemoryStorageProvider(driver),
        new PlatformServiceProvider(),
        new ApiServiceProvider(false),
        new UserServiceProvider(),
      ])
      .run();
    return { ...running, driver, logged };
  }

  it('registers at boot unsigned, then signs the window requests with the stored registration', async () => {
    const sent: { url: string; headers: Record<string, string> }[] = [];
    const fetch = vi.fn(async (url: string, init: RequestInit = {}) => {
      sent.push({ url, headers: init.headers as Record<string, string> });
      const body = url.endsWith('/register')
        ? { data: { app_id: JSON.parse(String(init.body)).app_id, account_id: 1, token: 'secret-token' } }
        : { data: [] };
      return new Response(JSON.stringify(body), { status: 200 });
    });
    const { container, driver, logged, stop } = boot(fetch as never);

    const user = container.make<UserService>('user');
    expect(container.make(UserService)).toBe(user);
    await user.ensureRegistered();
    await new BooksProbe().get();

    expect(sent.map((each) => each.url)).toEqual(['http://127.0.0.1:4791/register', 'http://127.0.0.1:4791/bible']);
    expect(sent[0]!.headers.Authorization).toBeUndefined();
    expect(sent[1]!.headers.Authorization).toMatch(/^Bearer [0-9a-f]{64}$/);
    expect(sent[1]!.headers['X-App-Id']).toBe(JSON.parse(driver.data.get('app-id')!));
    expect(Object.keys(JSON.parse(driver.data.get('registrations')!))).toEqual(['127.0.0.1:4791']);
    expect(logged).toEqual([]);
    stop();
  });

  it('logs a refused boot registration without body or token, and keeps the stored one', async () => {
    const stored = { app_id: '01ARZ3NDEKTSV4RRFFQ69G5FAV', account_id: 1, token: 'secret-token' };
    const fetch = vi.fn(async () => new Response(JSON.stringify({ message: 'down', echo: stored }), { status: 503 }));
    const { container, logged, stop } = boot(fetch as never, {
      'app-id': stored.app_id,
      registrations: { '127.0.0.1:4791': stored },
    });
    const user = container.make<UserService>('user');
    await user.ensureRegistered().catch(() => {});
    await new Promise((resolve) => setTimeout(resolve, 0));

    expect(fetch).toHaveBeenCalledTimes(1);
    expect(logged[0]).toEqual([
      'error',
      'Failed to register.',
      { name: 'RequestFailedError', message: 'Request failed with status 503.', status: 503 },
    ]);
    expect(JSON.stringify(logged)).not.toContain('secret-token');
    expect(await user.ready()).toEqual({ appId: stored.app_id, token: 'secret-token' });
    stop();
  });
});

describe('a value asked early', () => {
  it('asks at once, hands that answer to the first caller and asks afresh for later ones', async () => {
    let n = 0;
    const ask = vi.fn(async () => `answer ${++n}`);
    const get = askedEarly(ask);
    expect(ask).toHaveBeenCalledTimes(1);
    expect(await get()).toBe('answer 1');
    expect(await get()).toBe('answer 2');
    expect(ask).toHaveBeenCalledTimes(2);
  });

  it('asks once more when the early ask is refused, and hands a second refusal to the caller', async () => {
    const once = vi.fn().mockRejectedValueOnce('busy').mockResolvedValue('en');
    expect(await askedEarly(once)()).toBe('en');
    const never = vi.fn().mockRejectedValue('no locale');
    const get = askedEarly(never);
    await new Promise((r) => setTimeout(r, 0));
    await expect(get()).rejects.toBe('no locale');
    expect(never).toHaveBeenCalledTimes(2);
  });
});
