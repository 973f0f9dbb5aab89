// Audio in the real host: the web view's media engine plays a chapter the stand-in synthesised,
// started from a selected verse at that verse's time, and the verse being read is marked.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { screenshotInto, startLocalHost, untilRead as until } from './harness.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

let running;
let standin;
let host;

before(async () => {
  running = await startLocalHost();
  ({ standin, host } = running);
});

after(async () => {
  await running?.stop();
});

test('John 3 plays from verse 16 and the verse being read is marked', async () => {
  const alignment = await (await fetch(`${standin.url}/audio/eng/narrator_one/43/3.json`)).json();
  const verseStart = alignment['43003016'][0].start;
  const nextStart = alignment['43003017'][0].start;

  await host.evaluate('main', `__service('router').push('bible', { book: 43, chapter: 3 }); return true`);
  const button = await until(
    () => host.evaluate('main', `return !!document.querySelector('[data-pane="primary"][data-chapter="43:3"] [data-chapter-audio]')`),
    (shown) => shown === true,
  );
  assert.equal(button, true, 'the chapter shows its play button once its recording answers');

  await host.evaluate(
    'main',
    `const bible = __service('bible').primary();
     bible.clearSelections(); bible.select('43003016');
     document.querySelector('[data-chapter-audio]').click();
     return true`,
  );
  const state = () =>
    host.evaluate(
      'main',
      `const a = __service('audio');
       return { src: a.src, error: a.error, playing: a.playing, at: a.element.currentTime,
                current: document.querySelector('[data-audio-current]')?.id ?? null }`,
    );
  const playing = await until(state, (s) => s.playing && s.at > verseStart + 1.5);
  assert.equal(playing.error, false);
  assert.match(playing.src, /\/audio\/eng\/narrator_one\/43\/3\.mp3$/);
  assert.ok(playing.at > verseStart && playing.at < nextStart + 3, `position ${playing.at} starts at verse 16 (${verseStart})`);

  const marked = await until(state, (s) => s.current === 'eng-43003016');
  assert.equal(marked.current, 'eng-43003016');
  await host.evaluate('main', `document.querySelector('[data-audio-current]').scrollIntoView({ block: 'center' }); return true`);
  await screenshotInto(running.xvfb.display, 'audio-host', 'john-3-16-playing');

  // Time goes on with the clock, not faster: the media engine's output keeps real time.
  const t0 = Date.now();
  const first = (await state()).at;
  await sleep(1500);
  const advanced = (await state()).at - first;
  const wall = (Date.now() - t0) / 1000;
  assert.ok(advanced > 0.8 && advanced < wall + 0.5, `advanced ${advanced} s in ${wall} s`);

  await host.evaluate('main', `__service('audio').pause(); return true`);
  const paused = await until(state, (s) => s.playing === false);
  assert.equal(paused.playing, false);
});
