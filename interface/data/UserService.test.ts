import { describe, expect, it, vi } from 'vitest';
import type { ApiRequest } from './ApiRequest';
import { DeleteAccountRequest, RegisterRequest, type RegistrationPayload } from './accountRequests';
import { OfflineNotSupportedError, RequestFailedError } from './errors';
import type { DeviceInfo, Platform, Storage } from './ports';
import { bootUserService } from './userBoot';
import { migratedKey } from './registration';
import { NEW_INSTALL_WINDOW_MS, UserService } from './UserService';

const SCOPE = 'api.example.test';
const T0 = 1_700_000_000_000;

/** Web storage as the storage repository presents it: JSON copies, false-like values read as absent. */
function memoryStorage(initial: Record<string, unknown> = {}) {
  const data = new Map<string, string>(Object.entries(initial).map(([k, v]) => [k, JSON.stringify(v)]));
  const storage: Storage & { data: Map<string, string>; value(key: string): unknown } = {
    data,
    value: (key) => (data.has(key) ? JSON.parse(data.get(key)!) : undefined),
    get: vi.fn(async (key: string, fallback: unknown = null) => {
      const text = data.get(key);
      if (text === undefined) return fallback;
      const value = JSON.parse(text);
      return value === null || value === false || value === 0 || value === '' ? fallback : value;
    }) as Storage['get'],
    set: vi.fn(async (key: string, value: unknown) => {
      data.set(key, JSON.stringify(value));
      return true;
    }),
    remove: vi.fn(async (key: string) => data.delete(key) || true),
  };
  return storage;
}

const platform: Platform = { version: async () => '3.8.2', isNative: true, isWeb: false };
const device: DeviceInfo = {
  currentPlatform: () => 'windows',
  runtimeMode: () => 'native',
  deviceType: () => 'desktop',
  browserName: () => undefined,
  systemVersion: async () => '10.0.19045',
  systemLocale: async () => 'en-US',
  screenSize: () => ({ width: 1920, height: 1080 }),
  isIos: false,
  isAndroid: false,
};

type Reply = (request: ApiRequest<unknown>) => unknown;

function setup(
  options: { stored?: Record<string, unknown>; replies?: Reply[]; now?: number; noStage?: boolean } = {},
) {
  const storage = memoryStorage(options.stored);
  const replies = [...(options.replies ?? [])];
  const sent: { request: ApiRequest<unknown>; appIdStoredAtSend: unknown; payload?: RegistrationPayload }[] = [];
  const clock = { now: vi.fn(() => options.now ?? T0) };
  let ids = 0;
  const stage = { appId: null as string | null, setAppId: vi.fn((id: string) => (stage.appId = id)) };
  const notes = { clearLocalAccountData: vi.fn(async () => true) };
  const markings = { clearLocalAccountData: vi.fn(async () => true) };
  const services: Record<string, unknown> = {
    api: { registrationScope: async () => SCOPE },
    stage,
    notes,
    markings,
  };
  const send = vi.fn(async (request: ApiRequest<unknown>) => {
    sent.push({
      request,
      appIdStoredAtSend: storage.value('app-id'),
      payload: (request as unknown as { payload?: RegistrationPayload }).payload,
    });
    const reply = replies.shift();
    if (!reply) throw new Error('unexpected request');
    return reply(request);
  });
  const user = new UserService({
    storage,
    platform,
    device,
    clock,
    services: {
      get: (name) => {
        if (name === 'stage' && options.noStage) throw new Error('Container binding [stage] is not registered.');
        return services[name];
      },
      has: (name) => Object.hasOwn(services, name),
    },
    send: send as never,
    newId: () => `ULID${++ids}`,
  });
  return { user, storage, sent, send, stage, notes, markings, clock, services };
}

const registration = (appId: string, token = `token-of-${appId}`) => ({
  app_id: appId,
  account_id: 7,
  token,
});
const ok = (appId: string) => () => ({ data: registration(appId) });
const refuse = (status: number, body: unknown = null) => () => {
  throw new RequestFailedError(status, body);
};

