/*
 * The header's search against the stand-in's index of the real text: a phrase found and opened at
 * its verse, the query kept through a reload by the address, paging with "Load More", and a note
 * result opening its note sheet.
 */
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { showing, startReader, until } from './reader-kit.mjs';

let reader;
before(async () => {
  reader = await startReader();
});
after(async () => {
  await reader?.close();
});

const rows = (page) =>
  page.evaluate(() =>
    [...document.querySelectorAll('[data-search-row]')].map((row) => ({
      facet: row.getAttribute('data-search-row'),
      text: row.textContent,
      html: row.lastElementChild.innerHTML,
    })),
  );
const rowsShown = (page, what = 'search results') => until(async () => ((await rows(page)).length > 0 ? rows(page) : null), what);

async function searchFor(page, term) {
  const field = page.locator('#search input[type="search"]');
  await field.fill(term);
  await field.press('Enter');
}

describe('search', () => {
  it('finds "living water", opens John 4:10 from the results, and the query survives a reload', async () => {
    const context = await reader.app.newContext();
    // Opened without a deep link, so a reload keeps the address rather than matching the link again.
    const main = await reader.mainAt(context, null, { size: { width: 1280, height: 800 } });
    await showing(main, '1:1');
    reader.standin.clearLog();

    await searchFor(main, 'living water');
    // The placeholder rows hold for the minimum time even though the index answers at once.
    await main.waitForSelector('[data-search-skeleton]');
    const found = await rowsShown(main);
    const [request] = reader.entries('GET /search');
    const query = new URLSearchParams(request.query);
    assert.deepEqual(query.getAll('facets[]'), ['bible', 'reference', 'note', 'library']);
    assert.deepEqual(
      [query.get('keywords'), query.get('max'), query.get('order'), query.get('sort'), query.getAll('include[]'), query.getAll('expand[]')],
      ['living water', '10', 'relevance', 'desc', ['meta', 'links'], ['verse.reference']],
    );
    assert.equal(request.headers['x-translation'], 'eng');
    assert.ok(found.some((r) => r.facet === 'library'));
    const john = found.find((r) => r.text.startsWith('John 4:10'));
    assert.ok(john, 'John 4:10 among the rows');
    // The row shows where the two words stand, both marked, not the verse's start.
    assert.equal(john.html, '...would have given you <span class="search-keyword">living</span> <span class="search-keyword">water</span>.”');
    assert.deepEqual(await main.evaluate(() => window.__service('search').history), ['living water']);
    assert.equal(await main.evaluate(() => location.search), '?keywords=living+water&order=relevance&max=10');

    reader.standin.clearLog();
    await main.reload();
    await main.waitForSelector('html[data-app="running"]', { state: 'attached' });
    // The address's term is searched at once; its results show when the field takes the focus.
    await until(() => reader.entries('GET /search').length > 0, 'the search of the reloaded address');
    await new Promise((done) => setTimeout(done, 2100));
    assert.equal((await rows(main)).length, 0);
    await main.locator('#search input[type="search"]').focus();
    const again = await rowsShown(main, 'results after the reload');
    assert.ok(again.some((r) => r.text.startsWith('John 4:10')));
    assert.equal(await main.locator('#search input[type="search"]').inputValue(), 'living water');

    await main.locator('[data-search-row]', { hasText: 'John 4:10' }).first().click();
    const pane = await showing(main, '43:4');
    assert.ok(pane.rows.length > 10);
    await until(() => main.evaluate(() => document.querySelector('.verse-located')?.id === 'eng-43004010'), 'verse 10 located');
    assert.deepEqual(main.errors, []);
    await context.close();
  });

  it('keys, the caret, Ctrl+K and Enter given to the box before its panel\'s code is there all reach the panel', async () => {
    const context = await reader.app.newContext();
    // The panel's code is held back until each case lets it through.
    let release;
    const held = new Promise((done) => (release = done));
    await context.route('**/assets/SearchPanel-*.js', async (route) => {
      await held;
      await route.continue();
    });
    const main = await reader.mainAt(context, null, { size: { width: 1280, height: 800 } });
    await showing(main, '1:1');
    const field = main.locator('#search input[type="search"]');
    const light = () => main.evaluate(() => document.querySelector('[data-search-panel]')?.getAttribute('data-search-panel') === 'light');
    assert.ok(await light(), 'the light box is on screen');

    await main.keyboard.press('Control+k');
    assert.ok(await field.evaluate((input) => document.activeElement === input), 'Ctrl+K focuses the field');
    await main.keyboard.type('living water');
    for (let i = 0; i < 5; i += 1) await main.keyboard.press('ArrowLeft');
    release();
    // Keys keep coming while the panel takes over; none may be lost, and each lands at the caret.
    const typed = [...'xyz0123456789'];
    let pressed = 0;
    while (pressed < typed.length && (await light())) await main.keyboard.press(typed[pressed++]);
    await until(async () => !(await light()), 'the full panel');
    while (pressed < typed.length) await main.keyboard.press(typed[pressed++]);
    assert.ok(pressed > 0);
    assert.equal(await field.inputValue(), `living ${typed.join('')}water`);
    assert.ok(await field.evaluate((input) => document.activeElement === input), 'the panel\'s field keeps the focus');

    // Enter before the code is there: the search runs once it has loaded.
    await context.unroute('**/assets/SearchPanel-*.js');
    let releaseAgain;
    const heldAgain = new Promise((done) => (releaseAgain = done));
    await context.route('**/assets/SearchPanel-*.js', async (route) => {
      await heldAgain;
      await route.continue();
    });
    await main.reload();
    await showing(main, '1:1');
    reader.standin.clearLog();
    assert.ok(await light(), 'the light box again');
    await field.fill('Melchizedek');
    await field.press('Enter');
    await new Promise((done) => setTimeout(done, 200));
    assert.equal(reader.entries('GET /search').length, 0);
    releaseAgain();
    const found = await rowsShown(main);
    assert.equal(new URLSearchParams(reader.entries('GET /search')[0].query).get('keywords'), 'Melchizedek');
    assert.ok(found.some((r) => r.text.includes('Melchizedek')));
    assert.deepEqual(main.errors, []);
    await context.close();
  });

  it('a chosen facet lists its rows with their count and loads more pages by cursor', async () => {
    const context = await reader.app.newContext();
    const main = await reader.mainAt(context, '/john/4', { size: { width: 1280, height: 800 } });
    await showing(main, '43:4');
    reader.standin.clearLog();
    await searchFor(main, 'Melchizedek');
    const found = await rowsShown(main);
    assert.ok(found.filter((r) => r.facet === 'bible').every((r) => r.html.includes('<span class="search-keyword">Melchizedek</span>')));
    await main.locator('[data-facet-group="bible"] button').first().click();
    await until(() => main.evaluate(() => document.querySelector('[data-search-count]')?.textContent === '10 of 11 results'), 'the count of the Bible rows');
    // The last row in view loads the next page, as does the floating button.
    await until(() => main.evaluate(() => document.querySelector('[data-search-count]')?.textContent === '11 of 11 results'), 'the last page');
    const more = reader.entries('GET /search').at(-1);
    const query = new URLSearchParams(more.query);
    assert.ok(query.get('cursor'));
    assert.deepEqual(query.getAll('facets[]'), ['bible', 'reference', 'library']);
    assert.equal(await main.locator('[data-load-more]').count(), 0);
    assert.deepEqual(main.errors, []);
    await context.close();
  });

  it('on a narrow window the header opens the search bar, and a result closes it and the query', async () => {
    const context = await reader.app.newContext();
    const main = await reader.mainAt(context, null, { size: { width: 390, height: 800 } });
    await showing(main, '1:1');
    assert.equal(await main.locator('#search input').count(), 0);
    await main.locator('[aria-label="Open search"]').click();
    await searchFor(main, 'Melchizedek');
    await rowsShown(main);
    assert.equal(await main.evaluate(() => new URLSearchParams(location.search).get('keywords')), 'Melchizedek');
    await main.locator('[data-search-row]', { hasText: 'Genesis 14:18' }).click();
    await showing(main, '1:14');
    await until(async () => (await main.locator('#search input').count()) === 0, 'the bar collapsed');
    await until(async () => (await main.evaluate(() => location.search)) === '', 'the query cleared');
    assert.deepEqual(main.errors, []);
    await context.close();
  });

  it('a note result opens its note sheet', async () => {
    const context = await reader.app.newContext();
    const main = await reader.mainAt(context, '/john/4', { size: { width: 1280, height: 800 } });
    await showing(main, '43:4');
    const appId = await until(() => main.evaluate(() => JSON.parse(localStorage.getItem('app-id') ?? 'null')), 'the registration');
    const seeded = await fetch(`${reader.standin.url}/__control/notes`, {
      method: 'POST',
      body: JSON.stringify({
        appId,
        notes: [{ id: 'note-1', title: 'Samaria', plaintext: 'The well at Sychar and <living> water.', content: '<p>The well at Sychar</p>' }],
      }),
    });
    assert.equal(seeded.status, 200);
    // A stand-in sheet records what it is opened with.
    await main.evaluate(() => {
      window.__opened = [];
      window.__service('stage').register('sheet-note', (props) => {
        window.__opened.push(props);
        return null;
      });
    });
    await searchFor(main, 'Sychar');
    const found = await rowsShown(main);
    const note = found.find((r) => r.facet === 'note');
    assert.ok(note.text.startsWith('Samaria'));
    assert.match(note.html, /&lt;living&gt;/);
    await main.locator('[data-search-row="note"]').click();
    const opened = await until(() => main.evaluate(() => window.__opened.at(-1) ?? null), 'the note sheet');
    assert.equal(opened.noteId, 'note-1');
    assert.equal(opened.edit, false);
    assert.deepEqual(main.errors, []);
    await context.close();
  });
});
