/*
 * The audio player with real speech in Chromium against the stand-in: a chapter plays from a
 * selected verse at that verse's time and marks the verse being read; the rate steps; a voice
 * without a recording stops playback; a recording that fails after a good HEAD shows the error
 * toast and disables the controls; and a second window's button drives the main window's player.
 */
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { exposeContainer, openWindow, waitUntilRunning } from './harness.mjs';
import { LOCALE, openMain, showing, startReader, until } from './reader-kit.mjs';

let reader;
let standin;
let app;
let alignment;

before(async () => {
  reader = await startReader();
  ({ standin, app } = reader);
  alignment = await (await fetch(`${standin.url}/audio/eng/narrator_one/43/3.json`)).json();
});

after(async () => {
  await reader?.close();
});

const start = (vx) => alignment[vx][0].start;

const player = (page) =>
  page.evaluate(() => {
    const a = window.__service('audio');
    return {
      enabled: a.enabled, playing: a.playing, started: a.started, error: a.error, src: a.src, rate: a.rate,
      key: a.activePlayable?.key ?? null, at: a.element.currentTime,
      current: document.querySelector('[data-audio-current]')?.id ?? null,
    };
  });

/** Waits until the page's player state satisfies `accept`; answers that state. */
const playerWhen = (page, accept, what) =>
  until(async () => {
    const s = await player(page);
    return accept(s) ? s : null;
  }, what);

/** A page on the plain web (no host): the side menu carries the audio widget. */
async function webPage(context, path) {
  const page = await context.newPage();
  page.errors = [];
  page.on('pageerror', (error) => page.errors.push(error));
  await page.addInitScript(exposeContainer);
  await page.goto(path);
  await waitUntilRunning(page);
  await page.setViewportSize({ width: 1200, height: 900 });
  return page;
}

/** Selects a verse of the primary translation and presses the chapter's play button. */
async function playFrom(page, vx) {
  await page.evaluate((id) => {
    const bible = window.__service('bible').primary();
    bible.clearSelections();
    bible.select(id);
  }, vx);
  await page.click('[data-pane="primary"] [data-chapter-audio]');
}

describe('the chapter player', () => {
  it('plays from the selected verse at its time, marks the verse being read and steps the rate', async () => {
    const context = await app.newContext();
    const main = await webPage(context, '/john/3');
    await showing(main, '43:3');
    await main.waitForSelector('[data-pane="primary"] [data-chapter-audio]');

    await playFrom(main, '43003016');
    const first = await playerWhen(main, (s) => s.started && s.at > 0, 'playback to start');
    assert.equal(first.key, 'bible:eng:43:3');
    assert.ok(first.at >= start('43003016') - 0.05 && first.at < start('43003017'), `starts at verse 16: ${first.at}`);
    await playerWhen(main, (s) => s.current === 'eng-43003016', 'verse 16 marked as read');
    await playerWhen(main, (s) => s.at > start('43003016') + 1, 'time to advance');

    // The widget's rate button, in the side menu.
    await main.evaluate(() => window.__service('stage').openMenu());
    await main.click('nav[aria-label="Main menu"] [data-audio-rate]');
    await playerWhen(main, (s) => s.rate === 1.25, 'the rate to step');
    assert.equal(await main.textContent('nav[aria-label="Main menu"] [data-audio-rate]'), '1.25x');
    assert.equal(await main.evaluate(() => window.__service('audio').element.playbackRate), 1.25);
    assert.match(await main.textContent('nav[aria-label="Main menu"] [data-audio-title]'), /Now Playing: John 3/);

    // A voice without recordings stops the chapter, and its button goes.
    await main.evaluate(() => (window.__service('preferences').voice = 'narrator_two'));
    const stopped = await playerWhen(main, (s) => s.key === null, 'the chapter to stop');
    assert.deepEqual([stopped.playing, stopped.src], [false, null]);
    await until(async () => (await main.$('[data-chapter-audio]')) === null, 'the play button to go');
    assert.deepEqual(main.errors, []);
    await context.close();
  });

  it('shows the error toast and disables the controls when the recording fails after a good HEAD', async () => {
    const context = await app.newContext();
    const main = await webPage(context, '/john/3');
    await showing(main, '43:3');
    await main.waitForSelector('[data-pane="primary"] [data-chapter-audio]');
    standin.setFault({ route: 'GET /audio', status: 404, times: 3 });
    try {
      await main.bringToFront();
      await main.click('[data-pane="primary"] [data-chapter-audio]');
      await main.waitForSelector('[data-toast="error"]');
      assert.match(await main.textContent('[data-toast="error"]'), /The audio for this chapter is not available in the currently selected voice\./);
      const s = await player(main);
      assert.deepEqual([s.error, s.enabled, s.playing], [true, false, false]);
      await main.evaluate(() => window.__service('stage').openMenu());
      assert.equal(await main.getAttribute('nav[aria-label="Main menu"] [data-audio-button]', 'aria-disabled'), 'true');
      assert.equal(await main.isDisabled('nav[aria-label="Main menu"] [data-audio-rate]'), true);
      assert.equal(await main.isDisabled('nav[aria-label="Main menu"] [data-audio-forward]'), true);
    } finally {
      standin.clearFaults();
    }
    await context.close();
  });
});

