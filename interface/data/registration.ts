// Registering with the service and deleting the account: loaded at the first of them, after
// which these methods are the service's own.
import { DeleteAccountRequest, RegisterRequest, type Registration, type RegistrationPayload } from './accountRequests';
import { RequestFailedError } from './errors';
import { APP_ID_KEY, isPlainObject, nonEmptyText, REGISTRATIONS_KEY, UserService, type AccountDataStore, type AppIdSink } from './UserService';

export class Registering extends UserService {
  override async register(): Promise<Registration> {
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

  override async registerApp(stored: Registration | null): Promise<Registration> {
    const appId = await this.resolveAppId(stored);
    const answer = await this.send(new RegisterRequest(await this.payload(appId)));
    const registration = registrationOf(answer);
    await this.persist(registration);
    return registration;
  }

  override async reregister(): Promise<Registration> {
    const appId = this.newId();
    const answer = await this.send(new RegisterRequest(await this.payload(appId)));
    const registration = registrationOf(answer);
    await this.storage.set(APP_ID_KEY, appId);
    await this.persist(registration);
    return registration;
  }

  override async payload(appId: string): Promise<RegistrationPayload> {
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

  override async resolveAppId(stored: Registration | null): Promise<string> {
    const storedAppId = await this.storage.get<string>(APP_ID_KEY, null);
    const chosen =
      (stored && nonEmptyText(stored.app_id) ? stored.app_id : null) ??
      (nonEmptyText(storedAppId) ? storedAppId : null) ??
      this.newId();
    // Written before the request goes out, so a failed first attempt retries with the same id.
    if (!nonEmptyText(storedAppId)) await this.storage.set(APP_ID_KEY, chosen);
    return chosen;
  }

  override async persist(registration: Registration): Promise<void> {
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

  override async migrateRegistrations(): Promise<void> {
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

  override async deleteAccount(): Promise<void> {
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
