// The service "audio": one media element per window driven by a queue of clips, with the state the
// controls watch. Only the main window's player makes sound; elsewhere the playing operations are
// forwarded to "main" and the state is mirrored from it (see `forwarding.ts`).
import { ref } from 'valtio/vanilla';
import { AudioState } from './state';
import { AudioAvailability, type AvailabilityBibles, type AvailabilityDeps } from './availability';
import type { VX } from '../bible/verses';
import {
  describePlayable,
  fillPattern,
  isBiblePlayable,
  isItemPlayable,
  languageCode,
  playableKey,
  playableTitle,
  alignmentUrl,
  type BiblePlayable,
  type Clip,
  type Playable,
  type PlayableDescription,
  type ResourcePlayable,
} from './playables';
import { buildClips, exists, itemAvailable, streamOf, type ClipDeps, type Fetcher } from './clips';

export const PLAYBACK_RATES = [0.5, 0.75, 1, 1.25, 1.5, 1.75, 2] as const;

/** The part of an audio element the player drives. */
export interface MediaElement {
  src: string;
  currentTime: number;
  readonly duration: number;
  readonly paused: boolean;
  playbackRate: number;
  play(): Promise<void> | void;
  pause(): void;
  load(): void;
  removeAttribute(name: string): void;
  addEventListener(type: string, listener: () => void): void;
}

export interface AudioPreferences {
  readonly voice: string;
}

export type AudioBibles = AvailabilityBibles;

export interface AudioPlayerDeps {
  element?: MediaElement;
  fetch?: Fetcher;
  now?: () => number;
  log?: Pick<Console, 'error'>;
}

export interface LoadOptions {
  autoplay?: boolean;
  /** A verse id to start at (Bible chapters). */
  from?: VX | null;
}

/** The fields every window shows, which "main" sends to the others. */
export const MIRRORED_FIELDS = [
  'enabled',
  'playing',
  'started',
  'loading',
  'error',
  'time',
  'duration',
  'rate',
  'src',
  'bibleAudioAvailable',
  'title',
] as const;

function defaultElement(): MediaElement {
  if (typeof document === 'undefined') throw new Error('No document to make an audio element in.');
  const element = document.createElement('audio');
  element.preload = 'auto';
  return element;
}

export class AudioPlayer extends AudioState {
  element: MediaElement;
  shouldPlayOnLoad = false;
  lastUpdate = 0;
  listenersBound = false;
  loads = 0;
  clipQueue: Clip[] = [];
  clipIndex = 0;
  pendingSeek: number | null = null;

  // Held apart from the watched state: the stores have their own watchers, and a change of a
  // preference is no change of the player.
  private readonly io: {
    fetch: Fetcher;
    now: () => number;
    log: Pick<Console, 'error'>;
    preferences: AudioPreferences;
    bibles: AudioBibles;
    playable: Playable | null;
    /** The answers on their way to HEAD requests, by address. */
    asking: Map<string, Promise<boolean>>;
  };

  constructor(preferences: AudioPreferences, bibles: AudioBibles, deps: AudioPlayerDeps = {}) {
    super();
    this.element = ref(deps.element ?? defaultElement());
    this.io = ref({
      fetch: deps.fetch ?? ((url, init) => fetch(url, init)),
      now: deps.now ?? (() => Date.now()),
      log: deps.log ?? console,
      preferences,
      bibles,
      playable: null,
      asking: new Map(),
    });
  }

  /** The playable object last loaded in this window (models are never watched through the player). */
  get playable(): Playable | null {
    return this.io.playable;
  }

  set playable(playable: Playable | null) {
    this.io.playable = playable;
  }

  get preferences(): AudioPreferences {
    return this.io.preferences;
  }

  get bibles(): AudioBibles {
    return this.io.bibles;
  }

  // ---- statics of playables ----

  static key(playable: Playable): string {
    return playableKey(playable);
  }

  static describe(playable: Playable): PlayableDescription {
    return describePlayable(playable);
  }

  static title(playable: Playable): string {
    return playableTitle(playable);
  }

  // ---- derived ----

  get remaining(): number {
    return this.duration - this.time;
  }

  get progress(): number {
    return this.duration > 0 ? this.time / this.duration : 0;
  }

  get paused(): boolean {
    return this.element.paused;
  }

  // ---- life ----

