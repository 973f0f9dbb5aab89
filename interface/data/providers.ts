/**
 * Wires the data layer into a window's application: the request executor "api" with its offline
 * store, the device registration service "user", and the defaults of requests and connectivity
 * checks. Everything else in this folder stays free of the framework; the adapters between the
 * framework's services and the layer's ports live here.
 */
import { subscribe } from 'valtio/vanilla';
import { ServiceProvider } from '../framework/application';
import { isObservable, token, type Container } from '../framework/container';
import { app } from '../framework/facade';
import { invoke, isHost } from '../framework/bridge';
import type { ConfigRepository } from '../framework/config';
import { StorageRepository } from '../framework/storage';
import { isNative, isWeb, runtimeMode } from '../framework/runtime';
import {
  Platform as PlatformToken,
  browserName,
  currentPlatform,
  deviceType,
  isAndroid,
  isIos,
  isNativeDesktop,
  systemLocale,
  type PlatformService,
} from '../framework/platform';
import { ApiExecutor, type ApiAddressConfig } from './ApiExecutor';
import { setRequestServices } from './ApiRequest';
import { setConnectivityDefaults, type ConnectivityDeps } from './connectivityDefaults';
import { createHostOps, type HostOps } from './host';
import { createOfflineBibleStore, type OfflineBibleStore } from './offline';
import type { DeviceInfo, HostBridge, Logger, Platform, Preferences, ServiceLookup, Storage } from './ports';
import { UserService } from './UserService';
import { bootUserService, type StageWatch } from './userBoot';

/** The container key of the window's offline Bible store (its open databases by language). */
export const OfflineStore = token('OfflineStore');

/** The host as the data layer sees it. */
export const hostBridge: HostBridge = {
  invoke: (command, args) => invoke(command, args ?? {}),
  get isHost() {
    return isHost();
  },
};

/**
 * The API mode a request goes to, given the preference. "preview" is honoured everywhere. A local
 * build (made to run against the stand-in) sends everything else to "local"; any other build never
 * uses "local", whatever the preference holds, and falls back to "live".
 */
export function effectiveApiMode(preference: unknown, localBuild: boolean): string {
  if (preference === 'preview') return 'preview';
  return localBuild ? 'local' : 'live';
}

function lookUpOrNull<T>(lookup: ServiceLookup, name: string): T | null {
  try {
    return (lookup.get(name) as T | null | undefined) ?? null;
  } catch {
    return null;
  }
}

/**
 * The preferences as the executor reads them, looked up by name at each use: a window whose
 * preferences are not bound (yet) counts as loaded with the default mode.
 */
export function preferencesForApi(lookup: ServiceLookup, localBuild: boolean): Preferences {
  const current = () => lookUpOrNull<Partial<Preferences>>(lookup, 'preferences');
  return {
    async ready() {
      const preferences = current();
      if (preferences && typeof preferences.ready === 'function') await preferences.ready();
    },
    get apiMode() {
      return effectiveApiMode(current()?.apiMode, localBuild);
    },
    get voice() {
      const voice = current()?.voice;
      return typeof voice === 'string' ? voice : '';
    },
  };
}

/** The storage repository under the names the data layer uses. */
export function storagePort(repository: StorageRepository): Storage {
  return {
    get: (key, fallback = null) => repository.get(key, fallback),
    set: (key, value) => repository.put(key, value),
    remove: (key) => repository.forget(key),
  };
}

export function platformPort(service: PlatformService): Platform {
  return {
    version: () => service.version(),
    isNative,
    isWeb,
  };
}

export function deviceInfo(platform: PlatformService, locale: () => Promise<string> = systemLocale): DeviceInfo {
  return {
    currentPlatform: () => currentPlatform,
    runtimeMode: () => runtimeMode,
    deviceType: () => deviceType(),
    browserName: () => browserName(),
    systemVersion: () => platform.systemVersion(),
    systemLocale: () => locale(),
    screenSize: () =>
      typeof screen === 'undefined' ? { width: 0, height: 0 } : { width: screen.width, height: screen.height },
    isIos,
    isAndroid,
  };
}

interface StageLike {
  getCurrentScreenName?: () => string | null;
}

/**
 * The stage's change notifications, or none when the window has no reactive stage that tells its
 * screen (the tray's forwarding stage, or a window whose shell is not there).
 */
