/**
 * Wires the player "audio" into a window: in the main window (and on the plain web) it plays and
 * keeps itself enabled where audio exists; in the host's other windows it forwards its playing
 * operations to "main" and mirrors the main player's state. Every window turns a new playback
 * error into a toast.
 */
import { proxy } from 'valtio/vanilla';
import { ServiceProvider } from '../framework/application';
import type { Container } from '../framework/container';
import { createFacade } from '../framework/facade';
import { label } from '../framework/bridge';
import { ConnectivityCheck } from '../data/connectivity';
import { isNativeDesktop } from '../sharing/platform';
import { toast } from '../shell/toasts';
import { AudioPlayer, type AudioBibles, type AudioPreferences } from './AudioPlayer';
import { AudioErrorNotifier } from './availability';
import { AudioStateBroadcaster, forwardAudio } from './forwarding';

export const AudioFacade = createFacade<AudioPlayer>('audio');

/** Whether this window's player only forwards and mirrors. */
export function playsElsewhere(nativeDesktop: boolean, windowLabel: string): boolean {
  return nativeDesktop && windowLabel !== 'main';
}

async function reachable(): Promise<boolean> {
  return new ConnectivityCheck().online();
}

export class AudioServiceProvider extends ServiceProvider {
  private stops: (() => void)[] = [];

  constructor(
    readonly nativeDesktop: boolean = isNativeDesktop,
    readonly windowLabel: () => string = label,
  ) {
    super();
  }

  override register(container: Container): void {
    const elsewhere = playsElsewhere(this.nativeDesktop, this.windowLabel());
    container.reactive(AudioPlayer, (c: Container) => {
      const audio = proxy(new AudioPlayer(c.make<AudioPreferences>('preferences'), c.make<AudioBibles>('bible')));
      return elsewhere ? forwardAudio(audio) : audio;
    });
    container.alias('audio', AudioPlayer);
    container.tag('audio', 'reactive');
  }

  override boot(container: Container): void {
    const audio = container.make<AudioPlayer>(AudioPlayer);
    try {
      this.stops.push(audio.start({ connectivity: reachable }));
    } catch (error) {
      console.error('Failed to start the audio player.', error);
    }
    this.stops.push(new AudioErrorNotifier(audio, (message) => toast.error(message)).start());
    // The other windows' controls show what the main player does.
    if (this.nativeDesktop && this.windowLabel() === 'main') this.stops.push(new AudioStateBroadcaster(audio).start());
  }

  override destroy(): void {
    for (const stop of this.stops.splice(0)) stop();
  }
}
