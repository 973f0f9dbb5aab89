import { describe, expect, it } from 'vitest';
import { proxy, subscribe } from 'valtio/vanilla';
import { AudioPlayer } from './AudioPlayer';
import { awaitPlayer, becomePlayer, PendingAudio } from './pending';
import { fakeBible, fakeFetch, FakeMedia, settle } from './testing';

const JOHN3 = 'https://a.test/eng/narrator_one/43/3.mp3';

/** A stand-in whose player code "loads" when the test says so. */
function standIn() {
  const audio = proxy(new PendingAudio()) as unknown as AudioPlayer;
  const element = new FakeMedia();
  const bibles = { primary: () => fakeBible() };
  const fetch = fakeFetch({ [JOHN3]: 200 });
  let arrive: () => void = () => {};
  const arrived = new Promise<void>((resolve) => (arrive = resolve));
  awaitPlayer(audio, () => arrived);
  const load = () => {
    becomePlayer(audio, new AudioPlayer({ voice: 'narrator_one' }, bibles, { element, fetch }));
    arrive();
    return settle();
  };
  return { audio, element, load };
}

describe('the player before its code has loaded', () => {
  it('reads as nothing loaded and not playing', () => {
    const { audio } = standIn();
    expect([audio.enabled, audio.playing, audio.started, audio.loading, audio.activePlayable, audio.progress, audio.isLoaded(fakeBible())]).toEqual([
      false, false, false, false, null, 0, false,
    ]);
  });

  it('keeps a press made before the code arrives: the clips load and play once it is there, calls in the order made', async () => {
    const { audio, element, load } = standIn();
    const description = { entity: 'bible', key: 'bible:eng:43:3', title: 'John 3' };
    expect(audio.loadClips(description, [{ src: JOHN3, start: 0, end: null }], true)).toBe(true);
    audio.speed();
    expect([audio.playing, audio.rate]).toEqual([false, 1]);
    await load();
    expect([audio.title, audio.rate, element.src, audio.enabled]).toEqual(['John 3', 1.25, JOHN3, true]);
    element.metadata(120);
    expect(audio.playing).toBe(true);
  });

  it('becomes the player in place: the object watched before the load is the one that changes', async () => {
    const { audio, load } = standIn();
    const heard: boolean[] = [];
    subscribe(audio, () => heard.push(audio.enabled));
    const loading = audio.load(fakeBible(), { autoplay: false });
    await load();
    expect(await loading).toBe(true);
    expect(audio).toBeInstanceOf(AudioPlayer);
    expect(heard.at(-1)).toBe(true);
    expect(audio.isLoaded(fakeBible())).toBe(true);
  });
});
