/**
 * Wires the player "audio" into a window: in the main window (and on the plain web) it plays and
 * keeps itself enabled where audio exists; in the host's other windows it forwards its playing
 * operations to "main" and mirrors the main player's state. Every window turns a new playback
 * error into a toast. The player's code loads after the window has started, or at its first use;
 * until then the service is its stand-in (`pending.ts`).
 */
import { proxy } from 'valtio/vanilla';
import { ServiceProvider } from '../framework/application';
import type { Container } from '../framework/container';
import { createFacade } from '../framework/facade';
import { label } from '../framework/bridge';
import { afterStart } from '../framework/later';
import { isNativeDesktop } from '../framework/platform';
import type { AudioPlayer } from './AudioPlayer';
import { awaitPlayer, PendingAudio } from './pending';

export const AudioFacade = createFacade<AudioPlayer>('audio');

/** Whether this window's player only forwards and mirrors. */
export function playsElsewhere(nativeDesktop: boolean, windowLabel: string): boolean {
  return nativeDesktop && windowLabel !== 'main';
}

export class AudioServiceProvider extends ServiceProvider {
  private stops: (() => void)[] = [];
  private live = true;

  constructor(
    readonly nativeDesktop: boolean = isNativeDesktop,
    readonly windowLabel: () => string = label,
  ) {
    super();
  }

  override register(container: Container): void {
    container.reactive('audio', () => proxy(new PendingAudio()));
  }

  override boot(container: Container): void {
    this.live = true;
    const audio = container.make<object>('audio');
    const { nativeDesktop } = this;
    const windowLabel = this.windowLabel();
    const wake = afterStart(async () => {
      const { startPlayer } = await import('./player');
      if (!this.live) return;
      this.stops.push(...startPlayer(audio, container, { elsewhere: playsElsewhere(nativeDesktop, windowLabel), broadcasts: nativeDesktop && windowLabel === 'main' }));
    }, 'the audio player');
    awaitPlayer(audio, wake);
  }

  override destroy(): void {
    this.live = false;
    for (const stop of this.stops.splice(0)) stop();
  }
}
