/*
 * The Bible screen as people see it, in both themes at a phone's, the main window's default and a
 * wide window's size: every text and pictogram readable (with a selection and its toolbar, and in
 * the passage and language pickers), the header's title, the first verses and the tabs inside the
 * window and apart, at start and after paging, in each layout. Screenshots of every state land in
 * .cache/screens/bible/. Swipe paging answers fingers, not a quick mouse drag.
 */
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { panes, showing, startReader, until } from './reader-kit.mjs';
import { lookAt, SIZES } from './screen-kit.mjs';

let reader;
let app;

before(async () => {
  reader = await startReader();
  ({ app } = reader);
});

after(async () => {
  await reader?.close();
});

/** The parts that must lie inside the window without covering each other. */
const PARTS = { title: '[data-header-title]', tab: '#tab', 'first verse': ['[data-pane]', '[data-vx]'] };
/** The screen's own checks: its parts, and what floats over its text (the toolbar, the floating buttons). */
const SCREEN = { parts: PARTS, floating: '[data-verse-toolbar], [data-floating]' };
const sizeName = ({ width, height }) => `${width}x${height}`;
const settle = (page) => page.evaluate(() => document.fonts.ready.then(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)))));

async function openAt(size, theme, link = '/genesis/1', options = {}) {
  const context = await app.newContext(options);
  const page = await reader.mainAt(context, link, { size });
  await page.evaluate((t) => window.__service('preferences').changeTheme(t), theme);
  return { context, page };
}

/** Waits for the picker's sheet to stand still at its full height. */
async function sheetOpen(page, key) {
  await page.waitForSelector(`[data-sheet="${key}"]`);
  await until(
    () =>
      page.evaluate((k) => {
        const frame = document.querySelector(`[data-sheet-frame="${k}"]`);
        const height = frame?.getBoundingClientRect().height ?? 0;
        const previous = Number(frame?.dataset.measured ?? -1);
        if (frame) frame.dataset.measured = String(height);
        return height > 100 && height === previous;
      }, key),
    `${key} open`,
  );
}

describe('readable, and laid out inside the window', () => {
  for (const theme of ['light', 'dark']) {
    for (const size of SIZES) {
      it(`${theme} at ${sizeName(size)}: text, a selection with its toolbar, both pickers, and paging`, async () => {
        const { context, page } = await openAt(size, theme);
        const name = (state) => `bible/${theme}-${sizeName(size)}-${state}`;
        await showing(page, '1:1');
        // A term in the search history: the history button is enabled, so its pictogram is checked too.
        await page.evaluate(() => window.__service('search').remember('light'));
        await settle(page);
        const problems = await lookAt(page, name('text'), SCREEN);

        // A few words of verse 3 selected: the toolbar floats under them.
        await page.evaluate(() => {
          const text = document.querySelector('[data-vx="01001003"]').firstChild;
          document.getSelection().setBaseAndExtent(text, 0, text, 8);
        });
        await page.waitForSelector('[data-verse-toolbar] [data-tool="highlighter"]');
        await settle(page);
        problems.push(...(await lookAt(page, name('toolbar'), SCREEN)));
        await page.evaluate(() => document.getSelection().removeAllRanges());
        await page.waitForSelector('[data-verse-toolbar]', { state: 'detached' });

        await page.click('[data-header-title]');
        await sheetOpen(page, 'sheet-location');
        problems.push(...(await lookAt(page, name('passage'), { contrastRoot: '[data-sheet-frame="sheet-location"]' })));
        await page.evaluate(() => window.__service('stage').popSheet());

        await page.click('#tab');
        await sheetOpen(page, 'sheet-translation');
        problems.push(...(await lookAt(page, name('language'), { contrastRoot: '[data-sheet-frame="sheet-translation"]' })));
        await page.evaluate(() => window.__service('stage').popSheet());
        await page.waitForSelector('[data-sheet-frame]', { state: 'detached' });

        await page.keyboard.press('ArrowRight');
        await showing(page, '1:2');
        await settle(page);
        problems.push(...(await lookAt(page, name('paged'), SCREEN)));

        assert.deepEqual(problems, []);
        assert.deepEqual(page.errors, []);
        await context.close();
      });
    }
  }

  it('stacked and split, with and without a second translation: tabs and first verses apart in both themes', async () => {
    const problems = [];
    for (const size of SIZES.slice(1)) {
      for (const theme of ['light', 'dark']) {
        const { context, page } = await openAt(size, theme);
        await showing(page, '1:1');
        for (const mode of ['stacked', 'split']) {
          // Without a second translation the language picker opens by itself; once it is
          // dismissed, the empty half's tab must still lead back to it.
          await page.evaluate((m) => {
            window.__service('bible').changeLanguage('eng', null);
            window.__service('preferences').setLayoutMode(m);
          }, mode);
          await sheetOpen(page, 'sheet-translation');
          await page.evaluate(() => window.__service('stage').popSheet());
          await page.waitForSelector('[data-sheet-frame]', { state: 'detached' });
          await settle(page);
          const shown = await page.evaluate(() => document.querySelector('[data-screen]').dataset.mode);
          problems.push(...(await lookAt(page, `bible/${theme}-${sizeName(size)}-${shown}-alone`, SCREEN)));
          await page.click('[data-missing-secondary] #tab');
          await sheetOpen(page, 'sheet-translation');
          await page.evaluate(() => window.__service('stage').popSheet());
          await page.waitForSelector('[data-sheet-frame]', { state: 'detached' });

          await page.evaluate(() => window.__service('bible').changeLanguage('eng', 'spa'));
          await showing(page, '1:1', 'secondary');
          await settle(page);
          problems.push(...(await lookAt(page, `bible/${theme}-${sizeName(size)}-${shown}`, SCREEN)));
        }
        assert.deepEqual(page.errors, []);
        await context.close();
      }
    }
    assert.deepEqual(problems, []);
  });

  it('the split layout keeps its two inner arrows apart', async () => {
    const { context, page } = await openAt({ width: 1280, height: 800 }, 'light');
    await showing(page, '1:1');
    await page.evaluate(() => {
      window.__service('bible').changeLanguage('eng', 'spa');
      window.__service('preferences').setLayoutMode('split');
    });
    await showing(page, '1:1', 'secondary');
    const gap = await page.evaluate(() => {
      const inner = (pane, direction) => document.querySelector(`[data-arrows="${pane}"] [data-page-arrow="${direction}"]`).getBoundingClientRect();
      return inner('secondary', 'left').left - inner('primary', 'right').right;
    });
    assert.ok(gap >= 12, `the inner arrows are ${gap} px apart`);
    await context.close();
  });
});