  /**
   * In the main window (and on the plain web): starts the availability coordinator and answers its
   * stopper. In the host's other windows this is replaced by the mirror of the main player.
   */
  start(deps: AvailabilityDeps = {}): () => void {
    return new AudioAvailability(this, this.bibles, this.preferences, deps).start();
  }

  // ---- controls ----

  enable(): this {
    this.enabled = true;
    return this;
  }

  disable(): this {
    this.enabled = false;
    return this;
  }

  play(): this {
    if (!this.enabled) return this;
    if (this.loading) {
      this.shouldPlayOnLoad = true;
      return this;
    }
    this.shouldPlayOnLoad = false;
    this.askToPlay(true);
    return this;
  }

  pause(): this {
    this.shouldPlayOnLoad = false;
    this.element.pause();
    return this;
  }

  stop(): this {
    this.shouldPlayOnLoad = false;
    this.clipQueue = [];
    this.clipIndex = 0;
    this.pendingSeek = null;
    const element = this.element;
    element.pause();
    try {
      element.currentTime = 0;
    } catch {
      // an element without a source may refuse a position
    }
    element.removeAttribute('src');
    element.load();
    this.playing = false;
    this.started = false;
    this.loading = false;
    this.error = false;
    this.enabled = false;
    this.time = 0;
    this.duration = 0;
    this.src = null;
    this.playable = null;
    this.activePlayable = null;
    this.title = '';
    return this;
  }

  toggle(): this {
    return this.playing ? this.pause() : this.play();
  }

  /**
   * Moves to a position. A clip with an end is a passage cut out of its recording (a plan's
   * reading): the position stays between its start and end, so a step past either edge lands on
   * it instead of leaving the passage. A clip without an end is a whole recording that merely
   * started somewhere (a chapter played from a verse): it can be sought anywhere in the file.
   */
  seek(seconds: number): this {
    let target = Number(seconds);
    if (!Number.isFinite(target)) return this;
    const clip = this.clipQueue[this.clipIndex];
    const cut = clip !== undefined && clip.end !== null && clip.end !== undefined;
    const lower = cut ? (clip.start ?? 0) : 0;
    const upper = cut ? clip.end! : Number.isFinite(this.duration) && this.duration > 0 ? this.duration : Infinity;
    target = Math.min(Math.max(target, lower), upper);
    this.element.currentTime = target;
    this.time = target;
    return this;
  }

  speed(): this {
    const at = PLAYBACK_RATES.indexOf(this.rate as (typeof PLAYBACK_RATES)[number]);
    const next = at === -1 ? PLAYBACK_RATES[0] : PLAYBACK_RATES[(at + 1) % PLAYBACK_RATES.length];
    this.rate = next;
    this.element.playbackRate = next;
    return this;
  }

  // ---- loading ----

  async load(playable: Playable, { autoplay = false, from = null }: LoadOptions = {}): Promise<boolean> {
    if (autoplay) this.askToPlay(false);
    const load = ++this.loads;
    this.begin(autoplay);
    this.playable = playable;
    const description = describePlayable(playable);
    this.activePlayable = description;
    this.title = description.title;
    const clips = await buildClips(this.clipDeps(), playable, from);
    if (load !== this.loads) return false;
    // Described again: a Bible's book names may have arrived while its clips were built.
    return this.loadClips(describePlayable(playable), clips, autoplay);
  }

  loadClips(description: PlayableDescription, clips: Clip[], autoplay = false): boolean {
    if (autoplay) this.askToPlay(false);
    this.loads++;
    this.begin(autoplay);
    if (this.playable && playableKey(this.playable) !== description?.key) this.playable = null;
    this.activePlayable = description ?? null;
    this.title = description?.title ?? '';
    if (!Array.isArray(clips) || clips.length === 0) {
      this.stop();
      return false;
    }
    this.clipQueue = clips.map((c) => ({ src: c.src, start: c.start ?? 0, end: c.end ?? null }));
    this.clipIndex = 0;
    const first = this.clipQueue[0].start ?? 0;
    this.pendingSeek = first !== 0 ? first : null;
    this.replaceSource(this.clipQueue[0].src, autoplay);
    return true;
  }

  isLoaded(playable: Playable | null | undefined): boolean {
    return !!playable && this.activePlayable?.key === playableKey(playable);
  }

  /** The filled audio address of a Bible's current chapter, or null without a pattern. */
  pattern(bible: BiblePlayable): string | null {
    const pattern = bible.audio();
    return pattern ? fillPattern(pattern, languageCode(bible), this.preferences.voice) : null;
  }

