/*
 * The reader in real windows of a local build against the stand-in's text: deep links locate a
 * verse, keys page across book and Bible ends, clicks select verses, a second translation shows
 * interleaved and side by side, failures recover or show the offline state, the pickers keep to
 * the shared books, and a highlight made on selected text is drawn, stored and synced.
 */
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { exposeContainer, hostEvent, waitUntilRunning } from './harness.mjs';
import { panes, showing, startReader, until } from './reader-kit.mjs';

let reader;
let standin;
let app;

before(async () => {
  reader = await startReader();
  ({ standin, app } = reader);
});

after(async () => {
  await reader?.close();
});

const entries = (route) => reader.entries(route);
const path = (page) => page.evaluate(() => location.pathname);
const match = (page, address) => page.evaluate((a) => void window.__service('router').match(a), address);
const press = async (page, key) => {
  await page.keyboard.press(key);
};
const primaryChapter = async (page) => (await panes(page)).find((p) => p.pane === 'primary')?.chapter;

const mainAt = (context, link, size) => reader.mainAt(context, link, { size });

describe('opening and paging', () => {
  it('a deep link locates its verse, rewrites the address and titles the window', async () => {
    const context = await app.newContext();
    const main = await mainAt(context, '/john/3/16');
    const pane = await showing(main, '43:3');
    assert.equal(pane.rows.length, 36);
    assert.deepEqual(pane.rows[15][0], 'eng-43003016');
    assert.match(pane.rows[15][1], /^For God so loved the world/);
    await until(() => main.evaluate(() => document.querySelector('.verse-located')?.id === 'eng-43003016'), 'verse 16 located');
    await until(async () => (await path(main)) === '/43/3', 'the address without the verse');
    const placed = await until(
      () =>
        main.evaluate(() => {
          const scroller = document.querySelector('[data-scroll]');
          const row = document.getElementById('eng-43003016');
          const top = row.getBoundingClientRect().top;
          // Just below the room kept for the header, where a chapter's first row starts.
          const room = scroller.getBoundingClientRect().top + Number.parseFloat(getComputedStyle(scroller).paddingTop);
          const below = top >= document.getElementById('header').getBoundingClientRect().bottom;
          return scroller.scrollTop > 0 && below && Math.abs(top - room - 8) < 2 ? top : null;
        }),
      'verse 16 scrolled to just below the header',
    );
    assert.ok(placed);
    assert.equal(await main.evaluate(() => document.title), 'Scrollwick – Bible – John 3');
    // Rows carry their number as position, the text as text and the verse id on the text.
    const row = await main.evaluate(() => {
      const p = document.querySelector('#eng-43003016 p');
      return [p.getAttribute('data-idx'), p.querySelector('[data-vx]').getAttribute('data-vx'), p.querySelector('[data-vx]').getAttribute('lang')];
    });
    assert.deepEqual(row, ['16', '43003016', 'eng']);

    // The located verse's first click only takes the mark away.
    await main.click('#eng-43003016 p');
    await new Promise((done) => setTimeout(done, 400));
    assert.equal(await main.evaluate(() => document.querySelectorAll('.verse-located').length), 0);
    assert.deepEqual(await main.evaluate(() => [...window.__service('bible').primary().selections()]), []);

    // Paged from down the chapter, the next one (held by then) starts at its top.
    const answered = (path) => entries('GET /bible/chapter').some((e) => e.path === path && e.status === 200);
    await until(() => answered('/bible/43/4'), 'John 4 held');
    await main.evaluate(() => (document.querySelector('[data-scroll]').scrollTop += 200));
    await main.evaluate(() => new Promise((done) => requestAnimationFrame(() => setTimeout(done))));
    await press(main, 'ArrowRight');
    await showing(main, '43:4');
    assert.equal(await main.evaluate(() => document.querySelector('[data-scroll]').scrollTop), 0);
    assert.deepEqual(main.errors, []);
    await context.close();
  });

  it('arrow keys page chapters and books, across the ends of books and of the Bible', async () => {
    const context = await app.newContext();
    const main = await mainAt(context, '/genesis/1');
    await showing(main, '1:1');
    await press(main, 'ArrowLeft');
    await showing(main, '66:22');
    await until(async () => (await path(main)) === '/66/22', 'the address of Revelation 22');
    await press(main, 'ArrowRight');
    await showing(main, '1:1');
    await match(main, '/malachi/4');
    await showing(main, '39:4');
    await press(main, 'ArrowRight');
    await showing(main, '40:1');
    await press(main, 'ArrowUp');
    await showing(main, '41:1');
    await press(main, 'ArrowDown');
    await showing(main, '40:1');
    await press(main, 'ArrowDown');
    await showing(main, '39:1');
    // The page arrows do the same.
    await main.click('[data-arrows] [data-page-arrow="right"]');
    await showing(main, '39:2');
    assert.deepEqual(main.errors, []);
    await context.close();
  });

  it('a chapter the service does not have moves to the first book, and a dropped network shows the offline state until a load succeeds', async () => {
    const context = await app.newContext();
    // Earlier tests read John 3 too: only this window's requests count.
    const start = entries('GET /bible/chapter').length;
    const main = await mainAt(context, '/john/3');
    await showing(main, '43:3');

    // The neighbours the reader asks for once it stays on John 3 must not meet the fault below.
    const answered = (path) => entries('GET /bible/chapter').slice(start).some((e) => e.path === path && e.status === 200);
    await until(() => answered('/bible/43/2') && answered('/bible/43/4'), "John 3's neighbours held");
    const before = entries('GET /bible/chapter').length;
    standin.setFault({ route: 'GET /bible/chapter', status: 404, times: 1 });
    await match(main, '/acts/2');
    await showing(main, '1:1');
    await until(async () => (await path(main)) === '/1/1', 'the address of Genesis 1');

    // Once the reader has stayed on a chapter it holds the next one: that one still shows without
    // the network, a chapter further away does not.
    await until(() => entries('GET /bible/chapter').slice(before).some((e) => e.path === '/bible/1/2' && e.status === 200), 'the next chapter held');
    standin.setFault({ route: 'GET /bible/chapter', drop: true });
    try {
      await press(main, 'ArrowRight');
      const held = await showing(main, '1:2');
      assert.equal(held.offline, false);
      await press(main, 'ArrowUp');
      await until(async () => (await panes(main))[0]?.offline, 'the offline state');
      assert.equal((await panes(main))[0].rows.length, 0);
      // Paging by the arrows and keys waits while offline.
      await press(main, 'ArrowRight');
      await main.click('[data-arrows] [data-page-arrow="right"]');
      await new Promise((done) => setTimeout(done, 300));
      assert.equal(await primaryChapter(main), '2:1');
    } finally {
      standin.clearFaults();
    }
    await main.evaluate(() => window.__service('bible').changeLocation(43, 1, 'primary'));
    await showing(main, '43:1');
    assert.equal((await panes(main))[0].offline, false);
    await press(main, 'ArrowRight');
    await showing(main, '43:2');
    main.errors.length = 0;
    await context.close();
  });
});