export function stageWatch(lookup: ServiceLookup): StageWatch | null {
  const stage = lookUpOrNull<StageLike>(lookup, 'stage');
  if (!stage || typeof stage.getCurrentScreenName !== 'function' || !isObservable(stage)) return null;
  return {
    subscribe: (callback) => subscribe(stage, callback),
    getCurrentScreenName: () => stage.getCurrentScreenName!(),
  };
}

/** The IP-echo address of a mode, asked with format=json. */
export function probeUrlFor(table: Record<string, string> | null | undefined, mode: string): string {
  const base = table?.[mode];
  if (typeof base !== 'string' || base === '') throw new Error(`No connectivity probe address for ${mode}.`);
  const url = new URL(base);
  url.searchParams.set('format', 'json');
  return url.toString();
}

/** A connectivity check's collaborators in this window: the probe follows the current API mode. */
export function connectivityDeps(lookup: ServiceLookup, host: Pick<HostOps, 'httpFetch'>): ConnectivityDeps {
  return {
    host,
    isWeb,
    probeUrl: async () => {
      const config = lookup.get('config') as ConfigRepository;
      const mode = await (lookup.get('api') as ApiExecutor).mode();
      return probeUrlFor(config.get('connectivity.probe', null), mode);
    },
  };
}

const NO_ADDRESSES = () => ({
  url: { live: '', preview: '', local: '' },
  share: { live: '', preview: '', local: '' },
});

/** The window's executor: the offline runner exists inside the desktop host only. */
export function createApiExecutor(container: Container, { nativeDesktop }: { nativeDesktop: boolean }): ApiExecutor {
  const config = container.make<ConfigRepository>('config');
  const addresses = config.get('api', NO_ADDRESSES) as ApiAddressConfig;
  const localBuild = config.get('build.local', false) === true;
  const lookup: ServiceLookup = { get: (name) => container.get(name) };
  const store = container.make<OfflineBibleStore>(OfflineStore);
  return new ApiExecutor(
    preferencesForApi(lookup, localBuild),
    addresses,
    undefined,
    nativeDesktop ? store.runOfflineQuery : null,
    container.make<PlatformService>(PlatformToken),
  );
}

/** The request executor "api" and the window's offline Bible store. */
export class ApiServiceProvider extends ServiceProvider {
  constructor(readonly nativeDesktop: boolean = isNativeDesktop) {
    super();
  }

  override register(container: Container): void {
    // Requests and connectivity checks find this window's services by name at each call.
    const services: ServiceLookup = { get: (name) => app.get(name) };
    setRequestServices(services);
    const host = createHostOps(hostBridge);
    setConnectivityDefaults(() => connectivityDeps(services, host));

    container.singleton(OfflineStore, () => createOfflineBibleStore(host));
    container.singleton(ApiExecutor, (c: Container) => createApiExecutor(c, { nativeDesktop: this.nativeDesktop }));
    container.alias('api', ApiExecutor);
  }
}

/**
 * `ask` called at once, its answer kept for the first caller; later callers ask afresh. The
 * registration needs the host's locale: asked with the window's first calls to the host, its
 * answer is in before the first render holds the page's thread, instead of waiting behind it.
 */
export function askedEarly<T>(ask: () => Promise<T>): () => Promise<T> {
  // A refused early ask is asked once more, as the caller would have asked it.
  let early: Promise<T> | null = ask().catch(() => ask());
  early.catch(() => {});
  return () => {
    const answer = early ?? ask();
    early = null;
    return answer;
  };
}

/** The device registration service "user"; its boot registers the device. */
export class UserServiceProvider extends ServiceProvider {
  private undo: (() => void) | null = null;

  override register(container: Container): void {
    const locale = askedEarly(systemLocale);
    container.reactive(UserService, (c: Container) => {
      const platform = c.make<PlatformService>(PlatformToken);
      return new UserService({
        storage: storagePort(c.make(StorageRepository)),
        platform: platformPort(platform),
        device: deviceInfo(platform, locale),
        services: { get: (name) => c.get(name), has: (name) => c.bound(name) },
      });
    });
    container.alias('user', UserService);
  }

  override boot(container: Container): void {
    const user = container.make<UserService>('user');
    const lookup: ServiceLookup = { get: (name) => container.get(name) };
    this.undo = bootUserService(user, {
      logger: lookUpOrNull<Logger>(lookup, 'log') ?? console,
      stage: stageWatch(lookup),
      document: typeof document === 'undefined' ? null : document,
    });
  }

  override destroy(): void {
    this.undo?.();
    this.undo = null;
  }
}
