/*
 * The reader's pickers and verse tools in real windows against the stand-in: the passage picker
 * keeps to the books both translations have and records the chapter as recent, the language
 * picker applies its choice on closing, and a highlight made on selected text is drawn through
 * the custom highlight registry, stored, sent to the service and drawn again from /sync.
 */
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { waitUntilRunning } from './harness.mjs';
import { openMain, panes, showing, startReader, until } from './reader-kit.mjs';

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
const mainAt = (context, link, answers = {}) => reader.mainAt(context, link, { answers, size: { width: 1200, height: 900 } });

/** The Spanish translation answers with its New Testament only. */
async function newTestamentOnlySpanish(page) {
  await page.route(`${standin.url}/bible`, async (route) => {
    const request = route.request();
    if (request.method() !== 'GET' || request.headers()['x-translation'] !== 'spa') return route.fallback();
    const response = await route.fetch();
    const body = await response.json();
    body.data = body.data.filter((book) => book.id >= 40);
    await route.fulfill({ response, json: body });
  });
}

describe('the pickers', () => {
  it('the passage picker keeps to shared books while syncing, moves both translations and remembers the chapter', async () => {
    const context = await app.newContext();
    const main = await openMain(context, { wait: false, link: `${app.url}/john/1` });
    await newTestamentOnlySpanish(main);
    await waitUntilRunning(main);
    await main.setViewportSize({ width: 1200, height: 900 });
    await showing(main, '43:1');
    await main.evaluate(() => {
      window.__service('bible').changeLanguage('eng', 'spa');
      window.__service('preferences').setLayoutMode('stacked');
    });
    await showing(main, '43:1', 'secondary');

    await main.click('[data-header-title]');
    await main.waitForSelector('[data-sheet="sheet-location"] [data-testament="new"]');
    // Stacked, the toggle starts on: the Old Testament holds no shared book.
    assert.equal(await main.getAttribute('[data-sheet="sheet-location"] [data-sync]', 'data-sync'), 'on');
    await until(() => main.evaluate(() => document.querySelector('[data-testament="old"]').disabled), 'the Old Testament disabled');
    // Choosing a book keeps the sheet open; choosing a chapter closes it and moves both.
    await main.click('#book-45');
    await main.waitForSelector('[data-chapters="45"]');
    assert.ok(await main.$('[data-sheet="sheet-location"]'));
    await main.click('[data-chapters="45"] #chapter-8');
    await showing(main, '45:8');
    await showing(main, '45:8', 'secondary');
    await until(() => main.evaluate(() => !document.querySelector('[data-sheet="sheet-location"]')), 'the picker closed');
    assert.deepEqual(await main.evaluate(() => JSON.parse(localStorage.getItem('bible:recent'))), [{ book: 45, chapter: 8 }]);

    // Toggled off, the primary alone may go to the Old Testament.
    await main.click('[data-header-title]');
    await main.waitForSelector('[data-sheet="sheet-location"] [data-sync="on"]');
    await main.click('[data-sync]');
    assert.equal(await main.evaluate(() => window.__service('bible').isSyncing), false);
    await main.click('[data-testament="old"]');
    await main.click('#book-19');
    await main.click('[data-chapters="19"] #chapter-23');
    await showing(main, '19:23');
    assert.equal((await panes(main)).find((p) => p.pane === 'secondary').chapter, '45:8');
    assert.deepEqual(await main.evaluate(() => JSON.parse(localStorage.getItem('bible:recent'))), [
      { book: 19, chapter: 23 },
      { book: 45, chapter: 8 },
    ]);
    assert.deepEqual(main.errors, []);
    await context.close();
  });

  it('the language picker applies its choice when it closes', async () => {
    const context = await app.newContext();
    const main = await mainAt(context, '/john/3');
    await showing(main, '43:3');
    await until(() => main.evaluate(() => window.__service('languages').all().length > 0), 'the languages');
    await main.click('#tab');
    await main.waitForSelector('[data-sheet="sheet-translation"] [data-language="spa"]');
    assert.ok(await main.$('[data-sheet="sheet-translation"] li#eng[data-current]'));
    await main.click('[data-language="spa"]');
    // Nothing changes before the sheet closes.
    assert.equal(await main.evaluate(() => window.__service('bible').data().primary), 'eng');
    await main.click('[data-use-selection]');
    await until(async () => (await panes(main))[0]?.rows[0]?.[0] === 'spa-43003001', 'the Spanish text');
    assert.equal(await main.evaluate(() => localStorage.getItem('bible:primary')), '"spa"');
    assert.deepEqual(main.errors, []);
    await context.close();
  });
});

