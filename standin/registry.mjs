// Device registrations: application id -> {app_id, account_id, token}. Registering an id again
// answers the same registration, so every window of one installation holds a working token.
// Kept in memory; with a state file they also survive a restart (the file is written owner-only,
// since it holds the tokens the signatures are checked with).
import { randomBytes, randomUUID } from 'node:crypto';
import { StateFile } from './statefile.mjs';

const ULID = /^[0-9A-HJKMNP-TV-Z]{26}$/i;

export class Registry {
  #byAppId = new Map();
  #state;

  /** `state` is the shared StateFile; `stateFile` (a file name) makes one of its own. */
  constructor({ state = null, stateFile = null } = {}) {
    this.#state = state ?? new StateFile(stateFile);
    for (const r of this.#state.get('registrations') ?? []) this.#byAppId.set(r.app_id, r);
  }

  /** Validates a registration payload; answers a map of field -> problems, empty when it is good. */
  static problems(payload) {
    if (payload === null || typeof payload !== 'object' || Array.isArray(payload)) {
      return { body: ['The registration must be a JSON object.'] };
    }
    const errors = {};
    if (typeof payload.app_id !== 'string' || !ULID.test(payload.app_id)) {
      errors.app_id = ['The app_id must be a ULID of 26 characters.'];
    }
    for (const key of ['system', 'version', 'platform', 'device', 'browser', 'system_version', 'language', 'screen']) {
      if (payload[key] !== undefined && payload[key] !== null && typeof payload[key] !== 'string') {
        errors[key] = [`The ${key} must be text.`];
      }
    }
    return errors;
  }

  /** Registers (or re-registers) the payload's application id; answers the registration. */
  register(payload) {
    const appId = payload.app_id;
    let registration = this.#byAppId.get(appId);
    if (!registration) {
      registration = { app_id: appId, account_id: randomUUID(), token: randomBytes(32).toString('hex') };
      this.#byAppId.set(appId, registration);
      this.#save();
    }
    return { ...registration };
  }

  tokenFor(appId) {
    return this.#byAppId.get(appId)?.token;
  }

  /** The account an application id is registered to, or undefined. */
  accountFor(appId) {
    return this.#byAppId.get(appId)?.account_id;
  }

  /** Forgets an application id's registration and account; answers whether there was one. */
  remove(appId) {
    const had = this.#byAppId.delete(appId);
    if (had) this.#save();
    return had;
  }

  clear() {
    this.#byAppId.clear();
    this.#save();
  }

  get size() {
    return this.#byAppId.size;
  }

  #save() {
    this.#state.set('registrations', [...this.#byAppId.values()]);
  }
}
