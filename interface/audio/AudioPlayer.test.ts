import { describe, expect, it } from 'vitest';
import { PLAYBACK_RATES } from './AudioPlayer';
import { alignmentUrl, fillPattern, playableKey, playableTitle, type ItemPlayable } from './playables';
import { bibleClips, itemClips } from './clips';
import { fakeBible, fakeFetch, makePlayer, settle } from './testing';

const JOHN3 = 'https://a.test/eng/narrator_one/43/3';
const bibleDescription = { entity: 'bible', key: 'bible:eng:43:3', title: 'John 3' };

describe('the player queue', () => {
  it('plays clips in order, reloading the same file for the next clip and seeking to its start, and stops after the last', async () => {
    const { audio, element } = makePlayer();
    audio.loadClips(bibleDescription, [
      { src: `${JOHN3}.mp3`, start: 12.5, end: 20 },
      { src: `${JOHN3}.mp3`, start: 40, end: 45 },
    ], true);
    expect([audio.loading, audio.enabled, audio.pendingSeek, element.src]).toEqual([true, true, 12.5, `${JOHN3}.mp3`]);

    element.metadata(300);
    expect([audio.loading, audio.duration, element.currentTime, audio.time, audio.pendingSeek]).toEqual([false, 300, 12.5, 12.5, null]);
    expect(audio.playing).toBe(true);

    element.tick(19.9);
    expect(audio.clipIndex).toBe(0);
    const loadsBefore = element.loadsCalled;
    element.tick(20);
    expect([audio.clipIndex, audio.pendingSeek, element.loadsCalled]).toEqual([1, 40, loadsBefore + 1]);
    element.metadata(300);
    expect(element.currentTime).toBe(40);

    element.tick(45);
    expect([audio.enabled, audio.src, audio.activePlayable, audio.title, audio.clipQueue, element.src]).toEqual([false, null, null, '', [], '']);
  });

  it('sets no pending seek for a first clip from 0 and stops at the file end of an open clip', () => {
    const { audio, element } = makePlayer();
    audio.loadClips(bibleDescription, [{ src: `${JOHN3}.mp3`, start: 0, end: null }]);
    expect(audio.pendingSeek).toBeNull();
    element.metadata(100);
    element.tick(99);
    expect(audio.src).not.toBeNull();
    element.emit('ended');
    expect([audio.src, audio.enabled]).toEqual([null, false]);
  });

  it('starts on metadata when play was asked while loading, and not when pause came before it', () => {
    const { audio, element } = makePlayer();
    element.refusePlay = true; // nothing plays before the source is ready
    audio.loadClips(bibleDescription, [{ src: `${JOHN3}.mp3`, end: null }]);
    audio.play();
    expect(audio.shouldPlayOnLoad).toBe(true);
    element.refusePlay = false;
    element.metadata(10);
    expect(audio.playing).toBe(true);

    const second = makePlayer();
    second.audio.loadClips(bibleDescription, [{ src: `${JOHN3}.mp3`, end: null }]);
    second.audio.play();
    second.audio.pause();
    second.element.metadata(10);
    expect(second.audio.playing).toBe(false);
  });

  it('drops a load that finishes after a newer one', async () => {
    let release!: (v: unknown) => void;
    const slow = new Promise((resolve) => (release = resolve));
    const { audio } = makePlayer();
    const first = fakeBible('eng', 43, 3);
    first.getBooks = () => slow; // its clip build waits on the book list
    const pending = audio.load(first);
    const newer = audio.load(fakeBible('eng', 1, 1, 'https://a.test/:language/:voice/1/1.mp3'));
    await expect(newer).resolves.toBe(true);
    release([]);
    await expect(pending).resolves.toBe(false);
    expect([audio.src, audio.activePlayable?.key]).toEqual(['https://a.test/eng/narrator_one/1/1.mp3', 'bible:eng:1:1']);
  });

  it('queues nothing and resets for a playable without clips', async () => {
    const { audio } = makePlayer();
    await expect(audio.load(fakeBible('eng', 43, 3, null))).resolves.toBe(false);
    expect([audio.enabled, audio.loading, audio.activePlayable]).toEqual([false, false, null]);
  });

  it('updates time at most once a second', () => {
    const { audio, element, advanceClock } = makePlayer();
    audio.loadClips(bibleDescription, [{ src: `${JOHN3}.mp3`, end: null }]);
    element.metadata(100);
    advanceClock(1000);
    element.tick(1);
    advanceClock(400);
    element.tick(1.4);
    expect(audio.time).toBe(1);
    advanceClock(600);
    element.tick(2);
    expect(audio.time).toBe(2);
  });

  it('steps the rate through the list and wraps from 2 to 0.5; an unknown rate goes to 0.5', () => {
    const { audio, element } = makePlayer();
    const seen = PLAYBACK_RATES.map(() => audio.speed().rate);
    expect(seen).toEqual([1.25, 1.5, 1.75, 2, 0.5, 0.75, 1]);
    expect(element.playbackRate).toBe(1);
    audio.rate = 3;
    expect(audio.speed().rate).toBe(0.5);
  });

  // Seeks as [to, lands at]: a plan's clip keeps its bounds, a chapter (from its start or from a
  // verse) reaches anywhere in the file.
  it.each([
    ['a plan reading cut from 10 s to 30 s', { start: 10, end: 30 }, 300, [[5, 10], [25, 25], [42, 30], [Number.NaN, 30]]],
    ['a chapter from its start', { end: null }, 60, [[-10, 0], [70, 60], [30, 30]]],
    ['a chapter played from a verse at 42 s', { start: 42, end: null }, 300, [[32, 32], [0, 0], [-10, 0], [120, 120], [400, 300]]],
  ] as const)('seeks within %s', (_name, clip, duration, seeks) => {
    const { audio, element } = makePlayer();
    audio.loadClips(bibleDescription, [{ src: `${JOHN3}.mp3`, ...clip }]);
    element.metadata(duration);
    expect(element.currentTime).toBe('start' in clip ? clip.start : 0);
    for (const [to, expected] of seeks) {
      audio.seek(to);
      expect([element.currentTime, audio.time]).toEqual([expected, expected]);
    }
  });

  it('does nothing on play while disabled and ignores a refused play', () => {
    const { audio, element } = makePlayer();
    audio.play();
    expect(audio.playing).toBe(false);
    audio.loadClips(bibleDescription, [{ src: `${JOHN3}.mp3`, end: null }]);
    element.metadata(10);
    element.refusePlay = true;
    expect(() => audio.play()).not.toThrow();
  });
});

