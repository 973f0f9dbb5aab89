// The service "audio" before the player's code has loaded: nothing loaded, not playing, its
// availability not yet known. A call waits for the code and then runs, in the order the calls came;
// the object then turns into the player itself, so whatever holds or watches it keeps doing so.
import { whenStarted } from '../framework/later';
import type { AudioPlayer } from './AudioPlayer';
import { AudioState } from './state';

type Wake = () => Promise<unknown>;

const wakes = new WeakMap<object, Wake>();

/** The controls answer the service at once, as the player's do. */
const CONTROLS = ['enable', 'disable', 'play', 'pause', 'stop', 'toggle', 'seek', 'speed', 'loadClips'] as const;

function later(audio: object, name: string, args: unknown[], wait: (wake: Wake) => Promise<unknown> = (wake) => wake()): Promise<unknown> {
  const wake = wakes.get(audio);
  if (!wake) return Promise.reject(new Error('The audio player has no code to load.'));
  return wait(wake).then(() => {
    const method = (audio as Record<string, unknown>)[name];
    // Still pending after the load: the load failed and said so; the call is not repeated forever.
    if (Object.getPrototypeOf(audio) === PendingAudio.prototype || typeof method !== 'function') return undefined;
    return (method as (...a: unknown[]) => unknown).apply(audio, args);
  });
}

export class PendingAudio extends AudioState {
  get remaining(): number {
    return 0;
  }

  get progress(): number {
    return 0;
  }

  get paused(): boolean {
    return true;
  }

  get activeEntity(): string | null {
    return null;
  }

  isLoaded(): boolean {
    return false;
  }

  load(...args: Parameters<AudioPlayer['load']>): Promise<boolean> {
    return later(this, 'load', args) as Promise<boolean>;
  }

  /** Answered once the window has started and the player is there: asking alone loads nothing sooner. */
  available(...args: Parameters<AudioPlayer['available']>): Promise<boolean> {
    return later(this, 'available', args, (wake) => whenStarted().then(wake)) as Promise<boolean>;
  }
}

for (const name of CONTROLS) {
  Object.defineProperty(PendingAudio.prototype, name, {
    configurable: true,
    writable: true,
    value: function control(this: PendingAudio, ...args: unknown[]) {
      later(this, name, args).catch((error: unknown) => console.error(`Failed to run audio.${name}.`, error));
      return name === 'loadClips' ? Array.isArray(args[1]) && args[1].length > 0 : this;
    },
  });
}

/** `audio` loads its player through `wake`, which resolves once it has become the player. */
export function awaitPlayer(audio: object, wake: Wake): void {
  wakes.set(audio, wake);
}

/**
 * Turns `audio` into `player`: its prototype and every field of the player, set through `audio`
 * so that its watchers hear the change.
 */
export function becomePlayer<T extends object>(audio: object, player: T): T {
  wakes.delete(audio);
  Object.setPrototypeOf(audio, Object.getPrototypeOf(player));
  Object.assign(audio, player);
  return audio as T;
}
