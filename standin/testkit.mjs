// Helpers shared by the stand-in's tests.
import { signatureHeaders } from './signing.mjs';

export const APP_ID = '01ARZ3NDEKTSV4RRFFQ69G5FAV';

/** Registers an application id (unsigned, as a first registration goes) and answers its registration. */
export async function registerApp(url, appId = APP_ID) {
  const res = await fetch(`${url}/register`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ app_id: appId, system: 'linux', version: '3.8.2', platform: 'native', device: 'desktop' }),
  });
  if (res.status !== 200) throw new Error(`register answered ${res.status}`);
  return (await res.json()).data;
}

/** Sends a request signed with a registration's credentials, as the interface's client does. */
export function signedFetch(url, path, { method = 'GET', body, appId, token, timestamp, headers = {} } = {}) {
  const sig = signatureHeaders({ appId, token, method, path, body: body ?? '', timestamp });
  return fetch(`${url}${path}`, {
    method,
    body,
    headers: { ...(body !== undefined ? { 'Content-Type': 'application/json' } : {}), ...sig, ...headers },
  });
}
