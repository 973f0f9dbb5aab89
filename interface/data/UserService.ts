import { ulid } from '../framework/ulid';
import { ref } from 'valtio';
import type { ApiRequest } from './ApiRequest';
import {
  DeleteAccountRequest,
  RegisterRequest,
  type Registration,
  type RegistrationPayload,
} from './accountRequests';
import { RequestFailedError } from './errors';
import {
  systemClock,
  type Clock,
  type Credentials,
  type DeviceInfo,
  type Platform,
  type ServiceLookup,
  type Storage,
} from './ports';

export const NEW_INSTALL_WINDOW_MS = 86_400_000;

const APP_ID_KEY = 'app-id';
const REGISTRATIONS_KEY = 'registrations';
const INSTALLED_AT_KEY = 'installed-at';

type RegistrationMap = Record<string, Registration>;

export interface UserServiceDeps {
  storage: Storage;
  platform: Platform;
  device: DeviceInfo;
  /** The window's services, looked up by name when needed: "api", "stage", "notes", "markings". */
  services: ServiceLookup;
  clock?: Clock;
  /** Sends a request; `request.get()` unless a test gives another road. */
  send?: <T>(request: ApiRequest<T>) => Promise<T>;
  /** Makes a new application id. */
  newId?: () => string;
}

interface ScopeSource {
  registrationScope(): Promise<string>;
}
interface AppIdSink {
  setAppId?(id: string): unknown;
}
interface AccountDataStore {
  clearLocalAccountData(): Promise<unknown>;
}

/**
 * The installation's identity with the remote service: the application id, one registration per
 * API host, the credentials that sign requests, the install time and the account's deletion.
 * The registration's token is a secret: it is kept in storage for signing and never logged.
 */
export class UserService {
  registration: Registration | null = null;
  registering: Promise<Registration> | null = null;
  installed: Promise<number> | null = null;
  pushing: Promise<void> | null = null;

  private readonly storage: Storage;
  private readonly platformService: Platform;
  private readonly device: DeviceInfo;
  private readonly services: ServiceLookup;
  private readonly clock: Clock;
  private readonly send: <T>(request: ApiRequest<T>) => Promise<T>;
  private readonly newId: () => string;

  constructor(deps: UserServiceDeps) {
    // Views watch this service through a reactive proxy; its collaborators stay outside of it.
    this.storage = ref(deps.storage);
    this.platformService = ref(deps.platform);
    this.device = ref(deps.device);
    this.services = ref(deps.services);
    this.clock = ref(deps.clock ?? systemClock);
    this.send = deps.send ?? ((request) => request.get());
    this.newId = deps.newId ?? (() => ulid());
  }

  /** Push registration exists only inside the host on phones; the desktop takes the no-op road. */
  get supportsPush(): boolean {
    return this.platformService.isNative && (this.device.isIos || this.device.isAndroid);
  }

  credentials(): Credentials | null {
    const held = this.registration;
    if (held && nonEmptyText(held.app_id) && nonEmptyText(held.token)) {
      return { appId: held.app_id, token: held.token };
    }
    return null;
  }

  async ready(): Promise<Credentials | null> {
    const held = this.credentials();
    if (held) return held;

    const stored = (await this.registrations())[await this.scope()] ?? null;
    if (this.isComplete(stored)) {
      if (!this.registration) this.registration = stored;
      return this.credentials();
    }

    try {
      await this.ensureRegistered();
      return this.credentials();
    } catch {
      return null;
    }
  }

  installedAt(): Promise<number> {
    if (!this.installed) {
      this.installed = (async () => {
        const stored = await this.storage.get<number>(INSTALLED_AT_KEY, null);
        if (typeof stored === 'number' && stored) return stored;
        const hasAppId = await this.storage.get(APP_ID_KEY, null);
        const value = hasAppId ? 0 : this.clock.now();
        await this.storage.set(INSTALLED_AT_KEY, value);
        return value;
      })();
    }
    return this.installed;
  }

  async isNewInstall(): Promise<boolean> {
    const installed = await this.installedAt();
    return this.clock.now() - installed < NEW_INSTALL_WINDOW_MS;
  }

  /** One registration attempt at a time per window; concurrent callers share it. */
  ensureRegistered(): Promise<Registration> {
    if (this.registering) return this.registering;
    const attempt = this.register();
    this.registering = attempt;
    const settle = () => {
      if (this.registering === attempt) this.registering = null;
    };
    attempt.then(settle, settle);
    return attempt;
  }

  async register(): Promise<Registration> {
    await this.installedAt();
    await this.migrateRegistrations();
    const stored = (await this.registrations())[await this.scope()] ?? null;

    if (this.isComplete(stored)) {
      try {
        return await this.registerApp(stored);
      } catch (error) {
        // The service no longer knows this registration: start over under a new id. Server
        // failures and network failures keep the stored registration usable.
        if (error instanceof RequestFailedError && error.status < 500) return this.reregister();
        throw error;
      }
    }
    return this.registerApp(stored);
  }

  async registerApp(stored: Registration | null): Promise<Registration> {
    const appId = await this.resolveAppId(stored);
    const answer = await this.send(new RegisterRequest(await this.payload(appId)));
    const registration = registrationOf(answer);
    await this.persist(registration);
    return registration;
  }

