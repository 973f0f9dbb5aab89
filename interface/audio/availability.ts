// Keeps the main player's controls in line with the connection, the primary Bible's audio, the
// voice and what is loaded; stops Bible audio when the reader moves; disables the player after a
// playback error. Each rule acts once per real change: it remembers the key it last acted on.
import { subscribe } from 'valtio/vanilla';
import { label } from '../framework/bridge';
import { languageCode, type BiblePlayable } from './playables';
import type { AudioState } from './state';

export const AUDIO_ERROR_MESSAGES: Readonly<Record<string, string>> = {
  bible: 'The audio for this chapter is not available in the currently selected voice.',
  radio: 'This radio station is currently unavailable for playback. Please try again later.',
};

/** The part of the player the rules read and drive; the player ("audio") is one. */
export interface AvailabilityAudio extends Pick<AudioState, 'activePlayable' | 'error' | 'playing' | 'src'> {
  enable(): unknown;
  disable(): unknown;
  pause(): unknown;
  stop(): unknown;
  available(playable?: BiblePlayable | null): Promise<boolean>;
}

export interface AvailabilityBibles {
  primary(): BiblePlayable | null;
  subscribe?(listener: () => void): () => void;
}

export interface AvailabilityPreferences {
  readonly voice: string;
}

export interface AvailabilityDeps {
  /** Answers whether the network is reachable (the connectivity check). */
  connectivity?: () => Promise<boolean>;
  /** Where "online" and "offline" are heard; null for none. */
  target?: Pick<Window, 'addEventListener' | 'removeEventListener'> | null;
  onlineFlag?: () => boolean;
}

/** The loaded resource's category, "bible" for anything else. */
export function errorCategory(audio: Pick<AvailabilityAudio, 'activePlayable'>): string {
  const active = audio.activePlayable;
  return active?.entity === 'resource' ? active.category || 'bible' : 'bible';
}

function subscribeTo(value: unknown, listener: () => void): () => void {
  const store = value as { subscribe?: (l: () => void) => () => void };
  if (typeof store?.subscribe === 'function') return store.subscribe(listener);
  try {
    return subscribe(value as object, listener);
  } catch {
    return () => {};
  }
}

export class AudioAvailability {
  online: boolean;
  availability: string | null = null;
  position: { voice: string | null; location: string | null } | null = null;
  failure: string | null = null;

  constructor(
    readonly audio: AvailabilityAudio,
    readonly bibles: AvailabilityBibles,
    readonly preferences: AvailabilityPreferences,
    readonly deps: AvailabilityDeps = {},
  ) {
    const flag = deps.onlineFlag ?? (() => typeof navigator === 'undefined' || navigator.onLine !== false);
    this.online = flag();
  }

  start(): () => void {
    const target = this.deps.target === undefined ? (typeof window === 'undefined' ? null : window) : this.deps.target;
    const goOnline = () => this.setOnline(true);
    const goOffline = () => this.setOnline(false);
    target?.addEventListener('online', goOnline);
    target?.addEventListener('offline', goOffline);
    let live = true;
    this.deps
      .connectivity?.()
      .then((online) => live && this.setOnline(online))
      .catch(() => {});
    const update = () => live && this.update();
    const stops = [subscribeTo(this.bibles, update), subscribeTo(this.preferences, update), subscribe(this.audio, update)];
    this.update();
    return () => {
      live = false;
      for (const stop of stops) stop();
      target?.removeEventListener('online', goOnline);
      target?.removeEventListener('offline', goOffline);
    };
  }

  setOnline(online: boolean): void {
    this.online = online;
    this.update();
  }

  update(): void {
    this.enableRule();
    this.stopOnMove();
    this.disableOnError();
  }

  enableRule(): void {
    const primary = this.bibles.primary();
    const pattern = primary?.audio() ?? null;
    const loaded = this.audio.activePlayable?.key ?? null;
    const key = [pattern, primary ? languageCode(primary) : null, this.online, loaded, this.preferences.voice].join('|');
    if (key === this.availability) return;
    this.availability = key;
    if (loaded && this.online) {
      this.audio.enable();
      return;
    }
    if (!this.online || !primary || !pattern) {
      void this.audio.available(null);
      this.audio.disable();
      return;
    }
    this.audio.enable();
    this.audio.available(primary as never).catch(() => {});
  }

  stopOnMove(): void {
    const primary = this.bibles.primary();
    const next = {
      voice: primary ? `${languageCode(primary)}:${this.preferences.voice}` : null,
      location: primary ? `${primary.state.book}:${primary.state.chapter}` : null,
    };
    const previous = this.position ?? next;
    this.position = next;
    const entity = this.audio.activePlayable?.entity ?? null;
    const voiceChanged = previous.voice !== next.voice && (entity === 'bible' || entity === 'item');
    const moved = previous.location !== next.location && entity === 'bible';
    if (voiceChanged || moved) this.audio.stop();
  }

  disableOnError(): void {
    const key = [this.audio.error, this.audio.src, errorCategory(this.audio)].join('|');
    if (key === this.failure) return;
    this.failure = key;
    if (!this.audio.error) return;
    if (this.audio.playing) this.audio.pause();
    this.audio.disable();
  }
}

/** Turns a new playback error into a toast in the focused window (never the tray popover). */
export class AudioErrorNotifier {
  failed = false;
  playing = false;

  constructor(
    readonly audio: AvailabilityAudio,
    readonly show: (message: string) => void,
    readonly focused: () => boolean = () => typeof document !== 'undefined' && document.hasFocus(),
    readonly windowLabel: () => string = label,
  ) {}

  start(): () => void {
    return subscribe(this.audio, () => this.changed());
  }

  changed(): void {
    const { error, playing } = this.audio;
    const isNew = error && !this.failed && (playing || this.playing);
    this.failed = error;
    this.playing = playing;
    if (!isNew || !this.focused() || this.windowLabel() === 'tray') return;
    const category = errorCategory(this.audio);
    this.show(AUDIO_ERROR_MESSAGES[category] ?? AUDIO_ERROR_MESSAGES.bible);
  }
}