describe('registration', () => {
  it('first start: install time, then a new id stored before the unsigned POST, then persisted', async () => {
    const { user, storage, sent, stage } = setup({ replies: [ok('ULID1')] });
    const credentials = await user.ready();

    expect(credentials).toEqual({ appId: 'ULID1', token: 'token-of-ULID1' });
    expect(storage.value('installed-at')).toBe(T0);
    expect(sent).toHaveLength(1);
    expect(sent[0]!.request).toBeInstanceOf(RegisterRequest);
    expect(sent[0]!.request.awaitsCredentials).toBe(false);
    expect(sent[0]!.appIdStoredAtSend).toBe('ULID1');
    expect(sent[0]!.payload).toEqual({
      app_id: 'ULID1',
      system: 'windows',
      version: '3.8.2',
      platform: 'native',
      device: 'desktop',
      system_version: '10.0.19045',
      language: 'en-US',
      screen: '1920x1080',
    });
    expect(Object.keys(sent[0]!.payload!)).not.toContain('browser');
    expect(storage.value('registrations')).toEqual({ [SCOPE]: registration('ULID1') });
    expect(stage.setAppId).toHaveBeenCalledWith('ULID1');
  });

  it('a window without a stage still keeps and answers its registration', async () => {
    const { user, storage, stage } = setup({ replies: [ok('ULID1')], noStage: true });
    await expect(user.ensureRegistered()).resolves.toEqual(registration('ULID1'));
    expect(await user.ready()).toEqual({ appId: 'ULID1', token: 'token-of-ULID1' });
    expect(storage.value('registrations')).toEqual({ [SCOPE]: registration('ULID1') });
    expect(stage.setAppId).not.toHaveBeenCalled();
  });

  it('concurrent callers share one POST and get the same answer, credentials or null', async () => {
    let release!: () => void;
    const gate = new Promise<void>((resolve) => (release = resolve));
    const a = setup({ replies: [async () => (await gate, ok('ULID1')())] });
    const both = Promise.all([a.user.ready(), a.user.ready(), a.user.ensureRegistered()]);
    release();
    const [one, two] = await both;
    expect(a.send).toHaveBeenCalledTimes(1);
    expect(one).toEqual(two);
    expect(one).not.toBeNull();

    const b = setup({ replies: [refuse(503)] });
    expect(await Promise.all([b.user.ready(), b.user.ready()])).toEqual([null, null]);
    expect(b.send).toHaveBeenCalledTimes(1);
    // Settled attempts are not reused: the next caller tries again.
    await expect(b.user.ensureRegistered()).rejects.toThrow('unexpected request');
    expect(b.send).toHaveBeenCalledTimes(2);
  });

  it('a failed first registration keeps the app id; the next attempt sends the same id', async () => {
    const { user, sent, storage } = setup({ replies: [refuse(500), ok('ULID1')] });
    await expect(user.ensureRegistered()).rejects.toBeInstanceOf(RequestFailedError);
    await user.ensureRegistered();
    expect(sent.map((s) => s.payload!.app_id)).toEqual(['ULID1', 'ULID1']);
    expect(storage.value('app-id')).toBe('ULID1');
  });

  const storedComplete = {
    'app-id': 'OLD',
    'installed-at': 5,
    registrations: { [SCOPE]: registration('OLD'), 'other.example.test': registration('X') },
  };

  it.each([401, 404, 422])('a complete registration refused with %i registers afresh under a new id', async (status) => {
    const { user, storage, sent } = setup({ stored: storedComplete, replies: [refuse(status), ok('ULID1')] });
    await user.ensureRegistered();
    expect(sent.map((s) => s.payload!.app_id)).toEqual(['OLD', 'ULID1']);
    expect(storage.value('app-id')).toBe('ULID1');
    expect(storage.value('registrations')).toEqual({
      [SCOPE]: registration('ULID1'),
      'other.example.test': registration('X'),
    });
  });

  it.each<[string, Reply]>([
    ['500', refuse(500)],
    ['503', refuse(503)],
    ['a network failure', () => { throw new TypeError('Failed to fetch'); }],
    ['the web view offline', () => { throw new OfflineNotSupportedError('RegisterRequest'); }],
  ])('a complete registration failing with %s is kept and still answers ready()', async (_, reply) => {
    const { user, storage, send } = setup({ stored: storedComplete, replies: [reply] });
    await expect(user.ensureRegistered()).rejects.toBeDefined();
    expect(send).toHaveBeenCalledTimes(1);
    expect(storage.value('registrations')).toEqual(storedComplete.registrations);
    expect(await user.ready()).toEqual({ appId: 'OLD', token: 'token-of-OLD' });
  });

  it('a failing re-registration leaves the id and registrations as they were', async () => {
    const { user, storage } = setup({ stored: storedComplete, replies: [refuse(401), refuse(422)] });
    await expect(user.ensureRegistered()).rejects.toMatchObject({ status: 422 });
    expect(storage.value('app-id')).toBe('OLD');
    expect(storage.value('registrations')).toEqual(storedComplete.registrations);
  });

  it('an incomplete registration refused with 404 fails without a new id', async () => {
    const { app_id, account_id } = registration('OLD');
    const { user, send, storage } = setup({
      stored: { registrations: { [SCOPE]: { app_id, account_id } } },
      replies: [refuse(404)],
    });
    await expect(user.ensureRegistered()).rejects.toMatchObject({ status: 404 });
    expect(send).toHaveBeenCalledTimes(1);
    // The registration's id is the one sent, and it becomes the stored app id.
    expect(storage.value('app-id')).toBe('OLD');
  });

  it('ready() adopts a complete stored registration at once and then answers without storage', async () => {
    const { user, storage, send } = setup({ stored: storedComplete });
    expect(await user.ready()).toEqual({ appId: 'OLD', token: 'token-of-OLD' });
    vi.mocked(storage.get).mockClear();
    await user.ready();
    expect(storage.get).not.toHaveBeenCalled();
    expect(send).not.toHaveBeenCalled();
  });

  it('an OK answer without a registration is not stored', async () => {
    const { user, storage } = setup({ replies: [() => ({ data: null })] });
    await expect(user.ensureRegistered()).rejects.toThrow('The registration answer carries no registration.');
    expect(storage.value('registrations')).toBeUndefined();
    expect(user.credentials()).toBeNull();
  });
});