describe('swipe paging', () => {
  const chapter = async (page) => (await panes(page)).find((p) => p.pane === 'primary')?.chapter;

  it('a quick mouse drag across the text selects it and leaves the chapter', async () => {
    const { context, page } = await openAt({ width: 800, height: 600 }, 'light');
    await showing(page, '1:1');
    const box = await page.locator('[data-vx="01001005"]').boundingBox();
    await page.mouse.move(box.x + 300, box.y + 8);
    await page.mouse.down();
    await page.mouse.move(box.x + 85, box.y + 9, { steps: 4 });
    await page.mouse.up();
    await new Promise((done) => setTimeout(done, 500));
    assert.equal(await chapter(page), '1:1');
    assert.notEqual(await page.evaluate(() => document.getSelection().toString()), '');
    await context.close();
  });

  it('a finger swiping left turns to the next chapter, swiping right back', async () => {
    const { context, page } = await openAt({ width: 390, height: 844 }, 'light', '/genesis/1', { hasTouch: true });
    await showing(page, '1:1');
    const session = await context.newCDPSession(page);
    // Sent without waiting for each answer: a swipe must end within 250 ms, busy machine or not.
    const swipe = (from, to) => {
      const y = 400;
      const moves = [1, 2, 3, 4, 5].map((step) => ({ type: 'touchMove', touchPoints: [{ x: from + ((to - from) * step) / 5, y }] }));
      const events = [{ type: 'touchStart', touchPoints: [{ x: from, y }] }, ...moves, { type: 'touchEnd', touchPoints: [] }];
      return Promise.all(events.map((event) => session.send('Input.dispatchTouchEvent', event)));
    };
    await swipe(330, 80);
    await showing(page, '1:2');
    await swipe(80, 330);
    await showing(page, '1:1');
    await context.close();
  });
});

describe('status bar items', () => {
  it('the pane posts the reference as text and the follow switch, as the status bar draws them', async () => {
    const { context, page } = await openAt({ width: 800, height: 600 }, 'light');
    await showing(page, '1:1');
    // Stand-ins for the window's status bar and follow service, bound as the window service binds them.
    await page.evaluate(() => {
      const app = window.__service('app');
      const held = new Map();
      window.__unsynced = 0;
      // The window layer broadcasts a Bible window's place once its first chapter is on screen.
      app.reactive('follow', { followers: [], unsync: () => window.__unsynced++, chooseFollower: () => {}, broadcast: async () => {} });
      app.reactive('statusbar', {
        items: {},
        put(key, entry) {
          held.set(key, entry);
          this.items[key] = entry;
          return () => {
            if (held.get(key) !== entry) return;
            held.delete(key);
            delete this.items[key];
          };
        },
      });
    });
    const items = () =>
      page.evaluate(() => {
        const { items } = window.__service('statusbar');
        return Object.fromEntries(Object.entries(items).map(([key, { action, menu, ...shown }]) => [key, { ...shown, action: typeof action, menu: typeof menu }]));
      });

    await page.click('#eng-01001003 p');
    await page.click('#eng-01001004 p');
    await until(async () => (await items()).reference?.text === 'Genesis 1:3-4', 'the reference item');
    assert.deepEqual(await items(), {
      reference: { text: 'Genesis 1:3-4', action: 'function', menu: 'undefined' },
      follow: { icon: 'follow', label: 'Sync an Explorer', active: false, action: 'function', menu: 'function' },
    });

    // Followed, the switch is on and its click stops the following.
    await page.evaluate(() => window.__service('follow').followers.push('panel-explorer-1'));
    await until(async () => (await items()).follow?.active === true, 'the follow item on');
    await page.evaluate(() => window.__service('statusbar').items.follow.action());
    assert.equal(await page.evaluate(() => window.__unsynced), 1);
    assert.deepEqual(page.errors, []);
    await context.close();
  });
});
