import { describe, expect, it } from 'vitest';
import { AUDIO_ERROR_MESSAGES, AudioAvailability, AudioErrorNotifier } from './availability';
import { fakeBible, makePlayer, settle } from './testing';
import { formatTime, remainingTime } from './widgets';
import type { BiblePlayable } from './playables';

const JOHN3 = 'https://a.test/eng/narrator_one/43/3.mp3';

function coordinator(online = true) {
  const player = makePlayer({ answers: { [JOHN3]: 200 } });
  const listeners = new Set<() => void>();
  const store = {
    model: fakeBible() as BiblePlayable | null,
    primary: () => store.model,
    subscribe: (l: () => void) => (listeners.add(l), () => listeners.delete(l)),
  };
  const availability = new AudioAvailability(player.audio, store, player.preferences, { target: null, onlineFlag: () => online });
  const moveTo = (book: number, chapter: number) => {
    store.model = fakeBible('eng', book, chapter, `https://a.test/:language/:voice/${book}/${chapter}.mp3`);
    availability.update();
  };
  return { ...player, store, availability, moveTo };
}

const radio = { entity: 'resource', category: 'radio', key: 'resource:r1', title: 'Station' };
const item = { entity: 'item', key: 'item:1', title: 'John 3:16' };
const chapter = { entity: 'bible', key: 'bible:eng:43:3', title: 'John 3' };

describe('the availability coordinator', () => {
  it('disables the controls offline and enables and re-checks the chapter when back online', async () => {
    const { audio, availability, fetch } = coordinator();
    availability.update();
    await settle();
    expect([audio.enabled, audio.bibleAudioAvailable]).toEqual([true, true]);

    availability.setOnline(false);
    expect([audio.enabled, audio.bibleAudioAvailable]).toEqual([false, false]);
    const asked = fetch.asked.length;
    availability.setOnline(true);
    await settle();
    expect([audio.enabled, audio.bibleAudioAvailable, fetch.asked.length]).toEqual([true, true, asked + 1]);
  });

  it('disables a loaded chapter when the connection goes', () => {
    const { audio, availability } = coordinator();
    audio.loadClips(chapter, [{ src: JOHN3, end: null }]);
    availability.update();
    availability.setOnline(false);
    expect(audio.enabled).toBe(false);
  });

  it('stops a chapter or plan reading on a voice change, a chapter on a move, never a radio station', () => {
    const cases: [typeof chapter, 'voice' | 'move', boolean][] = [
      [chapter, 'voice', true],
      [item, 'voice', true],
      [radio, 'voice', false],
      [chapter, 'move', true],
      [item, 'move', false],
      [radio, 'move', false],
    ];
    for (const [description, change, stops] of cases) {
      const { audio, availability, preferences, moveTo } = coordinator();
      availability.update();
      audio.loadClips(description, [{ src: JOHN3, end: null }]);
      if (change === 'voice') {
        preferences.voice = 'narrator_two';
        availability.update();
      } else {
        moveTo(43, 4);
      }
      expect([description.entity, change, audio.activePlayable === null]).toEqual([description.entity, change, stops]);
    }
  });

  it('pauses and disables after a playback error, once per source', () => {
    const { audio, element, availability } = coordinator();
    audio.loadClips(chapter, [{ src: JOHN3, end: null }], true);
    element.metadata(100);
    availability.update();
    element.emit('error');
    availability.update();
    expect([audio.enabled, element.paused]).toEqual([false, true]);
    audio.enable();
    availability.update();
    expect(audio.enabled).toBe(true);
  });
});

describe('the error toast', () => {
  function notifier(focused = true, windowLabel = 'main') {
    const player = makePlayer();
    const shown: string[] = [];
    const errors = new AudioErrorNotifier(player.audio, (message) => shown.push(message), () => focused, () => windowLabel);
    errors.start();
    return { ...player, shown };
  }

  it('shows the message of the loaded category for a new error while playing, once', async () => {
    const cases: [object, string][] = [
      [radio, AUDIO_ERROR_MESSAGES.radio],
      [{ ...radio, category: 'podcast' }, AUDIO_ERROR_MESSAGES.bible],
      [chapter, AUDIO_ERROR_MESSAGES.bible],
    ];
    for (const [description, message] of cases) {
      const { audio, element, shown } = notifier();
      audio.loadClips(description as typeof chapter, [{ src: JOHN3, end: null }], true);
      await settle();
      element.emit('error');
      await settle();
      element.emit('error');
      audio.time = 3;
      await settle();
      expect(shown).toEqual([message]);
    }
  });

  it('shows nothing in an unfocused window, in the tray, or for an error before anything played', async () => {
    for (const [focused, label, play] of [[false, 'main', true], [true, 'tray', true], [true, 'main', false]] as const) {
      const { audio, element, shown } = notifier(focused, label);
      audio.loadClips(chapter, [{ src: JOHN3, end: null }], play);
      await settle();
      element.emit('error');
      await settle();
      expect(shown).toEqual([]);
    }
  });
});

it('formats times as minutes and seconds, and anything else as Live', () => {
  const cases: [unknown, string][] = [
    [0, '0:00'],
    [65, '1:05'],
    [59.6, '1:00'],
    [3725, '62:05'],
    [4500, '75:00'],
    [Infinity, 'Live'],
    [undefined, 'Live'],
    [Number.NaN, 'Live'],
  ];
  for (const [value, text] of cases) expect(formatTime(value)).toBe(text);
  expect([65, 0, -0.4, Infinity].map(remainingTime)).toEqual(['-1:05', '-0:00', '-0:00', 'Live']);
});