  async reregister(): Promise<Registration> {
    const appId = this.newId();
    const answer = await this.send(new RegisterRequest(await this.payload(appId)));
    const registration = registrationOf(answer);
    await this.storage.set(APP_ID_KEY, appId);
    await this.persist(registration);
    return registration;
  }

  async payload(appId: string): Promise<RegistrationPayload> {
    const { device } = this;
    const version = await this.platformService.version();
    const systemVersion = await device.systemVersion();
    const language = await device.systemLocale();
    const screen = device.screenSize();
    const browser = device.browserName();
    const payload: RegistrationPayload = {
      app_id: appId,
      system: device.currentPlatform(),
      version,
      platform: device.runtimeMode(),
      device: device.deviceType(),
      browser,
      system_version: systemVersion,
      language,
      screen: `${Math.trunc(screen.width)}x${Math.trunc(screen.height)}`,
    };
    if (browser === undefined) delete payload.browser;
    return payload;
  }

  async resolveAppId(stored: Registration | null): Promise<string> {
    const storedAppId = await this.storage.get<string>(APP_ID_KEY, null);
    const chosen =
      (stored && nonEmptyText(stored.app_id) ? stored.app_id : null) ??
      (nonEmptyText(storedAppId) ? storedAppId : null) ??
      this.newId();
    // Written before the request goes out, so a failed first attempt retries with the same id.
    if (!nonEmptyText(storedAppId)) await this.storage.set(APP_ID_KEY, chosen);
    return chosen;
  }

  async persist(registration: Registration): Promise<void> {
    this.registration = registration;
    const map = await this.registrations();
    map[await this.scope()] = registration;
    await this.storage.set(REGISTRATIONS_KEY, map);
    // A window without a stage (or before its shell exists) still keeps the registration.
    let stage: AppIdSink | null = null;
    try {
      stage = this.services.get('stage') as AppIdSink | null;
    } catch {
      stage = null;
    }
    if (typeof registration.app_id === 'string') stage?.setAppId?.(registration.app_id);
  }

  async registrations(): Promise<RegistrationMap> {
    const stored = await this.storage.get<RegistrationMap>(REGISTRATIONS_KEY, null);
    return isPlainObject(stored) ? { ...stored } : {};
  }

  async migrateRegistrations(): Promise<void> {
    const map = await this.registrations();
    let changed = false;
    for (const key of Object.keys(map)) {
      const renamed = migratedKey(key);
      if (renamed === key) continue;
      map[renamed] = map[key]!;
      delete map[key];
      changed = true;
    }
    if (changed) await this.storage.set(REGISTRATIONS_KEY, map);
  }

  scope(): Promise<string> {
    return (this.services.get('api') as ScopeSource).registrationScope();
  }

  isComplete(registration: Registration | null | undefined): registration is Registration {
    return (
      !!registration &&
      nonEmptyText(registration.app_id) &&
      present(registration.account_id) &&
      nonEmptyText(registration.token)
    );
  }

  async invalidate(): Promise<boolean> {
    const map = await this.registrations();
    delete map[await this.scope()];
    this.registration = null;
    return this.storage.set(REGISTRATIONS_KEY, map);
  }

  clearAppId(): Promise<boolean> {
    return this.storage.remove(APP_ID_KEY);
  }

  async deleteAccount(): Promise<void> {
    if (!this.credentials()) throw new Error('No registered account was found.');
    await this.send(new DeleteAccountRequest());

    // A store this window does not have holds no account data to clear.
    const clear = async (name: string) => {
      if (this.services.has && !this.services.has(name)) return true;
      return (this.services.get(name) as AccountDataStore).clearLocalAccountData();
    };
    const [notes, markings] = await Promise.allSettled([clear('notes'), clear('markings')]);

    await this.invalidate();
    await this.clearAppId();

    if (notes.status === 'rejected') throw notes.reason;
    if (markings.status === 'rejected') throw markings.reason;
  }

  // Push registration belongs to phones; on the desktop and the web these do nothing.

  async pushRegistration(): Promise<void> {
    if (!this.supportsPush) return;
    throw new Error('Push registration is not available on this system.');
  }

  registerPush(): Promise<void> {
    if (this.pushing) return this.pushing;
    const attempt = this.pushRegistration();
    this.pushing = attempt;
    const settle = () => {
      if (this.pushing === attempt) this.pushing = null;
    };
    attempt.then(settle, settle);
    return attempt;
  }

  async syncPush(): Promise<void> {
    if (!this.supportsPush) return;
    throw new Error('Push registration is not available on this system.');
  }
}

/**
 * Older builds stored registrations under the host label "api2"; the first such label that starts
 * the key or follows a dot, and is followed by a dot, becomes "api".
 */
export function migratedKey(key: string): string {
  return key.replace(/(^|\.)api2(?=\.)/, '$1api');
}

function registrationOf(answer: { data?: unknown } | null | undefined): Registration {
  const data = answer?.data;
  // An OK answer without a registration must not be stored as one.
  if (!isPlainObject(data) || !nonEmptyText((data as Registration).app_id)) {
    throw new Error('The registration answer carries no registration.');
  }
  return data as Registration;
}

function nonEmptyText(value: unknown): value is string {
  return typeof value === 'string' && value !== '';
}

function present(value: unknown): boolean {
  return value !== undefined && value !== null && value !== '';
}

function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}
