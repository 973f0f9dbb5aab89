// Request signatures: HMAC-SHA256, under the registration's token, of
//   "<app id>.<timestamp>.<METHOD>.<path>.<sha256 hex of the body>"
// where the path is the request path without its query, exactly as it travels on the wire.
import { createHash, createHmac, timingSafeEqual } from 'node:crypto';

export const sha256Hex = (data) => createHash('sha256').update(data).digest('hex');

export const hmacSha256Hex = (key, message) =>
  createHmac('sha256', Buffer.from(key, 'utf8')).update(Buffer.from(message, 'utf8')).digest('hex');

/** The signed path of a request target ("/notes?x=1" -> "/notes"). */
export function signingPath(target) {
  const q = target.indexOf('?');
  return q === -1 ? target : target.slice(0, q);
}

export function canonicalString({ appId, timestamp, method, path, body = '' }) {
  return [appId, String(timestamp), method.toUpperCase(), signingPath(path), sha256Hex(body)].join('.');
}

/** The three signature headers of a request (what a client sends). */
export function signatureHeaders({ appId, token, method, path, body = '', timestamp }) {
  const ts = String(timestamp ?? Math.floor(Date.now() / 1000));
  const mac = hmacSha256Hex(token, canonicalString({ appId, timestamp: ts, method, path, body }));
  return { 'X-App-Id': appId, 'X-App-Timestamp': ts, Authorization: `Bearer ${mac}` };
}

/**
 * Checks a request's signature. `headers` are Node's lower-cased request headers, `target` the
 * request target (path and query), `body` the raw body bytes, `tokenFor(appId)` the registered
 * token or undefined. Answers {state: 'unsigned'} when the request carries neither "Authorization"
 * nor "X-App-Timestamp", {state: 'valid', appId}, or {state: 'invalid', appId, reason}.
 * `maxSkewSeconds` (null: any) bounds the distance between the timestamp and `nowSeconds`.
 */
export function verifySignature({ method, target, headers, body = Buffer.alloc(0), tokenFor, nowSeconds, maxSkewSeconds = 300 }) {
  const authorization = headers.authorization;
  const timestamp = headers['x-app-timestamp'];
  const appId = headers['x-app-id'];
  if (authorization === undefined && timestamp === undefined) return { state: 'unsigned', appId };
  const invalid = (reason) => ({ state: 'invalid', appId, reason });
  if (!appId) return invalid('missing X-App-Id');
  if (timestamp === undefined) return invalid('missing X-App-Timestamp');
  if (authorization === undefined) return invalid('missing Authorization');
  const mac = /^Bearer ([0-9a-f]{64})$/.exec(authorization)?.[1];
  if (!mac) return invalid('Authorization is not "Bearer" and 64 lower-case hex digits');
  if (!/^(0|[1-9][0-9]*)$/.test(timestamp)) return invalid('X-App-Timestamp is not whole seconds');
  if (maxSkewSeconds !== null && maxSkewSeconds !== undefined) {
    const now = nowSeconds ?? Math.floor(Date.now() / 1000);
    if (Math.abs(Number(timestamp) - now) > maxSkewSeconds) return invalid('X-App-Timestamp is too far from the clock');
  }
  const token = tokenFor(appId);
  if (!token) return invalid('unknown application id');
  const message = [appId, timestamp, method.toUpperCase(), signingPath(target), sha256Hex(body)].join('.');
  const expected = Buffer.from(hmacSha256Hex(token, message), 'hex');
  if (!timingSafeEqual(expected, Buffer.from(mac, 'hex'))) return invalid('signature does not match');
  return { state: 'valid', appId };
}
