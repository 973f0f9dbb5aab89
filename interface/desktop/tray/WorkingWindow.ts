/**
 * The Bible window the popover's preferences are about: the working window when it shows a Bible,
 * else "main". The popover asks the main window for it each time it is shown, reads that window's
 * layout choices and second translation from the shared storage (and follows their changes while
 * it is open), and sends its layout changes to that window, which keeps them as its own. The
 * window is not brought forward: the popover stays open in front of it.
 */
import { ref } from 'valtio/vanilla';
import type { Unlisten } from '../../framework/bridge';
import type { Container } from '../../framework/container';
import { BibleStore } from '../../bible/BibleStore';
import { RemoteCall } from '../../shell/remote';
import { kindOf } from '../../windows/AppWindow';
import { Preferences, type LayoutColumn, type LayoutMode, type LocalPreferences, type WindowLayout } from '../../windows/Preferences';
import { hostBridge, type Bridge } from '../host';
import { service } from '../lookup';

type Listener = () => void;

export class WorkingWindow implements WindowLayout {
  static readonly key = 'WorkingWindow';
  label = 'main';
  local: LocalPreferences;
  secondary: string | null = null;
  private readonly listeners: Set<Listener>;
  /** Counts refreshes, so that only the latest of overlapping ones is kept. */
  private readonly reads: { count: number };

  constructor(
    readonly container: Container,
    readonly bridge: Bridge = hostBridge,
  ) {
    this.container = ref(container);
    this.bridge = ref(bridge);
    this.listeners = ref(new Set<Listener>());
    this.reads = ref({ count: 0 });
    this.local = this.preferences?.local ?? { mode: 'unified', column: 'single', paragraph: false, unified: 'primary' };
  }

  private get preferences(): Preferences | null {
    return service<Preferences>(this.container, 'preferences');
  }

  /** Asks the main window for the working window, then reads its layout; listeners hear of it after. */
  async refresh(): Promise<void> {
    const read = ++this.reads.count;
    const windows = service<{ invoke<T>(label: string, service: string, method: string): Promise<T> }>(this.container, 'window');
    const working = (await windows?.invoke<string>('main', 'window', 'focused').catch(() => null)) ?? 'main';
    if (read !== this.reads.count) return;
    this.label = typeof working === 'string' && kindOf(working) === 'bible' ? working : 'main';
    await this.reread();
    for (const listener of [...this.listeners]) listener();
  }

  private async reread(): Promise<void> {
    const label = this.label;
    const [local, secondary] = await Promise.all([
      this.preferences?.localOf(label) ?? Promise.resolve(this.local),
      service<BibleStore>(this.container, 'bible')?.secondaryOf(label).catch(() => null) ?? Promise.resolve(null),
    ]);
    if (label !== this.label) return;
    this.local = local;
    this.secondary = secondary;
  }

  /** Calls `listener` after every refresh; the tray's layout measures the window then. */
  onChange(listener: Listener): Promise<Unlisten> {
    this.listeners.add(listener);
    return Promise.resolve(() => void this.listeners.delete(listener));
  }

  /** Follows the popover being shown and the window's stored choices; answers the stopper. */
  async start(target: Pick<Window, 'addEventListener' | 'removeEventListener'> = window): Promise<Unlisten> {
    const onStorage = (event: Event) => {
      const key = (event as StorageEvent).key;
      if (key === Preferences.keyFor(this.label) || key === BibleStore.keyFor(this.label)) void this.reread();
    };
    target.addEventListener('storage', onStorage);
    const unlisten = await this.bridge.listen('host://focus', (event) => {
      if (event.source === null) void this.refresh();
    });
    void this.refresh();
    return () => {
      unlisten();
      target.removeEventListener('storage', onStorage);
    };
  }

  private send(method: string, args: unknown[]): Promise<void> {
    return this.bridge.emitTo(this.label, RemoteCall.channel, { target: 'preferences', method, args }).catch((error) => console.error(error));
  }

  get layoutMode(): LayoutMode {
    return this.local.mode;
  }

  setLayoutMode(mode: LayoutMode): Promise<void> {
    return this.send('setLayoutMode', [mode]);
  }

  setLayoutColumn(column: LayoutColumn): Promise<void> {
    return this.send('setLayoutColumn', [column]);
  }

  toggleParagraph(): Promise<void> {
    return this.send('toggleParagraph', []);
  }
}
