import type { ApiClient } from './ApiClient';
import { ApiRequest } from './ApiRequest';

/** A device registration as the service answers it; stored whole as it came. */
export interface Registration {
  app_id?: string;
  account_id?: unknown;
  token?: string;
  [field: string]: unknown;
}

export interface RegistrationPayload {
  app_id: string;
  system: string;
  version: string;
  platform: 'native' | 'web';
  device: string;
  browser?: string;
  system_version: string;
  language: string;
  screen: string;
}

export class RegisterRequest extends ApiRequest<{ data: Registration }> {
  static override readonly requestName: string = 'RegisterRequest';
  // Runs inside the registration that every other request waits for, so it must not wait itself.
  override awaitsCredentials = false;

  constructor(private readonly payload: RegistrationPayload) {
    super();
  }

  async online(client: ApiClient) {
    return ApiRequest.readJson<{ data: Registration }>(
      await client.POST('/register', { body: this.payload }),
    );
  }
}

export class PushRegisterRequest extends ApiRequest<unknown> {
  static override readonly requestName: string = 'PushRegisterRequest';

  constructor(private readonly push: { token: string; provider: string }) {
    super();
  }

  async online(client: ApiClient) {
    return ApiRequest.readJson(
      await client.POST('/notification/register', {
        body: { token: this.push.token, provider: this.push.provider },
      }),
    );
  }
}

export class PushUnregisterRequest extends ApiRequest<void> {
  static override readonly requestName: string = 'PushUnregisterRequest';

  async online(client: ApiClient) {
    await ApiRequest.expectOk(await client.DELETE('/notification/register'));
  }
}

export class DeleteAccountRequest extends ApiRequest<void> {
  static override readonly requestName: string = 'DeleteAccountRequest';

  async online(client: ApiClient) {
    await ApiRequest.expectOk(await client.DELETE('/account'));
  }
}
