// The player's code, loaded after the window's start: the stand-in becomes the player and the
// player's rules start.
import { ConnectivityCheck } from '../data/connectivity';
import type { Container } from '../framework/container';
import { toast } from '../shell/toasts';
import { AudioPlayer, type AudioBibles, type AudioPreferences } from './AudioPlayer';
import { AudioErrorNotifier } from './availability';
import { AudioStateBroadcaster, forwardAudio } from './forwarding';
import { becomePlayer } from './pending';

async function reachable(): Promise<boolean> {
  return new ConnectivityCheck().online();
}

/** Makes `audio` the window's player and starts it; answers its stoppers. */
export function startPlayer(audio: object, container: Container, { elsewhere, broadcasts }: { elsewhere: boolean; broadcasts: boolean }): (() => void)[] {
  const player = becomePlayer(audio, new AudioPlayer(container.make<AudioPreferences>('preferences'), container.make<AudioBibles>('bible')));
  if (elsewhere) forwardAudio(player);
  const stops: (() => void)[] = [];
  try {
    stops.push(player.start({ connectivity: reachable }));
  } catch (error) {
    console.error('Failed to start the audio player.', error);
  }
  stops.push(new AudioErrorNotifier(player, (message) => toast.error(message)).start());
  // The other windows' controls show what the main player does.
  if (broadcasts) stops.push(new AudioStateBroadcaster(player).start());
  return stops;
}
