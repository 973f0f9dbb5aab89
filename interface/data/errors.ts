// The failures of the request road. Features branch on these by type, so each sets its own name and
// none derives from another.

export class RequestFailedError extends Error {
  readonly status: number;
  /** The answer's body parsed as JSON, or null when it could not be read or parsed. */
  readonly body: unknown;

  constructor(status: number, body: unknown = null) {
    super(`Request failed with status ${status}.`);
    this.name = 'RequestFailedError';
    this.status = status;
    this.body = body;
  }
}

export class OfflineNotSupportedError extends Error {
  readonly queryName: string;

  constructor(queryName: string) {
    super(`Offline mode is not supported for ${queryName}.`);
    this.name = 'OfflineNotSupportedError';
    this.queryName = queryName;
  }
}

export class OfflineQueryExecutionError extends Error {
  constructor(message = 'Offline query execution is not configured.') {
    super(message);
    this.name = 'OfflineQueryExecutionError';
  }
}

export class RecordNotFoundError extends Error {
  constructor(requestName: string) {
    super(`No offline record found for ${requestName}.`);
    this.name = 'RecordNotFoundError';
  }
}