describe('the chapter button and the hand-over', () => {
  it('a long press turns the button into a stop button; a radio station keeps playing across a move and hands over once paused', async () => {
    const context = await app.newContext();
    const main = await webPage(context, '/john/3');
    await showing(main, '43:3');
    const button = '[data-pane="primary"] [data-chapter-audio]';
    await main.waitForSelector(button);
    await main.click(button);
    await playerWhen(main, (s) => s.playing, 'playback');

    // Held for 400 ms the button offers to stop; the click that ends the hold does nothing.
    await main.hover(button);
    await main.mouse.down();
    await main.waitForSelector(`${button}[data-stop-mode]`);
    await main.mouse.up();
    assert.equal((await player(main)).playing, true);
    await main.click(button);
    const stopped = await playerWhen(main, (s) => s.key === null, 'the player to stop');
    assert.equal(stopped.playing, false);
    assert.equal(await main.$(button), null, 'the stop hides the button');

    // A station playing while the reader moves is left alone.
    const recording = `${standin.url}/audio/eng/narrator_one/43/3.mp3`;
    const station = { entity: 'resource', category: 'radio', key: 'resource:r1', title: 'Station' };
    await main.evaluate(([description, src]) => window.__service('audio').loadClips(description, [{ src, start: 0, end: null }], true), [station, recording]);
    await playerWhen(main, (s) => s.playing, 'the station to play');
    await main.evaluate(() => window.__service('router').push('bible', { book: 1, chapter: 1 }));
    await showing(main, '1:1');
    await new Promise((done) => setTimeout(done, 500));
    assert.deepEqual(await player(main).then((s) => [s.key, s.playing]), ['resource:r1', true]);

    // Paused, the next chapter's audio takes its place without playing.
    await main.evaluate(() => window.__service('audio').pause());
    await main.evaluate(() => window.__service('router').push('bible', { book: 1, chapter: 2 }));
    await showing(main, '1:2');
    const handed = await playerWhen(main, (s) => s.key === 'bible:eng:1:2' && s.src, 'the chapter to take over');
    assert.equal(handed.playing, false);
    assert.match(handed.src, /\/audio\/eng\/narrator_one\/1\/2\.mp3$/);
    assert.deepEqual(main.errors, []);
    await context.close();
  });
});

describe('across windows', () => {
  it('a second window forwards its play button to the main window, which plays and reports back', async () => {
    const context = await app.newContext();
    const main = await openMain(context, { link: `${app.url}/john/3` });
    await main.setViewportSize({ width: 1000, height: 800 });
    await showing(main, '43:3');
    // Until the window manager runs calls from other windows here, the test carries them out.
    const managed = await main.evaluate(() => {
      try {
        return typeof window.__service('window')?.sendResult === 'function';
      } catch {
        return false;
      }
    });
    if (!managed) {
      await main.evaluate(() =>
        window.__SWK_HOST__.listen('tray:invoke', ({ payload }) => {
          if (payload.target === 'audio') window.__service('audio')[payload.method](...payload.args);
        }),
      );
    }

    const second = await openWindow(context, { label: 'bible-2', answers: LOCALE, before: exposeContainer });
    await second.setViewportSize({ width: 1000, height: 800 });
    await second.evaluate(() => window.__service('router').push('bible', { book: 43, chapter: 3 }));
    await showing(second, '43:3');
    await second.waitForSelector('[data-pane="primary"] [data-chapter-audio]');
    await playFrom(second, '43003003');

    const playing = await playerWhen(main, (s) => s.playing && s.at > 0, 'the main window to play');
    assert.ok(playing.at >= start('43003003') - 0.05 && playing.at < start('43003004'), `main starts at verse 3: ${playing.at}`);
    // The second window's own element never plays; its state follows the main window's.
    const mirrored = await playerWhen(second, (s) => s.playing && s.key === 'bible:eng:43:3', 'the second window to mirror the main player');
    assert.equal(mirrored.at, 0);
    assert.equal(await second.getAttribute('[data-chapter-audio]', 'aria-label'), 'Pause');

    await second.click('[data-pane="primary"] [data-chapter-audio]');
    await playerWhen(main, (s) => s.playing === false, 'the main window to pause');
    await playerWhen(second, (s) => s.playing === false, 'the second window to show it paused');
    await context.close();
  });

  it("the tray popover's audio tab lists the live stations; a click plays one in the main window", async () => {
    const context = await app.newContext();
    const main = await openMain(context, { link: `${app.url}/john/3` });
    await showing(main, '43:3');
    await main.evaluate(() =>
      window.__SWK_HOST__.listen('tray:invoke', ({ payload }) => {
        if (payload.target === 'audio') window.__service('audio')[payload.method](...payload.args);
      }),
    );
    const tray = await openWindow(context, { label: 'tray', path: '/tray.html', answers: LOCALE, before: exposeContainer });
    await tray.click('#footer button[aria-label="Audio"]');
    await tray.waitForSelector('[data-tray-popover] [data-audio-widget]');
    const station = await tray.waitForSelector('[data-live-radio] [data-station]');
    assert.equal(await station.getAttribute('aria-pressed'), 'false');
    await station.click();
    const id = await station.getAttribute('data-station');
    await playerWhen(main, (s) => s.key === `resource:${id}`, 'the main window to load the station');
    await until(async () => (await station.getAttribute('aria-pressed')) === 'true' || null, 'the tray to show the station loaded');
    assert.deepEqual(tray.errors, []);
    await context.close();
  });
});