describe('playables', () => {
  it('fills the first placeholders with encoded values only', () => {
    const cases: [string, string, string, string][] = [
      ['https://a.test/:language/:voice/1.mp3', 'spa', 'narrator_one', 'https://a.test/spa/narrator_one/1.mp3'],
      ['https://a.test/:voice/:language/:voice.mp3', 'eng', 'v', 'https://a.test/v/eng/:voice.mp3'],
      ['https://a.test/:language/:voice.mp3', 'eng', '$&/../x?y', 'https://a.test/eng/%24%26%2F..%2Fx%3Fy.mp3'],
    ];
    for (const [pattern, language, voice, filled] of cases) expect(fillPattern(pattern, language, voice)).toBe(filled);
  });

  it('finds the alignment beside the recording, keeping the query', () => {
    const cases = [
      ['https://a.test/1.mp3?v=2', 'https://a.test/1.json?v=2'],
      ['https://a.test/1.mp3', 'https://a.test/1.json'],
      ['https://a.test/stream', 'https://a.test/stream'],
      ['https://a.test/1.mp3.ogg', 'https://a.test/1.mp3.ogg'],
    ];
    for (const [url, json] of cases) expect(alignmentUrl(url)).toBe(json);
  });

  it('keys and titles every kind', () => {
    const item = (id: string | null): ItemPlayable => ({ id, scheduleId: 7, references: ['John 3:16', 'Genesis 1:1-3'], referenceMap: {}, title: 'Day 1' });
    const radio = { id: 'r1', category: 'radio', title: 'Station', attachments: () => [] };
    expect([playableKey(fakeBible('spa', 1, 2)), playableTitle(fakeBible('spa', 1, 2))]).toEqual(['bible:spa:1:2', 'Genesis 2']);
    expect(playableKey(item(null))).toBe('item:7:John3:16,Genesis1:1-3');
    expect(playableKey(item(null))).toBe(playableKey({ ...item(null), title: 'other' }));
    expect([playableKey(item('i9')), playableTitle(item('i9'))]).toEqual(['item:i9', 'John 3:16, Genesis 1:1-3']);
    expect(playableTitle({ ...item(null), references: [] })).toBe('Day 1');
    expect([playableKey(radio), playableTitle(radio)]).toEqual(['resource:r1', 'Station']);
  });

  it('starts a chapter at a verse from its alignment, at 0 when the verse has no words or the file fails', async () => {
    const deps = (answers: Parameters<typeof fakeFetch>[0]) => ({ fetch: fakeFetch(answers), voice: () => 'narrator_one', primary: () => null });
    const bible = fakeBible();
    const alignment = { '43003016': [{ start: 61.2, end: 61.5 }], '43003005': [] };
    expect(await bibleClips(deps({ [`${JOHN3}.json`]: alignment }), bible, '43003016')).toEqual([{ src: `${JOHN3}.mp3`, start: 61.2, end: null }]);
    expect((await bibleClips(deps({ [`${JOHN3}.json`]: alignment }), bible, '43003005'))[0].start).toBe(0);
    expect((await bibleClips(deps({ [`${JOHN3}.json`]: 500 }), bible, '43003016'))[0].start).toBe(0);
    expect((await bibleClips(deps({ [`${JOHN3}.json`]: new Error('offline') }), bible, '43003016'))[0].start).toBe(0);
  });

  it('cuts one clip per reference of a plan item from its own chapter, logging what it skips', async () => {
    const primary = fakeBible('eng', 1, 1);
    primary.patterns.set('19:23', null);
    const answers = {
      'https://a.test/eng/narrator_one/43/3.json': { '43003016': [{ start: 60, end: 61 }, { start: 61, end: 63 }], '43003017': [{ start: 63, end: 66 }] },
      'https://a.test/eng/narrator_one/1/1.json': { '01001001': [{ start: 0, end: 4 }] },
      'https://a.test/eng/narrator_one/2/1.json': 500,
      'https://a.test/eng/narrator_one/3/1.json': new Error('net'),
      'https://a.test/eng/narrator_one/4/1.json': { '04001001': [] },
    };
    const errors: unknown[][] = [];
    const deps = { fetch: fakeFetch(answers), voice: () => 'narrator_one', primary: () => primary, log: { error: (...a: unknown[]) => void errors.push(a) } };
    const item: ItemPlayable = {
      scheduleId: 1,
      references: [],
      referenceMap: new Map([
        ['John 3:16-17', [{ vx: '43003016' }, { vx: '43003017' }]],
        ['Genesis 1:1', [{ vx: '01001001' }]],
        ['Psalm 23', [{ vx: '19023001' }]],
        ['Exodus 1:1', [{ vx: '02001001' }]],
        ['Leviticus 1:1', [{ vx: '03001001' }]],
        ['Numbers 1:1', [{ vx: '04001001' }, { vx: '04002001' }]],
        ['Empty', []],
      ]),
    };
    expect(await itemClips(deps, item)).toEqual([
      { src: 'https://a.test/eng/narrator_one/43/3.mp3', start: 60, end: 66 },
      { src: 'https://a.test/eng/narrator_one/1/1.mp3', start: 0, end: 4 },
    ]);
    expect(errors.map((e) => e[0])).toEqual([
      'No audio pattern for book 19 chapter 23.',
      'Alignment fetch failed (500): https://a.test/eng/narrator_one/2/1.json',
      'Alignment fetch errored (likely CORS or network): https://a.test/eng/narrator_one/3/1.json',
      'No alignment words matched for verses.',
    ]);
  });

  it('answers availability by HEAD and sets the chapter flag only for the primary language', async () => {
    const { audio, fetch } = makePlayer({ answers: { [`${JOHN3}.mp3`]: 200 } });
    await expect(audio.available(fakeBible())).resolves.toBe(true);
    expect(fetch.asked.at(-1)).toEqual({ url: `${JOHN3}.mp3`, method: 'HEAD' });
    expect(audio.bibleAudioAvailable).toBe(true);
    // Two askers while the answer is on its way share one request; a later one asks again.
    const together = await Promise.all([audio.available(fakeBible()), audio.available(fakeBible())]);
    expect([together, fetch.asked.length]).toEqual([[true, true], 2]);
    await audio.available(fakeBible());
    expect(fetch.asked.length).toBe(3);
    await expect(audio.available(fakeBible('spa'))).resolves.toBe(false);
    expect(audio.bibleAudioAvailable).toBe(true);
    await expect(audio.available(null)).resolves.toBe(false);
    expect(audio.bibleAudioAvailable).toBe(false);
    const podcast = { id: 'p', category: 'podcast', attachments: () => [{ type: 'stream', uri: 'https://r.test/s' }] };
    const radio = { id: 'r', category: 'radio', attachments: () => [{ type: 'pdf', uri: 'x' }] };
    await expect(audio.available(podcast)).resolves.toBe(false);
    await expect(audio.available(radio)).resolves.toBe(false);
    await expect(audio.load(podcast)).resolves.toBe(false);
    // A station whose attachments are fetched first plays its stream.
    const station = { id: 's', category: 'radio', title: 'Station', attachments: async () => [{ type: 'stream', uri: 'https://r.test/live' }] };
    await expect(audio.available(station)).resolves.toBe(true);
    await expect(audio.load(station)).resolves.toBe(true);
    expect([audio.src, audio.activePlayable]).toEqual(['https://r.test/live', { entity: 'resource', category: 'radio', key: 'resource:s', title: 'Station' }]);
    await settle();
  });
});
