/**
 * The framework's error: wraps an error or value caught somewhere, with a label of the layer
 * that caught it and that layer's own information (for views, the component stack).
 */
export class TrestleError extends Error {
  static readonly label = 'error';

  readonly source: string;
  readonly errorInfo: unknown;

  constructor(wrapped: unknown, source = 'unknown', errorInfo: unknown = null) {
    super(wrapped instanceof Error ? wrapped.message : String(wrapped), { cause: wrapped });
    this.name = 'TrestleError';
    this.source = source;
    this.errorInfo = errorInfo;
    if (wrapped instanceof Error && wrapped.stack) this.stack = wrapped.stack;
  }
}