  alignmentUrl(url: string): string {
    return alignmentUrl(url);
  }

  async available(playable?: Playable | null): Promise<boolean> {
    if (!playable) {
      this.bibleAudioAvailable = false;
      return false;
    }
    if (isBiblePlayable(playable)) {
      const url = this.pattern(playable);
      const result = url ? await this.exists(url) : false;
      const primary = this.bibles.primary();
      if (primary && languageCode(primary) === languageCode(playable)) this.bibleAudioAvailable = result;
      return result;
    }
    if (isItemPlayable(playable)) return itemAvailable(this.clipDeps(), playable);
    return (await streamOf(playable as ResourcePlayable)) !== null;
  }

  /**
   * Whether the address answers, asked once while an answer is on its way: the availability rule
   * and the chapter's play button ask for the same chapter together. A later call asks afresh.
   */
  private exists(url: string): Promise<boolean> {
    const asking = this.io.asking;
    let answer = asking.get(url);
    if (!answer) {
      answer = exists(this.io, url);
      asking.set(url, answer);
      // `exists` never rejects.
      void answer.then(() => asking.delete(url));
    }
    return answer;
  }

  /** The loaded playable's kind ("bible", "item", "resource"), or null. */
  get activeEntity(): string | null {
    return this.activePlayable?.entity ?? null;
  }

  // ---- the element ----

  private clipDeps(): ClipDeps {
    return {
      fetch: this.io.fetch,
      voice: () => this.preferences.voice,
      primary: () => this.bibles.primary(),
      log: this.io.log,
    };
  }

  private begin(autoplay: boolean): void {
    this.shouldPlayOnLoad = autoplay;
    this.loading = true;
    this.enabled = true;
    this.error = false;
  }

  /** Asks the element to play; a refusal (no source yet, autoplay policy) is ignored. */
  private askToPlay(markStarted: boolean): void {
    try {
      const result = this.element.play();
      if (result && typeof result.then === 'function') {
        result.then(
          () => {
            if (markStarted) this.started = true;
          },
          () => {},
        );
      } else if (markStarted) {
        this.started = true;
      }
    } catch {
      // refused
    }
  }

  private replaceSource(src: string, autoplay: boolean): void {
    if (autoplay) this.shouldPlayOnLoad = true;
    this.time = 0;
    this.duration = 0;
    this.started = false;
    this.loading = true;
    this.error = false;
    this.src = src;
    this.bindListeners();
    const element = this.element;
    element.src = src;
    element.playbackRate = this.rate;
    element.load();
    if (this.shouldPlayOnLoad || this.playing) this.askToPlay(false);
  }

  private bindListeners(): void {
    if (this.listenersBound) return;
    this.listenersBound = true;
    const element = this.element;
    element.addEventListener('timeupdate', () => {
      const now = this.io.now();
      if (now - this.lastUpdate >= 1000) {
        this.lastUpdate = now;
        this.time = element.currentTime;
      }
      this.advance(false);
    });
    element.addEventListener('ended', () => this.advance(true));
    element.addEventListener('loadedmetadata', () => {
      this.loading = false;
      this.duration = element.duration;
      if (this.shouldPlayOnLoad && element.paused) this.askToPlay(true);
      if (this.pendingSeek !== null) {
        element.currentTime = this.pendingSeek;
        this.time = this.pendingSeek;
        this.pendingSeek = null;
      }
    });
    element.addEventListener('playing', () => {
      this.playing = true;
      this.started = true;
    });
    element.addEventListener('play', () => {
      this.playing = true;
    });
    element.addEventListener('pause', () => {
      this.playing = false;
      this.time = element.currentTime;
    });
    element.addEventListener('error', () => {
      // Removing the source on stop is no error of a source.
      if (this.src === null) return;
      this.loading = false;
      this.error = true;
    });
  }

  private advance(atEnd: boolean): void {
    const clip = this.clipQueue[this.clipIndex];
    if (!clip) return;
    if (!atEnd && (clip.end === null || clip.end === undefined || this.element.currentTime < clip.end)) return;
    const next = this.clipQueue[this.clipIndex + 1];
    if (!next) {
      this.stop();
      return;
    }
    this.clipIndex++;
    this.pendingSeek = next.start ?? 0;
    this.replaceSource(next.src, true);
  }
}
