import { emitTo, listen, type HostEvent, type Unlisten } from '../framework/bridge';
import type { Container } from '../framework/container';

/** A value that survives the trip through JSON. */
export type Json = null | boolean | number | string | Json[] | { [key: string]: Json };

/**
 * The services and methods that another window may call in this one. A call for anything else is
 * refused by the receiver. Every feature that sends a call across windows adds its pair here;
 * calls that carry an inner call (the window service's "sendResult" and "run") are checked again
 * against this list for the inner service and method by whoever runs them.
 */
export const REMOTE_CALLABLE: Record<string, readonly string[]> = {
  window: [
    'toast',
    'sendResult',
    'run',
    'focused',
    'ensureWindowIsVisible',
    'popover',
    'sheet',
    'answerMayClose',
    'close',
    'minimize',
    'maximize',
    'openOnWeb',
    'separate',
    'tileLeft',
    'tileRight',
  ],
  toast: ['blank', 'success', 'error'],
  audio: ['play', 'pause', 'stop', 'toggle', 'seek', 'speed', 'loadClips'],
  router: ['push', 'match'],
  stage: ['pushScreen', 'pushSheet', 'pushModal'],
  notes: ['claim', 'ownerOtherThan', 'release'],
  follow: ['select', 'publish', 'follow', 'unfollow'],
  preferences: ['toggleParagraph', 'toggleInterleave', 'setUnifiedBible', 'setLayoutMode', 'setLayoutColumn'],
  bible: ['changeSecondary'],
  share: ['share'],
};

/** Whether another window may call `method` of the service `target` here. */
export function isRemoteCallable(target: unknown, method: unknown): boolean {
  if (typeof target !== 'string' || typeof method !== 'string') return false;
  if (!Object.hasOwn(REMOTE_CALLABLE, target)) return false;
  const methods = REMOTE_CALLABLE[target];
  return Array.isArray(methods) && methods.includes(method);
}

export class RemoteCallRefused extends Error {
  constructor(
    readonly target: unknown,
    readonly method: unknown,
    reason: string,
  ) {
    super(`Refused remote call ${String(target)}.${String(method)}: ${reason}`);
    this.name = 'RemoteCallRefused';
  }
}

/** The one-way message with which a window asks another to call a method of one of its services. */
export class RemoteCall {
  static readonly channel = 'tray:invoke';

  constructor(
    readonly target: string,
    readonly method: string,
    readonly args: unknown[] = [],
  ) {}

  /** Sends the call to one window; resolves once the host has taken the event. */
  emit(to = 'main'): Promise<void> {
    return emitTo(to, RemoteCall.channel, { target: this.target, method: this.method, args: this.args });
  }

  /**
   * Listens for calls to this window. Only calls that another page of this application sent
   * through the host (the event names its sender's window label) reach the handler; the payload
   * must have a text target and method and a list of arguments.
   */
  static listen(handler: { handle(call: RemoteCall, source: string): unknown }): Promise<Unlisten> {
    return listen(RemoteCall.channel, (event: HostEvent) => {
      const call = RemoteCall.from(event);
      if (call) handler.handle(call, event.source as string);
    });
  }

  static from(event: HostEvent): RemoteCall | null {
    if (typeof event.source !== 'string' || event.source === '') return null;
    const payload = event.payload as { target?: unknown; method?: unknown; args?: unknown } | null;
    if (typeof payload !== 'object' || payload === null) return null;
    const { target, method, args } = payload;
    if (typeof target !== 'string' || typeof method !== 'string') return null;
    if (args !== undefined && !Array.isArray(args)) return null;
    return new RemoteCall(target, method, (args as unknown[] | undefined) ?? []);
  }
}

/**
 * Runs received calls on this window's services. The result, and the outcome of a returned
 * promise, are dropped; a failure stays here (reported to `onFailure`, the console by default).
 */
export class RemoteCallHandler {
  constructor(
    readonly container: Container,
    readonly onFailure: (error: unknown, call: RemoteCall) => void = (error) => console.error(error),
  ) {}

  handle(call: RemoteCall): void {
    try {
      const result = this.run(call.target, call.method, call.args);
      if (result instanceof Promise) result.catch((error) => this.onFailure(error, call));
    } catch (error) {
      this.onFailure(error, call);
    }
  }

  /** Calls an allowed method of a service of this window; the window manager uses it for inner calls. */
  run(target: string, method: string, args: unknown[]): unknown {
    if (!isRemoteCallable(target, method)) throw new RemoteCallRefused(target, method, 'not on the list of remote calls');
    // A service whose code loads after the start answers once it is there, calls in arrival order.
    if (this.container.loadsLater(target)) {
      return this.container.ready(target).then(() => this.run(target, method, args));
    }
    if (!this.container.bound(target)) throw new RemoteCallRefused(target, method, 'no such service in this window');
    const service = this.container.make(target) as Record<string, unknown> | null;
    if (typeof service !== 'object' && typeof service !== 'function') {
      throw new RemoteCallRefused(target, method, 'no such service in this window');
    }
    if (service === null || service === (this.container as unknown)) throw new RemoteCallRefused(target, method, 'not a service');
    const member = (service as Record<string, unknown>)[method];
    if (typeof member !== 'function') throw new RemoteCallRefused(target, method, 'no such method');
    return (member as (...args: unknown[]) => unknown).apply(service, args);
  }
}
