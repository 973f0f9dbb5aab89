// One window's commands and events, as the window layer reaches the host. The start needs only
// this; the host window and popup menus in host.ts load with the window manager.
import * as bridge from '../framework/bridge';
import type { EventHandler, Unlisten } from '../framework/bridge';

export interface Bridge {
  label(): string;
  invoke<T = unknown>(command: string, args?: object): Promise<T>;
  listen<T = unknown>(event: string, handler: EventHandler<T>): Promise<Unlisten>;
  emit(event: string, payload?: unknown): Promise<void>;
  emitTo(target: string, event: string, payload?: unknown): Promise<void>;
}

export const hostBridge: Bridge = {
  label: bridge.label,
  invoke: bridge.invoke,
  listen: bridge.listen,
  emit: bridge.emit,
  emitTo: bridge.emitTo,
};
