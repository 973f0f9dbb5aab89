// What every window's controls show of the player, as it stands before anything is loaded; the
// player and its stand-in start from it.
import type { PlayableDescription } from './playables';

export class AudioState {
  enabled = false;
  playing = false;
  started = false;
  loading = false;
  error = false;
  time = 0;
  duration = 0;
  rate = 1;
  src: string | null = null;
  activePlayable: PlayableDescription | null = null;
  bibleAudioAvailable = false;
  title = '';
}