describe('registration key migration', () => {
  it.each([
    ['api2.example.test', 'api.example.test'],
    ['eu.api2.example.test', 'eu.api.example.test'],
    ['xapi2.example.test', 'xapi2.example.test'],
    ['api2x.example.test', 'api2x.example.test'],
    ['example.api2', 'example.api2'],
    ['api2.api2.example.test', 'api.api2.example.test'],
    ['local', 'local'],
  ])('%s -> %s', (key, expected) => {
    expect(migratedKey(key)).toBe(expected);
  });

  it('moves entries, the old key winning, and writes only when something changed', async () => {
    const stored = {
      registrations: { [SCOPE]: registration('NEW'), 'api2.example.test': registration('OLD') },
    };
    const { user, storage } = setup({ stored });
    await user.migrateRegistrations();
    expect(storage.value('registrations')).toEqual({ [SCOPE]: registration('OLD') });

    vi.mocked(storage.set).mockClear();
    await user.migrateRegistrations();
    expect(storage.set).not.toHaveBeenCalled();
  });

  it('a map holding only the old key registers with that entry after migrating it', async () => {
    const { user, sent, storage } = setup({
      stored: { registrations: { 'api2.example.test': registration('OLD') } },
      replies: [ok('OLD')],
    });
    expect(await user.ready()).toEqual({ appId: 'OLD', token: 'token-of-OLD' });
    expect(sent[0]!.payload!.app_id).toBe('OLD');
    expect(Object.keys(storage.value('registrations') as object)).toEqual([SCOPE]);
  });
});

describe('install time', () => {
  it.each([
    [NEW_INSTALL_WINDOW_MS - 1, true],
    [NEW_INSTALL_WINDOW_MS, false],
  ])('%i ms after the install the installation is new: %s', async (elapsed, isNew) => {
    const { user, clock } = setup({ stored: { 'installed-at': T0 } });
    clock.now.mockReturnValue(T0 + elapsed);
    expect(await user.isNewInstall()).toBe(isNew);
  });

  it('an existing app id gives 0, which reads as absent and is worked out again next time', async () => {
    const first = setup({ stored: { 'app-id': 'OLD' } });
    expect(await first.user.installedAt()).toBe(0);
    expect(await first.user.isNewInstall()).toBe(false);
    expect(first.storage.value('installed-at')).toBe(0);

    // After the account is deleted (no app id), the next start is a new installation.
    const next = setup({ stored: { 'installed-at': 0 } });
    expect(await next.user.installedAt()).toBe(T0);
    expect(await next.user.isNewInstall()).toBe(true);
  });

  it('is computed once per window', async () => {
    const { user, storage } = setup();
    await Promise.all([user.installedAt(), user.installedAt()]);
    expect(vi.mocked(storage.set).mock.calls.filter(([k]) => k === 'installed-at')).toHaveLength(1);
  });
});

