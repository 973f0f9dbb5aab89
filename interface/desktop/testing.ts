// A fake host of several windows for the window layer's tests: each window has its own page
// listeners and a bridge; events travel asynchronously, as through the real host, and carry their
// sender's label. Used only by the tests beside this file.
import type { EventHandler, HostEvent } from '../framework/bridge';
import { Container } from '../framework/container';
import { MemoryDriver } from '../framework/memory-storage';
import { StorageRepository } from '../framework/storage';
import { AppWindow } from '../windows/AppWindow';
import type { Bridge, MonitorInfo } from './host';
import { WindowManager } from './WindowManager';

export interface FakeWindow {
  label: string;
  title: string;
  visible: boolean;
  maximized: boolean;
  listeners: Map<string, Set<EventHandler>>;
  manager: WindowManager | null;
  container: Container;
  /** Host commands this window's page sent, in order. */
  calls: [string, Record<string, unknown>][];
  /** What the window's frame adds to its page's 800 x 600 (outer_size less inner_size). */
  frame?: { width: number; height: number };
}

const tick = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

export class FakeHost {
  windows = new Map<string, FakeWindow>();
  storage = new StorageRepository(new MemoryDriver());
  quits = 0;
  /** Events sent to one window: [from, to, event, payload]. */
  sent: [string, string, string, unknown][] = [];
  monitor: MonitorInfo = {
    name: 'fake',
    position: { x: 0, y: 0 },
    size: { width: 1921, height: 1080 },
    workArea: { position: { x: 0, y: 30 }, size: { width: 1921, height: 1050 } },
    scaleFactor: 1,
  };
  /** What a new window's page does once created: boots a manager by default ("ready"). */
  onCreate: (label: string) => void | Promise<void> = (label) => this.boot(label).then((m) => m.bridge.emit(WindowManager.READY, label));
  /** Refuses creation with this text, when set. */
  refuse: string | null = null;

  deliver(to: FakeWindow, event: string, payload: unknown, source: string | null): void {
    const handlers = [...(to.listeners.get(event) ?? [])];
    // Through JSON, as the real host sends it.
    const copy = payload === undefined ? null : JSON.parse(JSON.stringify(payload));
    setTimeout(() => handlers.forEach((handler) => handler({ event, payload: copy, source } as HostEvent)), 0);
  }

  broadcast(event: string, payload: unknown, source: string | null): void {
    for (const window of this.windows.values()) this.deliver(window, event, payload, source);
  }

  add(label: string, title = label): FakeWindow {
    const window: FakeWindow = {
      label,
      title,
      visible: true,
      maximized: false,
      listeners: new Map(),
      manager: null,
      container: new Container(),
      calls: [],
    };
    this.windows.set(label, window);
    return window;
  }

  bridge(label: string): Bridge {
    const host = this;
    return {
      label: () => label,
      async invoke<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
        await tick();
        const self = host.windows.get(label);
        self?.calls.push([command, args]);
        return host.command(label, command, args) as T;
      },
      async listen(event, handler) {
        const window = host.windows.get(label)!;
        const set = window.listeners.get(event) ?? new Set();
        set.add(handler as EventHandler);
        window.listeners.set(event, set);
        return () => set.delete(handler as EventHandler);
      },
      async emit(event, payload = null) {
        if (JSON.stringify(payload) === undefined) throw 'payload is not JSON';
        host.broadcast(event, payload, label);
      },
      async emitTo(target, event, payload = null) {
        host.sent.push([label, target, event, payload]);
        const window = host.windows.get(target);
        if (window) host.deliver(window, event, payload, label);
      },
    };
  }

  command(caller: string, command: string, args: Record<string, unknown>): unknown {
    const target = typeof args.target === 'string' ? args.target : caller;
    const window = this.windows.get(target);
    const need = () => {
      if (!window) throw `window ${target} not found`;
      return window;
    };
    switch (command) {
      case 'plugin:window|get_all_windows':
        return [...this.windows.keys()];
      case 'plugin:window|title':
        return need().title;
      case 'plugin:window|is_visible':
        return need().visible;
      case 'plugin:window|is_focused':
        return false;
      case 'plugin:window|is_maximized':
        return need().maximized;
      case 'plugin:window|unmaximize':
        need().maximized = false;
        return null;
      case 'plugin:window|show':
        need().visible = true;
        return null;
      case 'plugin:window|current_monitor':
        need();
        return this.monitor;
      case 'plugin:window|inner_size':
        need();
        return { width: 800, height: 600 };
      case 'plugin:window|outer_size': {
        const frame = need().frame ?? { width: 0, height: 0 };
        return { width: 800 + frame.width, height: 600 + frame.height };
      }
      case 'plugin:window|destroy':
        need();
        this.windows.delete(target);
        this.broadcast('host://destroyed', target, null);
        return null;
      case 'plugin:webview|create_webview_window': {
        const options = args.options as { label: string; title: string };
        if (this.refuse) throw this.refuse;
        if (this.windows.has(options.label)) throw `a window with label \`${options.label}\` already exists`;
        this.add(options.label, options.title);
        void this.onCreate(options.label);
        return null;
      }
      case 'quit':
        this.quits++;
        return null;
      default:
        need();
        return null;
    }
  }

  /** Boots a window's page: its container, manager and the listener for calls from others. */
  async boot(label: string, setup: (container: Container) => void = () => {}): Promise<WindowManager> {
    const window = this.windows.get(label) ?? this.add(label);
    const app = new AppWindow(label);
    const container = window.container;
    container.instance('storage', this.storage);
    container.instance(AppWindow, app);
    container.instance('toast', { blank: () => 'shown', success: () => 'shown', error: () => 'shown' });
    setup(container);
    const manager = new WindowManager({ container, storage: this.storage, bridge: this.bridge(label), appWindow: app });
    container.instance('window', manager);
    window.manager = manager;
    await manager.receive();
    return manager;
  }
}