describe('selection and two translations', () => {
  it('clicks select verses after a moment, and the footer shows their reference', async () => {
    const context = await app.newContext();
    // A plain web page: no host, so the footer with its selection pill is shown.
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (error) => errors.push(error));
    await page.addInitScript(exposeContainer);
    await page.setViewportSize({ width: 1000, height: 800 });
    await page.goto('/john/3/16');
    await waitUntilRunning(page);
    await showing(page, '43:3');
    // The located verse's first click only takes its mark away; single clicks on others toggle
    // them 200 ms later.
    await page.click('#eng-43003016 p');
    await page.click('#eng-43003017 p');
    await page.click('#eng-43003018 p');
    await until(() => page.evaluate(() => window.__service('bible').primary().selections().size === 2), 'two verses selected');
    const pill = await until(() => page.evaluate(() => document.querySelector('[data-selection-pill] button')?.textContent), 'the selection pill');
    assert.equal(pill, 'John 3:17-18');
    assert.deepEqual(
      await page.evaluate(() => ['eng-43003016', 'eng-43003017', 'eng-43003018'].map((id) => document.getElementById(id).hasAttribute('data-shared'))),
      [false, true, true],
    );
    // A double click never toggles the verse.
    await page.dblclick('#eng-43003020 p');
    await new Promise((done) => setTimeout(done, 400));
    assert.equal(await page.evaluate(() => window.__service('bible').primary().selections().has('43003020')), false);
    assert.deepEqual(errors, []);
    await context.close();
  });

  it('a second translation shows interleaved, then side by side in the split layout', async () => {
    const context = await app.newContext();
    const main = await mainAt(context, '/john/3', { width: 1400, height: 900 });
    await showing(main, '43:3');
    await until(() => main.evaluate(() => window.__service('languages').all().length > 0), 'the languages');
    await main.evaluate(() => {
      window.__service('bible').changeLanguage('eng', 'spa');
      window.__service('preferences').setLayoutColumn('interleaved');
    });
    const interleaved = await until(async () => {
      const [pane] = await panes(main);
      return pane.rows.some(([id]) => id.endsWith('-b')) ? pane : null;
    }, 'interleaved rows');
    assert.deepEqual(interleaved.rows.slice(0, 2).map(([id]) => id), ['eng-43003001', 'spa-43003001-b']);
    assert.match(interleaved.rows.find(([id]) => id === 'spa-43003016-b')[1], /^Porque de tal manera amó Dios al mundo/);
    assert.deepEqual(
      await main.evaluate(() => [document.querySelector('#eng-43003002 p').dataset.idx, document.querySelector('[id="spa-43003002-b"] p').dataset.idx]),
      ['2', ''],
    );
    // Interleaved, a key pages both translations.
    await press(main, 'ArrowRight');
    await showing(main, '43:4');
    await until(() => main.evaluate(() => window.__service('bible').secondary().chapter() === 4), 'the secondary on chapter 4');

    await main.evaluate(() => {
      window.__service('preferences').setLayoutColumn('single');
      window.__service('preferences').setLayoutMode('split');
    });
    await showing(main, '43:4', 'secondary');
    const both = await panes(main);
    assert.deepEqual(both.map((p) => p.pane), ['primary', 'secondary']);
    assert.ok(both[0].rows.every(([id]) => id.startsWith('eng-')));
    assert.ok(both[1].rows.every(([id]) => id.startsWith('spa-') && !id.endsWith('-b')));
    // Shift pages the other pane alone; Alt pages both and turns syncing on.
    await press(main, 'Shift+ArrowRight');
    await showing(main, '43:5', 'secondary');
    assert.equal(await primaryChapter(main), '43:4');
    await press(main, 'Alt+ArrowRight');
    await showing(main, '43:5');
    assert.equal(await main.evaluate(() => window.__service('bible').isSyncing), true);
    await press(main, 'ArrowRight');
    await showing(main, '43:6');
    assert.equal(await main.evaluate(() => window.__service('bible').isSyncing), false);
    // The window too narrow to split but tall enough to stack switches to stacked.
    await main.setViewportSize({ width: 700, height: 900 });
    await hostEvent(main, 'host://resized', { width: 700, height: 900 });
    await until(() => main.evaluate(() => window.__service('preferences').layoutMode === 'stacked'), 'the stacked layout');
    assert.deepEqual(main.errors, []);
    await context.close();
  });
});
