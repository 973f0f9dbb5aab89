/**
 * The host operations the window layer uses, behind one port so that the window manager can be
 * run against a fake bus of several windows: commands and events of one window, its host window
 * (focus, visibility, size and place in physical pixels, monitors) and native popup menus.
 */
import { hostBridge, type Bridge } from './bridgePort';

// The page's own bridge is the port of a real window; the window manager's tests give fakes.
export { hostBridge, type Bridge } from './bridgePort';

export interface Point {
  x: number;
  y: number;
}
export interface Size {
  width: number;
  height: number;
}
/** A monitor in physical pixels, as the host reports it. */
export interface MonitorInfo {
  name: string;
  position: Point;
  size: Size;
  workArea: { position: Point; size: Size };
  scaleFactor: number;
}

/** Options of a new window, as the host's window creation takes them. */
export interface WindowOptions {
  url: string;
  title?: string;
  width?: number;
  height?: number;
  minWidth?: number;
  minHeight?: number;
  /** Only meaningful on macOS; kept for the callers that pass them. */
  titleBarStyle?: string;
  hiddenTitle?: boolean;
  visible?: boolean;
  focus?: boolean;
}

/** One window of the host, by label. */
export class HostWindow {
  constructor(
    readonly label: string,
    readonly bridge: Bridge = hostBridge,
  ) {}

  private call<T = null>(command: string, args: object = {}): Promise<T> {
    return this.bridge.invoke<T>(`plugin:window|${command}`, { ...args, target: this.label });
  }

  show = () => this.call('show');
  hide = () => this.call('hide');
  setFocus = () => this.call('set_focus');
  minimize = () => this.call('minimize');
  unminimize = () => this.call('unminimize');
  unmaximize = () => this.call('unmaximize');
  toggleMaximize = () => this.call('toggle_maximize');
  isMaximized = () => this.call<boolean>('is_maximized');
  isFocused = () => this.call<boolean>('is_focused');
  isVisible = () => this.call<boolean>('is_visible');
  title = () => this.call<string>('title');
  /** A close request, as the window's close button makes. */
  close = () => this.call('close');
  /** Closes without asking the page. */
  destroy = () => this.call('destroy');
  currentMonitor = () => this.call<MonitorInfo | null>('current_monitor');

  /** What the window adds around its page (the desktop's frame, the menu bar), in physical pixels. */
  async frame(): Promise<Size> {
    try {
      const [outer, inner] = await Promise.all([this.call<Size>('outer_size'), this.call<Size>('inner_size')]);
      return { width: Math.max(0, outer.width - inner.width), height: Math.max(0, outer.height - inner.height) };
    } catch {
      return { width: 0, height: 0 };
    }
  }

  setSize(size: Size): Promise<null> {
    return this.call('set_size', { value: { Physical: size } });
  }

  setPosition(point: Point): Promise<null> {
    return this.call('set_position', { value: { Physical: point } });
  }
}

/** An item of a native popup menu: a choice (optionally a check item) or a separator. */
export type MenuItem = { id: string; text: string; checked?: boolean; action: () => unknown } | { separator: true };

let menus = 0;

/**
 * Pops up a native menu at the pointer and runs the picked item's action here. Resolves with the
 * picked id, or null when the menu closed without a pick.
 */
export async function popupMenu(items: MenuItem[], port: Bridge = hostBridge): Promise<string | null> {
  const menu = `${port.label()}:${Date.now().toString(36)}:${++menus}`;
  let settle: (id: string | null) => void = () => {};
  const picked = new Promise<string | null>((resolve) => (settle = resolve));
  const stop = await port.listen<{ menu?: unknown; id?: unknown }>('menu://picked', (event) => {
    if (event.source !== null || event.payload?.menu !== menu) return;
    settle(typeof event.payload.id === 'string' ? event.payload.id : null);
  });
  try {
    await port.invoke('plugin:menu|popup', {
      menu,
      items: items.map((item) => ('separator' in item ? { separator: true } : { id: item.id, text: item.text, checked: item.checked })),
    });
    const id = await picked;
    const item = items.find((each) => !('separator' in each) && each.id === id);
    if (item && !('separator' in item)) await item.action();
    return id;
  } finally {
    stop();
  }
}
