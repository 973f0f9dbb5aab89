import { defaultConnectivityDeps, type ConnectivityDeps } from './connectivityDefaults';

export { defaultConnectivityDeps, setConnectivityDefaults, type ConnectivityDeps } from './connectivityDefaults';

export const CONNECTIVITY_TIMEOUT_MS = 1_500;

export interface ProbeAnswer {
  ip?: unknown;
  [field: string]: unknown;
}

export function webViewOnline(): boolean {
  return typeof navigator === 'undefined' || navigator.onLine !== false;
}

/**
 * One GET of the IP-echo endpoint through the host. Any answer whose body is a JSON object counts
 * as reaching the network, whatever its status.
 */
export async function probeConnectivity(deps: ConnectivityDeps): Promise<ProbeAnswer> {
  const url = typeof deps.probeUrl === 'function' ? await deps.probeUrl() : deps.probeUrl;
  const answer = await deps.host.httpFetch({ method: 'GET', url });
  const parsed: unknown = JSON.parse(answer.body);
  if (parsed === null || typeof parsed !== 'object') throw new Error('Not an IP-echo answer');
  return parsed as ProbeAnswer;
}

/** Whether the device can reach the internet, asked once per `online()` call. */
export class ConnectivityCheck {
  ipAddress: string | null = null;
  private readonly deps: ConnectivityDeps;

  constructor(deps: ConnectivityDeps = defaultConnectivityDeps()) {
    this.deps = deps;
  }

  async online(): Promise<boolean> {
    if (this.deps.isWeb) return true;
    const flag = this.deps.onlineFlag ?? webViewOnline;

    let timer: ReturnType<typeof setTimeout> | undefined;
    const timeout = new Promise<never>((_, reject) => {
      timer = setTimeout(
        () => reject(new Error('Connectivity check timed out')),
        CONNECTIVITY_TIMEOUT_MS,
      );
    });
    try {
      // A late answer loses the race and changes nothing.
      const answer = await Promise.race([probeConnectivity(this.deps), timeout]);
      this.ipAddress = ipOf(answer);
      return true;
    } catch {
      this.ipAddress = null;
      return flag();
    } finally {
      clearTimeout(timer);
    }
  }

  getIpAddress(): string | null {
    return this.ipAddress;
  }
}

function ipOf(answer: ProbeAnswer): string | null {
  const ip = answer.ip;
  if (ip === undefined || ip === null) return null;
  return typeof ip === 'string' ? ip : String(ip);
}

export interface OnlineStatus {
  ipAddress: string | null;
  online: boolean;
}

/**
 * The state behind `useOnlineStatus`: one probe per mounting, and the online flag followed through
 * the window's "online" and "offline" events. A failed probe leaves the view offline for good.
 */
export class OnlineStatusMachine {
  private ipAddress: string | null = null;
  private reachable = true;
  private flag: boolean;
  private snapshot: OnlineStatus;
  private readonly listeners = new Set<() => void>();
  private readonly deps: ConnectivityDeps;
  private mounted = false;
  private probed = false;

  constructor(deps: ConnectivityDeps = defaultConnectivityDeps()) {
    this.deps = deps;
    this.flag = this.readFlag();
    this.snapshot = this.compute();
  }

  getSnapshot = (): OnlineStatus => this.snapshot;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  /** Starts following the window; answers the function that stops it. Probes on the first mount only. */
  mount(target: Pick<Window, 'addEventListener' | 'removeEventListener'> | null): () => void {
    this.mounted = true;
    const onChange = () => this.update();
    target?.addEventListener('online', onChange);
    target?.addEventListener('offline', onChange);
    if (!this.probed && !this.deps.isWeb) {
      this.probed = true;
      probeConnectivity(this.deps).then(
        (answer) => {
          const ip = ipOf(answer);
          this.ipAddress = ip;
          if (!ip) this.reachable = false;
          this.update();
        },
        () => {
          this.ipAddress = null;
          this.reachable = false;
          this.update();
        },
      );
    }
    return () => {
      this.mounted = false;
      target?.removeEventListener('online', onChange);
      target?.removeEventListener('offline', onChange);
    };
  }

  /**
   * Re-reads the online flag and, when anything changed, tells the view unless `notify` is false
   * (during a render, which reads the new snapshot itself).
   */
  update(notify = true): void {
    this.flag = this.readFlag();
    const next = this.compute();
    if (next.online === this.snapshot.online && next.ipAddress === this.snapshot.ipAddress) return;
    this.snapshot = next;
    if (notify && this.mounted) this.listeners.forEach((listener) => listener());
  }

  private readFlag(): boolean {
    return (this.deps.onlineFlag ?? webViewOnline)();
  }

  private compute(): OnlineStatus {
    return { ipAddress: this.ipAddress, online: this.flag && this.reachable };
  }
}
