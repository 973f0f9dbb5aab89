import { ulid } from '../framework/ulid';
import { ref } from 'valtio';
import type { ApiRequest } from './ApiRequest';
import type { Registration, RegistrationPayload } from './accountRequests';
import { loadOnce } from '../framework/onDemand';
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

export const APP_ID_KEY = 'app-id';
export const REGISTRATIONS_KEY = 'registrations';
const INSTALLED_AT_KEY = 'installed-at';

export type RegistrationMap = Record<string, Registration>;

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
export interface AppIdSink {
  setAppId?(id: string): unknown;
}
export interface AccountDataStore {
  clearLocalAccountData(): Promise<unknown>;
}

/**
 * The installation's identity with the remote service: the application id, one registration per
 * API host, the credentials that sign requests, the install time and the account's deletion.
 * The registration's token is a secret: it is kept in storage for signing and never logged.
 */
export class UserService {
  static readonly key = 'UserService';
  registration: Registration | null = null;
  registering: Promise<Registration> | null = null;
  installed: Promise<number> | null = null;
  pushing: Promise<void> | null = null;

  protected readonly storage: Storage;
  protected readonly platformService: Platform;
  protected readonly device: DeviceInfo;
  protected readonly services: ServiceLookup;
  protected readonly clock: Clock;
  protected readonly send: <T>(request: ApiRequest<T>) => Promise<T>;
  protected readonly newId: () => string;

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

  // ---- registering and deleting the account, whose code loads at the first of them ----------

  private registering_<T>(name: string, args: unknown[]): Promise<T> {
    return loadRegistering().then(() => (this as unknown as Record<string, (...a: unknown[]) => Promise<T>>)[name](...args));
  }

  register(): Promise<Registration> {
    return this.registering_('register', []);
  }

  registerApp(stored: Registration | null): Promise<Registration> {
    return this.registering_('registerApp', [stored]);
  }

  reregister(): Promise<Registration> {
    return this.registering_('reregister', []);
  }

  payload(appId: string): Promise<RegistrationPayload> {
    return this.registering_('payload', [appId]);
  }

  resolveAppId(stored: Registration | null): Promise<string> {
    return this.registering_('resolveAppId', [stored]);
  }

  persist(registration: Registration): Promise<void> {
    return this.registering_('persist', [registration]);
  }

  migrateRegistrations(): Promise<void> {
    return this.registering_('migrateRegistrations', []);
  }

  deleteAccount(): Promise<void> {
    return this.registering_('deleteAccount', []);
  }

  async registrations(): Promise<RegistrationMap> {
    const stored = await this.storage.get<RegistrationMap>(REGISTRATIONS_KEY, null);
    return isPlainObject(stored) ? { ...stored } : {};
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

/** Makes the registering methods the service's own: later calls go straight to them. */
const loadRegistering = loadOnce(async () => {
  const { Registering } = await import('./registration');
  for (const name of Object.getOwnPropertyNames(Registering.prototype)) {
    if (name !== 'constructor') Object.defineProperty(UserService.prototype, name, Object.getOwnPropertyDescriptor(Registering.prototype, name)!);
  }
});

export function nonEmptyText(value: unknown): value is string {
  return typeof value === 'string' && value !== '';
}

export function present(value: unknown): boolean {
  return value !== undefined && value !== null && value !== '';
}

export function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}
