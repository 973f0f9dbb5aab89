// What tests steer and read: the request log and the fault switches per route.

// Request headers the log keeps. Authorization (the signature) is never among them.
const LOGGED_HEADERS = [
  'x-translation', 'x-voice', 'x-app-id', 'x-app-version', 'x-app-timestamp',
  'content-type', 'cache-control', 'origin', 'access-control-request-method', 'access-control-request-headers',
];
const SECRET_KEYS = /^(token|secret|password|authorization)$/i;

/** A copy of a JSON value with the members that hold secrets replaced. */
export function redact(value) {
  if (Array.isArray(value)) return value.map(redact);
  if (value && typeof value === 'object') {
    return Object.fromEntries(Object.entries(value).map(([k, v]) => [k, SECRET_KEYS.test(k) ? '[redacted]' : redact(v)]));
  }
  return value;
}

export class RequestLog {
  #entries = [];
  #seq = 0;

  /** Starts an entry for an incoming request; the caller completes it (status, auth, fault). */
  open(req, { path, query, route }) {
    const headers = {};
    for (const name of LOGGED_HEADERS) if (req.headers[name] !== undefined) headers[name] = req.headers[name];
    const entry = {
      seq: ++this.#seq,
      time: new Date().toISOString(),
      method: req.method,
      path,
      query,
      params: [...new URLSearchParams(query)],
      route,
      headers,
      signed: req.headers.authorization !== undefined || req.headers['x-app-timestamp'] !== undefined,
      auth: null,
      status: null,
    };
    this.#entries.push(entry);
    return entry;
  }

  entries() {
    return structuredClone(this.#entries);
  }

  clear() {
    this.#entries = [];
  }
}

export class FaultSwitches {
  #faults = [];

  /**
   * Adds a fault for a route ("GET /bible/chapter", or "*" for every route): `status` answers that
   * status, `delayMs` waits first, `drop` closes the connection without an answer, `cutAfter` (a
   * fraction between 0 and 1) closes it once that part of a streamed answer's body has gone out,
   * `times` limits how many requests it hits (every one when absent). The newest matching fault wins.
   */
  set(fault, knownRoutes) {
    const problems = [];
    if (typeof fault?.route !== 'string' || (fault.route !== '*' && !knownRoutes.includes(fault.route))) {
      problems.push(`route must be "*" or one of: ${knownRoutes.join(', ')}`);
    }
    if (fault?.status !== undefined && !(Number.isInteger(fault.status) && fault.status >= 100 && fault.status <= 599)) {
      problems.push('status must be an HTTP status');
    }
    if (fault?.delayMs !== undefined && !(Number.isFinite(fault.delayMs) && fault.delayMs >= 0)) {
      problems.push('delayMs must be a number of milliseconds');
    }
    if (fault?.times !== undefined && !(Number.isInteger(fault.times) && fault.times > 0)) {
      problems.push('times must be a positive integer');
    }
    if (fault?.drop !== undefined && typeof fault.drop !== 'boolean') problems.push('drop must be true or false');
    if (fault?.cutAfter !== undefined && !(Number.isFinite(fault.cutAfter) && fault.cutAfter > 0 && fault.cutAfter < 1)) {
      problems.push('cutAfter must be a fraction between 0 and 1');
    }
    if (!problems.length && fault.status === undefined && !fault.drop && !fault.delayMs && fault.cutAfter === undefined) {
      problems.push('a fault needs a status, a delay, drop or cutAfter');
    }
    if (problems.length) return problems;
    this.#faults.push({
      route: fault.route,
      status: fault.status,
      delayMs: fault.delayMs ?? 0,
      drop: fault.drop ?? false,
      cutAfter: fault.cutAfter ?? null,
      times: fault.times ?? null,
      body: fault.body,
    });
    return [];
  }

  /** The fault for a request on `route`, counting one use of it; null when none applies. */
  take(route) {
    for (let i = this.#faults.length - 1; i >= 0; i--) {
      const fault = this.#faults[i];
      if (fault.route !== '*' && fault.route !== route) continue;
      if (fault.times !== null && --fault.times === 0) this.#faults.splice(i, 1);
      return fault;
    }
    return null;
  }

  list() {
    return structuredClone(this.#faults);
  }

  clear() {
    this.#faults = [];
  }
}
