/**
 * The interface's one road to the native host: commands, events and the values the host injects
 * into every page before its scripts run (`window.__SWK_HOST__`). Pages without that object are
 * on the plain web and take the web branch here.
 */

export interface HostOs {
  name: string;
  version: string;
  arch: string;
  family: string;
}

export interface HostEvent<T = unknown> {
  event: string;
  payload: T;
  /** The sender's window label, null for the host itself. */
  source: string | null;
}

export type EventHandler<T = unknown> = (event: HostEvent<T>) => void;
export type Unlisten = () => void;

export interface HostObject {
  readonly label: string;
  readonly os: HostOs;
  invoke(command: string, args?: object): Promise<unknown>;
  listen(event: string, handler: EventHandler): Promise<Unlisten>;
}

declare global {
  interface Window {
    __SWK_HOST__?: HostObject;
  }
}

function host(): HostObject | undefined {
  return typeof window === 'undefined' ? undefined : window.__SWK_HOST__;
}

/** Whether the page runs inside the desktop host, tested at the moment of the call. */
export function isHost(): boolean {
  return host() !== undefined;
}

/** This window's label; "main" on the plain web. */
export function label(): string {
  return host()?.label ?? 'main';
}

/** The operating system as the host reports it; nothing on the plain web. */
export function os(): HostOs | null {
  return host()?.os ?? null;
}

/**
 * Calls a host command. Rejects with the host's error text, a plain string. On the plain web every
 * command is refused with the text "command <name> not found", as the host refuses unknown ones.
 */
export function invoke<T = unknown>(command: string, args: object = {}): Promise<T> {
  const target = host();
  if (!target) return Promise.reject(`command ${command} not found`);
  return target.invoke(command, args) as Promise<T>;
}

/** Web branch: events stay inside the page, which is the only window there is. */
const localHandlers = new Map<string, EventHandler[]>();

function deliverLocally(event: string, payload: unknown): void {
  for (const handler of [...(localHandlers.get(event) ?? [])]) {
    handler({ event, payload, source: label() });
  }
}

/** Registers an event handler; resolves with the function that removes it. */
export function listen<T = unknown>(event: string, handler: EventHandler<T>): Promise<Unlisten> {
  const target = host();
  if (target) return target.listen(event, handler as EventHandler);
  const handlers = localHandlers.get(event) ?? [];
  handlers.push(handler as EventHandler);
  localHandlers.set(event, handlers);
  return Promise.resolve(() => {
    const current = localHandlers.get(event) ?? [];
    const index = current.indexOf(handler as EventHandler);
    if (index !== -1) current.splice(index, 1);
  });
}

/** Sends an event to every window, this one included. */
export async function emit(event: string, payload: unknown = null): Promise<void> {
  if (!isHost()) {
    deliverLocally(event, payload);
    return;
  }
  await invoke('plugin:event|emit', { event, payload });
}

/** Sends an event to the window with the given label. */
export async function emitTo(target: string, event: string, payload: unknown = null): Promise<void> {
  if (!isHost()) {
    if (target === label()) deliverLocally(event, payload);
    return;
  }
  await invoke('plugin:event|emit_to', { target, event, payload });
}
