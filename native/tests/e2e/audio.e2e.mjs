// Audio in the real host: the web view's media engine plays a chapter the stand-in synthesised,
// started from a selected verse at that verse's time, and the verse being read is marked and kept
// in view until the reader scrolls away; the tray's "-10s", clicked, rewinds past that verse.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { after, before, test } from 'node:test';

import { invokeIn, screenshotInto, startLocalHost, untilRead as until } from './harness.mjs';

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

const xdotool = (...args) => execFileSync('xdotool', args.map(String), { env: { ...process.env, DISPLAY: running.xvfb.display }, encoding: 'utf8' }).trim();

/**
 * A real click on the element `selector` names in window `label`. Where the page lies on the screen
 * is learnt from the pointer: moved onto the window, the page reports where it saw it.
 */
async function click(label, selector) {
  const near = await host.evaluate(label, `return [screenX + 40, screenY + 40]`);
  await host.evaluate(label, `window.__seen = null; addEventListener('pointermove', (e) => (window.__seen = [e.clientX, e.clientY]), { once: true }); return true`);
  xdotool('mousemove', '--sync', near[0], near[1]);
  xdotool('mousemove', '--sync', near[0] + 1, near[1] + 1);
  const [cx, cy] = await until(() => host.evaluate(label, 'return window.__seen'), Boolean);
  const [x, y] = await host.evaluate(label, `const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]`);
  xdotool('mousemove', '--sync', Math.round(near[0] + 1 - cx + x), Math.round(near[1] + 1 - cy + y));
  xdotool('click', 1);
}

test('the verse read is kept in view until the reader scrolls away; the tray rewinds before the verse played from', async () => {
  const alignment = await (await fetch(`${standin.url}/audio/eng/narrator_one/43/3.json`)).json();
  const startOf = (verse) => alignment[`430030${String(verse).padStart(2, '0')}`][0].start;
  const main = (body) => host.evaluate('main', body);
  const state = () =>
    main(`const a = __service('audio'); const row = document.querySelector('[data-audio-current]');
      const scroller = document.querySelector('[data-pane="primary"]').closest('[data-scroll]');
      const header = document.getElementById('header').getBoundingClientRect().bottom;
      const buttons = [...document.querySelectorAll('[data-floating] > *')].map((b) => b.getBoundingClientRect().top).filter((t) => t > 0);
      const r = row?.getBoundingClientRect();
      return { playing: a.playing, at: a.element.currentTime, current: row?.id ?? null, scrollTop: scroller.scrollTop,
               inView: !!r && r.top >= header && r.bottom <= Math.min(innerHeight, ...buttons),
               tinted: !!row && getComputedStyle(row).backgroundColor !== 'rgba(0, 0, 0, 0)' }`);

  // From verse 16 again, then on to verse 30, far down the chapter: the page follows.
  await main(`__service('audio').stop(); return true`);
  await until(() => main(`return !!document.querySelector('[data-chapter-audio]') && __service('audio').enabled`), Boolean);
  await main(`const bible = __service('bible').primary(); bible.clearSelections(); bible.select('43003016');
    document.querySelector('[data-chapter-audio]').click(); return true`);
  await until(state, (s) => s.playing && s.at > startOf(16));
  await main(`__service('audio').seek(${startOf(30)}); return true`);
  const followed = await until(state, (s) => s.current === 'eng-43003030' && s.inView);
  assert.equal(followed.tinted, true, 'the verse read is tinted');
  await screenshotInto(running.xvfb.display, 'audio-host', 'john-3-30-followed');

  // The reader scrolls back to the top: the next verses leave the page where it is.
  await main(`document.querySelector('[data-pane="primary"]').closest('[data-scroll]').scrollTop = 0; return true`);
  await until(state, (s) => s.current === 'eng-43003031');
  await sleep(500);
  assert.equal((await state()).scrollTop, 0, 'the page stays where the reader put it');

  // The tray's "-10s", clicked twice from just after verse 16 began, lands before it.
  await main(`__service('audio').seek(${startOf(16) + 2}); return true`);
  await invokeIn(host, 'main', 'open_popover');
  await until(() => host.evaluate('tray', `return !!document.querySelector('#footer button[aria-label="Audio"]')`), Boolean);
  await click('tray', '#footer button[aria-label="Audio"]');
  await until(() => host.evaluate('tray', `return !!document.querySelector('[data-audio-back]:not([disabled])')`), Boolean);
  await screenshotInto(running.xvfb.display, 'audio-host', 'tray-audio');
  await click('tray', '[data-audio-back]');
  await click('tray', '[data-audio-back]');
  const rewound = await until(state, (s) => s.at < startOf(16));
  assert.ok(rewound.at < startOf(16), `position ${rewound.at} lies before verse 16 (${startOf(16)})`);
  const remaining = await until(() => host.evaluate('tray', `return document.querySelector('[data-audio-remaining]')?.textContent`), (t) => /^-\d+:\d\d$/.test(t ?? ''));
  assert.match(remaining, /^-\d+:\d\d$/);
  await screenshotInto(running.xvfb.display, 'audio-host', 'tray-rewound');
  await main(`__service('audio').pause(); return true`);
});
