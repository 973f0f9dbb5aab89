// Test doubles for the audio service: a media element the test steps by hand, Bibles and stores.
import { proxy } from 'valtio/vanilla';
import { AudioPlayer, type MediaElement } from './AudioPlayer';
import type { Alignment, BiblePlayable } from './playables';

type Listener = () => void;

/** A media element whose loading, time and end the test drives; `play` resolves unless refused. */
export class FakeMedia implements MediaElement {
  src = '';
  currentTime = 0;
  duration = NaN;
  paused = true;
  playbackRate = 1;
  refusePlay = false;
  loadsCalled = 0;
  private listeners = new Map<string, Listener[]>();

  addEventListener(type: string, listener: Listener): void {
    this.listeners.set(type, [...(this.listeners.get(type) ?? []), listener]);
  }

  emit(type: string): void {
    for (const listener of this.listeners.get(type) ?? []) listener();
  }

  play(): Promise<void> {
    if (this.refusePlay || !this.src) return Promise.reject(new Error('NotAllowedError'));
    if (this.paused) {
      this.paused = false;
      this.emit('play');
    }
    return Promise.resolve();
  }

  pause(): void {
    if (this.paused) return;
    this.paused = true;
    this.emit('pause');
  }

  load(): void {
    this.loadsCalled++;
    this.duration = NaN;
  }

  removeAttribute(name: string): void {
    if (name === 'src') this.src = '';
  }

  /** The source's metadata arrives. */
  metadata(duration: number): void {
    this.duration = duration;
    this.emit('loadedmetadata');
    if (!this.paused) this.emit('playing');
  }

  /** Playback reaches `time`. */
  tick(time: number): void {
    this.currentTime = time;
    this.emit('timeupdate');
  }
}

/** A Bible model standing at a chapter, with the given audio pattern for every chapter. */
export function fakeBible(language = 'eng', book = 43, chapter = 3, pattern: string | null = 'https://a.test/:language/:voice/43/3.mp3'): BiblePlayable & { patterns: Map<string, string | null> } {
  const patterns = new Map<string, string | null>();
  return {
    state: { language, book, chapter },
    language: { iso3: language },
    patterns,
    audio: () => pattern,
    getBooks: async () => [],
    getBook: () => ({ canonical: book === 43 ? 'John' : 'Genesis' }),
    audioPatternFor: async (b, c) => (patterns.has(`${b}:${c}`) ? patterns.get(`${b}:${c}`)! : `https://a.test/:language/:voice/${b}/${c}.mp3`),
  };
}

/** A fetch over fixed answers: address -> JSON value (200), a status number, or an Error. */
export function fakeFetch(answers: Record<string, Alignment | number | Error>) {
  const asked: { url: string; method: string }[] = [];
  const fetcher = async (url: string, init?: RequestInit) => {
    asked.push({ url, method: init?.method ?? 'GET' });
    const answer = answers[url];
    if (answer instanceof Error) throw answer;
    if (answer === undefined) return { ok: false, status: 404, json: async () => ({}) };
    if (typeof answer === 'number') return { ok: answer >= 200 && answer < 300, status: answer, json: async () => ({}) };
    return { ok: true, status: 200, json: async () => answer };
  };
  return Object.assign(fetcher, { asked });
}

export function makePlayer({
  answers = {},
  voice = 'narrator_one',
  primary = fakeBible() as BiblePlayable | null,
}: { answers?: Record<string, Alignment | number | Error>; voice?: string; primary?: BiblePlayable | null } = {}) {
  const element = new FakeMedia();
  const fetch = fakeFetch(answers);
  const errors: unknown[][] = [];
  let now = 0;
  const preferences = proxy({ voice });
  const bibles = { current: primary, primary: () => bibles.current };
  const audio = proxy(
    new AudioPlayer(preferences, bibles, { element, fetch, now: () => now, log: { error: (...args: unknown[]) => void errors.push(args) } }),
  );
  return { audio, element, fetch, errors, preferences, bibles, advanceClock: (ms: number) => (now += ms) };
}

/** Lets pending promises and valtio's batched notifications run. */
export const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