describe('verse tools', () => {
  it('highlights selected text across verses: drawn, stored, posted, and drawn again from /sync', async () => {
    standin.clearLog();
    const context = await app.newContext();
    const answers = { 'plugin:clipboard-manager|write_text': { value: null } };
    const main = await mainAt(context, '/john/3', answers);
    await showing(main, '43:3');
    await until(() => main.evaluate(() => window.__service('markings').loaded && !window.__service('markings').syncing), 'the first sync');

    // Select from inside verse 16 to inside verse 17, as a mouse drag would, with room below.
    await main.evaluate(() => {
      document.getElementById('eng-43003016').scrollIntoView({ block: 'center' });
      const first = document.querySelector('[data-vx="43003016"]').firstChild;
      const last = document.querySelector('[data-vx="43003017"]').firstChild;
      document.getSelection().setBaseAndExtent(first, 6, last, 10);
    });
    await main.waitForSelector('[data-verse-toolbar] [data-tool="highlighter"]');
    // The selection snapped to whole words and the toolbar sits under its end, in the window.
    const snapped = await main.evaluate(() => document.getSelection().toString());
    assert.match(snapped, /^God so loved[\s\S]*For God didn’t$/);
    const toolbar = await main.evaluate(() => {
      const box = document.querySelector('[data-verse-toolbar]').getBoundingClientRect();
      const end = document.getSelection().getRangeAt(0).getClientRects();
      const floor = document.getElementById('status-bar')?.getBoundingClientRect().top ?? innerHeight;
      return { top: box.top, bottom: end[end.length - 1].bottom, left: box.left, right: box.right, width: document.documentElement.clientWidth, below: box.bottom, floor };
    });
    assert.ok(Math.abs(toolbar.top - (toolbar.bottom + 12)) < 2, JSON.stringify(toolbar));
    assert.ok(toolbar.below <= toolbar.floor, JSON.stringify(toolbar));
    assert.ok(toolbar.left >= 8 && toolbar.right <= toolbar.width - 8);

    await main.click('[data-tool="highlighter"]');
    const stored = await until(async () => {
      const list = await main.evaluate(() => ['43003016', '43003017'].flatMap((vx) => window.__service('markings').forVX(vx).map((m) => [vx, m.type, m.color, m.selection])));
      return list.length === 2 ? list : null;
    }, 'two partial highlights');
    assert.deepEqual(stored.map(([vx, type, color]) => [vx, type, color]), [
      ['43003016', 'highlight', 'blue'],
      ['43003017', 'highlight', 'blue'],
    ]);
    assert.equal(await main.evaluate(() => CSS.highlights.get('mark-blue')?.size), 2);
    assert.equal(await main.evaluate(() => document.getSelection().isCollapsed), true);
    await until(() => entries('POST /annotation').filter((e) => e.status === 201).length === 2, 'the two POSTs');

    // Selected again, the highlighter clears; copy goes through the host clipboard.
    await main.evaluate(() => {
      const first = document.querySelector('[data-vx="43003017"]').firstChild;
      document.getSelection().setBaseAndExtent(first, 0, first, 3);
    });
    await main.waitForSelector('[data-verse-toolbar] [data-tool="copy"]');
    await main.click('[data-tool="copy"]');
    await main.waitForSelector('[data-toast="success"]');
    const copies = await main.evaluate(() => window.__SWK_FAKE_HOST__.log.filter((c) => c.command === 'plugin:clipboard-manager|write_text'));
    assert.deepEqual(copies.map((c) => c.args.text), ['For']);

    // Without the local copy, the next start draws them from the service.
    await main.evaluate(() => localStorage.removeItem('markings'));
    await main.reload();
    await waitUntilRunning(main);
    await showing(main, '43:3');
    await until(() => main.evaluate(() => CSS.highlights.get('mark-blue')?.size === 2), 'the highlights drawn from /sync');
    assert.deepEqual(main.errors, []);
    await context.close();
  });

  it('a selection dragged before its handling has loaded is taken up once it has, after the press ends', async () => {
    const context = await app.newContext();
    const gates = [];
    await context.route('**/assets/selectionWatch-*.js', async (route) => {
      await new Promise((open) => gates.push(open));
      await route.continue();
    });
    const main = await mainAt(context, '/john/3');
    await showing(main, '43:3');
    const point = (vx, at) =>
      main.evaluate(
        ([id, offset]) => {
          const text = document.querySelector(`[data-vx="${id}"]`).firstChild;
          const range = document.createRange();
          range.setStart(text, offset);
          range.setEnd(text, offset + 1);
          const box = range.getBoundingClientRect();
          return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
        },
        [vx, at],
      );
    const from = await point('43003016', 6);
    const to = await point('43003016', 30);
    const toolbar = () => main.locator('[data-verse-toolbar]').count();

    // Released while the button is still held: nothing counts until the press ends.
    await main.mouse.move(from.x, from.y);
    await main.mouse.down();
    await main.mouse.move(to.x, to.y, { steps: 5 });
    await until(() => gates.length > 0, 'the selection code asked for');
    gates.shift()();
    await until(() => main.evaluate(() => performance.getEntriesByType('resource').some((e) => e.name.includes('selectionWatch-'))), 'the selection code loaded');
    await new Promise((done) => setTimeout(done, 600));
    assert.equal(await toolbar(), 0, 'no toolbar while the button is held');
    await main.mouse.up();
    await main.waitForSelector('[data-verse-toolbar] [data-tool="highlighter"]');
    assert.equal(await main.evaluate(() => document.getSelection().toString()), 'God so loved the world, that');
    assert.deepEqual(main.errors, []);
    await context.close();
  });
});
