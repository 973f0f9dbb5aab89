// CORS for the interface's pages: the host's page scheme and, for browser tests, loopback pages.

const ALLOWED_REQUEST_HEADERS = [
  'x-translation', 'x-voice', 'x-app-id', 'x-app-version', 'x-app-timestamp',
  'authorization', 'content-type', 'cache-control',
];
const ALLOWED_METHODS = 'GET, POST, PUT, PATCH, DELETE, OPTIONS';
// Response headers a page may read besides the safelisted ones (the download's version).
const EXPOSED_HEADERS = 'X-Version, Content-Length, Content-Disposition';

export function originAllowed(origin, extraOrigins = []) {
  if (!origin) return false;
  return origin === 'swk://app' || /^http:\/\/127\.0\.0\.1(:\d{1,5})?$/.test(origin) || extraOrigins.includes(origin);
}

/** A preflight carries the method it asks for; an OPTIONS request of the API itself does not. */
export const isPreflight = (req) => req.method === 'OPTIONS' && req.headers['access-control-request-method'] !== undefined;

/** CORS headers for an ordinary answer to `origin` (none for an origin that is not allowed). */
export function corsHeaders(origin, extraOrigins) {
  if (!originAllowed(origin, extraOrigins)) return {};
  return { 'Access-Control-Allow-Origin': origin, 'Access-Control-Expose-Headers': EXPOSED_HEADERS, Vary: 'Origin' };
}

/** The answer to a preflight: {status, headers}. */
export function preflightAnswer(req, extraOrigins) {
  const origin = req.headers.origin;
  if (!originAllowed(origin, extraOrigins)) return { status: 403, headers: { Vary: 'Origin' } };
  const requested = (req.headers['access-control-request-headers'] ?? '')
    .split(',').map((h) => h.trim().toLowerCase()).filter(Boolean);
  const refused = requested.filter((h) => !ALLOWED_REQUEST_HEADERS.includes(h));
  return {
    status: refused.length ? 403 : 204,
    headers: {
      'Access-Control-Allow-Origin': origin,
      'Access-Control-Allow-Methods': ALLOWED_METHODS,
      'Access-Control-Allow-Headers': ALLOWED_REQUEST_HEADERS.join(', '),
      'Access-Control-Max-Age': '600',
      Vary: 'Origin, Access-Control-Request-Headers',
    },
  };
}
