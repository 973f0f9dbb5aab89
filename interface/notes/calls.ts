// Answered calls into other windows for the note locks, on the shell's cross-window call message:
// the call goes out as the window service's "sendResult" with a fresh id, and the answer comes back
// to every window on "window:result". The window manager answers these calls in every window; until
// a window has one, the notes provider answers the note store's own calls here.
import { emit, emitTo, listen, type HostEvent, type Unlisten } from '../framework/bridge';
import { isRemoteCallable, RemoteCall } from '../shell/remote';

export const RESULT_EVENT = 'window:result';

export interface CallBridge {
  emit(event: string, payload: unknown): Promise<void>;
  emitTo(target: string, event: string, payload: unknown): Promise<void>;
  listen(event: string, handler: (event: HostEvent) => void): Promise<Unlisten>;
}

const hostBridge: CallBridge = { emit, emitTo, listen };

type Invoke = (label: string, service: string, method: string, ...args: unknown[]) => Promise<unknown>;

/** Runs a service method in another window and resolves with its answer; no time limit of its own. */
export function answeredInvoke(bridge: CallBridge = hostBridge, newId: () => string = () => crypto.randomUUID()): Invoke {
  return async (label, service, method, ...args) => {
    const id = newId();
    let stop: Unlisten = () => {};
    const answer = new Promise<unknown>((resolve, reject) => {
      const ready = bridge.listen(RESULT_EVENT, (event) => {
        const result = event.payload as { id?: unknown; value?: unknown; error?: unknown } | null;
        // Only the called window answers this id.
        if (!result || result.id !== id || event.source !== label) return;
        stop();
        if (Object.hasOwn(result, 'error')) reject(new Error(String(result.error)));
        else resolve(result.value ?? null);
      });
      ready.then(
        (unlisten) => {
          stop = unlisten;
          bridge
            .emitTo(label, RemoteCall.channel, { target: 'window', method: 'sendResult', args: [id, service, method, ...args] })
            .catch((error) => (unlisten(), reject(error)));
        },
        reject,
      );
    });
    return answer;
  };
}

/**
 * Answers other windows' answered calls to the note store of this window. Only "sendResult" calls
 * whose inner call is an allowed method of "notes" are run; everything else is left to others.
 */
export function answerNoteCalls(notes: object, bridge: CallBridge = hostBridge): Promise<Unlisten> {
  return bridge.listen(RemoteCall.channel, (event) => {
    const call = RemoteCall.from(event);
    if (!call || call.target !== 'window' || call.method !== 'sendResult') return;
    const [id, service, method, ...args] = call.args;
    if (typeof id !== 'string' || service !== 'notes' || !isRemoteCallable(service, method)) return;
    const member = (notes as Record<string, unknown>)[method as string];
    if (typeof member !== 'function') return;
    const reply = (payload: Record<string, unknown>) =>
      bridge.emit(RESULT_EVENT, payload).catch(() => bridge.emit(RESULT_EVENT, { id, value: null }));
    Promise.resolve()
      .then(() => (member as (...a: unknown[]) => unknown).apply(notes, args))
      .then(
        (value) => reply({ id, value: value ?? null }),
        (error: unknown) => reply({ id, error: error instanceof Error ? error.message : String(error) }),
      )
      .catch(() => undefined);
  });
}
