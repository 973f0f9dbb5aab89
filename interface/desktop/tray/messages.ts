/** The tray's two messages: the popover's tab, and a request to open the popover on a tab. */
import { hostBridge, type Bridge } from '../host';
import type { Unlisten } from '../../framework/bridge';

export const TRAY_TABS = ['daily-word', 'audio', 'preferences'] as const;
export type TrayTabId = (typeof TRAY_TABS)[number];

export const isTrayTab = (value: unknown): value is TrayTabId => typeof value === 'string' && (TRAY_TABS as readonly string[]).includes(value);

/** Sets the popover's tab; sent to the window "tray" only. */
export class TrayTab {
  static readonly channel = 'tray:tab';
  constructor(readonly tab: TrayTabId) {}

  emit(bridge: Bridge = hostBridge): Promise<void> {
    return bridge.emitTo('tray', TrayTab.channel, this.tab);
  }

  static listen(handler: { handle(message: TrayTab): unknown }, bridge: Bridge = hostBridge): Promise<Unlisten> {
    return bridge.listen(TrayTab.channel, (event) => {
      if (typeof event.source === 'string' && isTrayTab(event.payload)) handler.handle(new TrayTab(event.payload));
    });
  }
}

/** Asks the main window to open the popover on a tab; sent to every window. */
export class TrayOpen {
  static readonly channel = 'tray:open';
  constructor(readonly tab: TrayTabId) {}

  emit(bridge: Bridge = hostBridge): Promise<void> {
    return bridge.emit(TrayOpen.channel, this.tab);
  }

  static listen(handler: { handle(message: TrayOpen): unknown }, bridge: Bridge = hostBridge): Promise<Unlisten> {
    return bridge.listen(TrayOpen.channel, (event) => {
      if (typeof event.source === 'string' && isTrayTab(event.payload)) handler.handle(new TrayOpen(event.payload));
    });
  }
}

/** The popover tells the main window that it hid itself on losing the focus. */
export const TRAY_BLURRED = 'tray:blurred';
