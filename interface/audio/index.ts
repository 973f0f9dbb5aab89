export { AudioPlayer, PLAYBACK_RATES, MIRRORED_FIELDS, type MediaElement, type LoadOptions } from './AudioPlayer';
export * from './playables';
export * from './clips';
export { AudioAvailability, AudioErrorNotifier, AUDIO_ERROR_MESSAGES, errorCategory } from './availability';
export {
  AudioStateBroadcaster,
  ServiceForwarder,
  TrayAudioMirror,
  mirrorAudio,
  forwardAudio,
  audioState,
  AUDIO_STATE_EVENT,
  AUDIO_REQUEST_EVENT,
  FORWARDED_AUDIO_METHODS,
  type TrayAudioState,
} from './forwarding';
export { AudioServiceProvider, AudioFacade } from './providers';
export { AudioButton, ProgressRing, formatTime } from './widgets';
export { useCurrentVerse } from './following';