describe('deleteAccount', () => {
  const held = { 'app-id': 'OLD', 'installed-at': 5, registrations: { [SCOPE]: registration('OLD'), other: registration('X') } };

  it('without credentials fails and sends nothing', async () => {
    const { user, send } = setup();
    await expect(user.deleteAccount()).rejects.toThrow('No registered account was found.');
    expect(send).not.toHaveBeenCalled();
  });

  it('a refused deletion changes nothing local', async () => {
    const { user, storage, notes } = setup({ stored: held, replies: [refuse(500)] });
    await user.ready();
    await expect(user.deleteAccount()).rejects.toMatchObject({ status: 500 });
    expect(notes.clearLocalAccountData).not.toHaveBeenCalled();
    expect(storage.value('app-id')).toBe('OLD');
    expect(user.credentials()).not.toBeNull();
  });

  it.each([
    ['both clears succeed', null, null, null],
    ['the markings clear fails', null, 'markings broke', 'markings broke'],
    ['both fail: the notes error wins', 'notes broke', 'markings broke', 'notes broke'],
  ])('%s', async (_, notesError, markingsError, raised) => {
    const { user, storage, sent, notes, markings } = setup({ stored: held, replies: [() => undefined] });
    if (notesError) notes.clearLocalAccountData.mockRejectedValue(new Error(notesError));
    if (markingsError) markings.clearLocalAccountData.mockRejectedValue(new Error(markingsError));
    await user.ready();

    const outcome = user.deleteAccount();
    if (raised) await expect(outcome).rejects.toThrow(raised);
    else await expect(outcome).resolves.toBeUndefined();

    expect(sent[0]!.request).toBeInstanceOf(DeleteAccountRequest);
    expect(notes.clearLocalAccountData).toHaveBeenCalled();
    expect(markings.clearLocalAccountData).toHaveBeenCalled();
    expect(storage.value('app-id')).toBeUndefined();
    expect(storage.value('registrations')).toEqual({ other: registration('X') });
    expect(storage.value('installed-at')).toBe(5);
    expect(user.credentials()).toBeNull();
  });

  it('a window without a notes store clears the markings and succeeds', async () => {
    const { user, storage, markings, services } = setup({ stored: held, replies: [() => undefined] });
    delete services.notes;
    await user.ready();
    await expect(user.deleteAccount()).resolves.toBeUndefined();
    expect(markings.clearLocalAccountData).toHaveBeenCalled();
    expect(storage.value('app-id')).toBeUndefined();
  });
});

describe('boot', () => {
  it('logs "Failed to register." without the token, even when the failure carries it', async () => {
    const secret = 'token-of-OLD';
    const { user } = setup({
      stored: { 'app-id': 'OLD', registrations: { [SCOPE]: registration('OLD') } },
      replies: [refuse(503, { echoed: secret })],
    });
    await user.ready(); // the held registration, whose token must stay out of the log
    const logger = { error: vi.fn(), warn: vi.fn() };
    bootUserService(user, { logger });
    await vi.waitFor(() => expect(logger.warn).toHaveBeenCalled());
    expect(logger.error).toHaveBeenCalledWith('Failed to register.', {
      name: 'RequestFailedError',
      message: 'Request failed with status 503.',
      status: 503,
    });
    expect(logger.warn).toHaveBeenCalledWith('Push sync failed.', expect.anything());
    expect(JSON.stringify([logger.error.mock.calls, logger.warn.mock.calls])).not.toContain(secret);
  });

  it('on the desktop leaving the Bible screen asks about the install and sends nothing for push', async () => {
    const { user, send } = setup({ stored: { 'installed-at': 1 }, replies: [ok('ULID1')] });
    let screen: string | null = 'screen-bible';
    let notify = () => {};
    const unsubscribe = vi.fn();
    const stage = {
      getCurrentScreenName: () => screen,
      subscribe: (cb: () => void) => ((notify = cb), unsubscribe),
    };
    const isNew = vi.spyOn(user, 'isNewInstall');
    const logger = { error: vi.fn(), warn: vi.fn() };
    bootUserService(user, { logger, stage });
    screen = 'screen-notes';
    notify();
    await vi.waitFor(() => expect(unsubscribe).toHaveBeenCalled());
    expect(isNew).toHaveBeenCalledTimes(1);
    expect(send).toHaveBeenCalledTimes(1); // the boot registration only
    expect(logger.warn).not.toHaveBeenCalled();
  });
});

describe('as a reactive service', () => {
  it('works through a reactive proxy and announces the registration it holds', async () => {
    const { proxy, subscribe } = await import('valtio');
    const { user, storage } = setup({ replies: [ok('ULID1')] });
    const watched = proxy(user);
    const changes = vi.fn();
    subscribe(watched, changes);
    expect(await watched.ready()).toEqual({ appId: 'ULID1', token: 'token-of-ULID1' });
    await new Promise((r) => setTimeout(r, 0));
    expect(changes).toHaveBeenCalled();
    expect(watched.credentials()).toEqual({ appId: 'ULID1', token: 'token-of-ULID1' });
    expect(storage.value('registrations')).toEqual({ [SCOPE]: registration('ULID1') });
  });
});
