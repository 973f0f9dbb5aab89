// What a connectivity check made without arguments uses, set by the window's wiring at start; the
// check itself loads with its first use.
import type { HostOps } from './host';

export interface ConnectivityDeps {
  /** The host's HTTP operation. */
  host: Pick<HostOps, 'httpFetch'>;
  /** True on the plain web, where no probe is ever sent. */
  isWeb: boolean;
  /** The IP-echo endpoint, queried with format=json; a function is asked at each probe. */
  probeUrl: string | (() => string | Promise<string>);
  /** The web view's online flag. */
  onlineFlag?: () => boolean;
}

let defaults: (() => ConnectivityDeps) | null = null;

/** What a check made without arguments uses: set once by the window's wiring. */
export function setConnectivityDefaults(make: (() => ConnectivityDeps) | null): void {
  defaults = make;
}

export function defaultConnectivityDeps(): ConnectivityDeps {
  if (!defaults) throw new Error('Connectivity check is not wired to this window.');
  return defaults();
}
