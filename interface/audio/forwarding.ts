// The player across windows: "main" broadcasts its state after every batch of changes and on
// request; every other window forwards its playing operations to "main" and mirrors that state.
import { subscribe } from 'valtio/vanilla';
import { emit, listen, type HostEvent, type Unlisten } from '../framework/bridge';
import { RemoteCall } from '../shell/remote';
import { MIRRORED_FIELDS, type AudioPlayer } from './AudioPlayer';
import { playableKey, type Playable, type PlayableDescription } from './playables';

export const AUDIO_STATE_EVENT = 'tray:audio:state';
export const AUDIO_REQUEST_EVENT = 'tray:audio:request';

/** The playing operations that act only in "main". */
export const FORWARDED_AUDIO_METHODS = ['play', 'pause', 'stop', 'toggle', 'seek', 'speed', 'loadClips'] as const;

export type TrayAudioState = Pick<AudioPlayer, (typeof MIRRORED_FIELDS)[number]> & {
  activePlayable: PlayableDescription | null;
};

export interface AudioEvents {
  emit(event: string, payload?: unknown): Promise<void>;
  listen(event: string, handler: (event: HostEvent) => void): Promise<Unlisten>;
}

const hostEvents: AudioEvents = { emit, listen };

/** Stops listening once the registration resolves, even when stopped before that. */
function stopper(pending: Promise<Unlisten>): Unlisten {
  let stopped = false;
  let unlisten: Unlisten | null = null;
  pending.then(
    (stop) => (stopped ? stop() : (unlisten = stop)),
    (error) => console.error('Failed to listen for the audio state.', error),
  );
  return () => {
    stopped = true;
    unlisten?.();
  };
}

export function audioState(audio: AudioPlayer): TrayAudioState {
  const state = { activePlayable: audio.activePlayable ? { ...audio.activePlayable } : null } as TrayAudioState;
  for (const field of MIRRORED_FIELDS) (state as Record<string, unknown>)[field] = audio[field];
  return state;
}

/**
 * A service whose named methods act in another window: `wrap` puts a proxy in front of the
 * instance's prototype, so a forwarded name sends the call as a `RemoteCall` and answers the
 * instance at once, a replaced name answers its replacement, and every other name is the
 * instance's own. Arguments travel as JSON.
 */
export class ServiceForwarder {
  readonly forwarded = new Set<string>();
  readonly replaced = new Map<string, unknown>();

  constructor(
    readonly service: string,
    readonly to = 'main',
  ) {}

  forward(names: readonly string[]): this {
    for (const name of names) this.forwarded.add(name);
    return this;
  }

  replace(map: Record<string, unknown>): this {
    for (const [name, value] of Object.entries(map)) this.replaced.set(name, value);
    return this;
  }

  wrap<T extends object>(instance: T): T {
    const { forwarded, replaced, service, to } = this;
    const prototype = Object.getPrototypeOf(instance) as object;
    const front = new Proxy(prototype, {
      get(target, key, receiver) {
        if (typeof key === 'string') {
          if (replaced.has(key)) return replaced.get(key);
          if (forwarded.has(key)) {
            return function forwardedCall(this: unknown, ...args: unknown[]) {
              new RemoteCall(service, key, args).emit(to).catch((error) => console.error(`Failed to send ${service}.${key}.`, error));
              return this ?? instance;
            };
          }
        }
        return Reflect.get(target, key, receiver);
      },
    });
    Object.setPrototypeOf(instance, front);
    return instance;
  }
}

/** Sends the main player's state to every window: now, after each batch of changes, on request. */
export class AudioStateBroadcaster {
  constructor(
    readonly audio: AudioPlayer,
    readonly events: AudioEvents = hostEvents,
    readonly onChange: () => void = () => {},
  ) {}

  broadcast(): void {
    this.events.emit(AUDIO_STATE_EVENT, audioState(this.audio)).catch((error) => console.error('Failed to send the audio state.', error));
  }

  start(): Unlisten {
    // valtio gathers the changes of one turn of the event loop into one call.
    const unsubscribe = subscribe(this.audio, () => {
      this.broadcast();
      this.onChange();
    });
    const stopRequests = stopper(this.events.listen(AUDIO_REQUEST_EVENT, () => this.broadcast()));
    this.broadcast();
    return () => {
      unsubscribe();
      stopRequests();
    };
  }
}

/** Keeps a window's player in step with the state messages of "main". */
export class TrayAudioMirror {
  private model: Playable | null = null;

  constructor(readonly audio: AudioPlayer) {}

  apply(message: TrayAudioState): void {
    if (typeof message !== 'object' || message === null) return;
    if (this.audio.playable) this.model = this.audio.playable;
    const target = this.audio as unknown as Record<string, unknown>;
    for (const field of MIRRORED_FIELDS) if (field in message) target[field] = message[field];
    const active = message.activePlayable ?? null;
    this.audio.activePlayable = active;
    this.audio.playable = this.model && active && playableKey(this.model) === active.key ? this.model : null;
  }
}

/** Mirrors "main" in this window; answers the stopper. Only the main window's messages count. */
export function mirrorAudio(audio: AudioPlayer, events: AudioEvents = hostEvents): Unlisten {
  const mirror = new TrayAudioMirror(audio);
  const pending = events.listen(AUDIO_STATE_EVENT, (event) => {
    if (event.source !== 'main') return;
    mirror.apply(event.payload as TrayAudioState);
  });
  const stop = stopper(pending);
  void pending.then(() => events.emit(AUDIO_REQUEST_EVENT)).catch((error) => console.error('Failed to ask for the audio state.', error));
  return stop;
}

/** In a window other than "main": the playing operations go to "main", `start` mirrors it. */
export function forwardAudio(audio: AudioPlayer, events: AudioEvents = hostEvents): AudioPlayer {
  return new ServiceForwarder('audio', 'main')
    .forward(FORWARDED_AUDIO_METHODS)
    .replace({ start: () => mirrorAudio(audio, events) })
    .wrap(audio);
}
