// Search in the real host: the header's search field, typed into with real key presses, asks the
// stand-in started here, shows the rows of its index, and a row opens its verse in the reader.
// With SWK_E2E_SHOTS set to a folder, the screen is saved there as PNG files along the way.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { PAGE_ORIGIN, pixel, startLocalApp } from './harness.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

let app;
let standin;
let xvfb;
let host;

before(async () => {
  app = await startLocalApp();
  ({ standin, xvfb, host } = app);
});

after(async () => {
  await app?.stop();
});

async function until(read, what, timeoutMs = 20000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await read();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

const inMain = (body) => host.evaluate('main', body);
const xdotool = (...args) => execFileSync('xdotool', args, { env: { ...process.env, DISPLAY: xvfb.display }, encoding: 'utf8' }).trim();

function shot(name) {
  const dir = process.env.SWK_E2E_SHOTS;
  if (!dir) return;
  execFileSync('ffmpeg', ['-loglevel', 'error', '-y', '-f', 'x11grab', '-i', xvfb.display, '-frames:v', '1', path.join(dir, `${name}.png`)]);
}

test('a search typed in the header finds "living water" and opens John 4:10', async () => {
  await until(() => inMain(`return !!document.querySelector('#search input[type="search"]')`), 'the search field');
  await inMain(`document.querySelector('#search input[type="search"]').focus(); return true;`);
  const window = await until(() => {
    try {
      return xdotool('search', '--onlyvisible', '--name', '^Bible').split('\n')[0];
    } catch {
      return null; // not mapped yet
    }
  }, 'the main window on screen');
  xdotool('windowfocus', '--sync', window);
  xdotool('type', '--delay', '20', 'living water');
  xdotool('key', 'Return');

  const rows = await until(
    () => inMain(`const rows = [...document.querySelectorAll('[data-search-row]')].map((r) => r.textContent); return rows.length ? rows : null;`),
    'the result rows',
  );
  assert.ok(rows.some((text) => text.startsWith('John 4:10')), rows.join('\n'));
  const requests = standin.log().filter((entry) => entry.route === 'GET /search');
  assert.equal(requests.length, 1);
  assert.equal(new URLSearchParams(requests[0].query).get('keywords'), 'living water');
  assert.equal(await inMain(`return location.search`), '?keywords=living+water&order=relevance&max=10');
  shot('search-results');

  await inMain(`[...document.querySelectorAll('[data-search-row]')].find((r) => r.textContent.startsWith('John 4:10')).click(); return true;`);
  const located = await until(
    () => inMain(`const pane = document.querySelector('[data-pane="primary"]'); return pane?.getAttribute('data-chapter') === '43:4' && document.querySelector('.verse-located')?.id;`),
    'John 4:10 located',
  );
  assert.equal(located, 'eng-43004010');
  shot('search-opened');
});

/** Types a new term into the header's field with the keyboard and sends it with Return. */
async function searchFor(term) {
  await inMain(`const field = document.querySelector('#search input[type="search"]'); field.focus(); field.select(); return true;`);
  const window = xdotool('search', '--onlyvisible', '--name', '^Bible').split('\n')[0];
  xdotool('windowfocus', '--sync', window);
  xdotool('key', 'ctrl+a');
  xdotool('type', '--delay', '20', term);
  xdotool('key', 'Return');
}

// The marked words of the first row whose reference starts with `reference`: their text, whether
// they lie inside the row and the dropdown's visible part, and where to read their backdrop on the
// screen (a pixel just above each word, inside the backdrop and clear of the letters) beside one
// well above it (the row's own background). Read once the dropdown has stopped unfolding.
const marksOf = (reference) =>
  until(
    () =>
      inMain(`
        const frame = () => document.querySelector('[data-search-dropdown]')?.getBoundingClientRect().height;
        const before = frame();
        await new Promise((done) => setTimeout(done, 250));
        await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
        if (!before || frame() !== before) return null;
        ${PAGE_ORIGIN}
        const row = [...document.querySelectorAll('[data-search-row]')].find((r) => r.firstElementChild.textContent.startsWith(${JSON.stringify(reference)}));
        if (!row) return null;
        const area = document.querySelector('[data-search-dropdown] .overflow-y-auto').getBoundingClientRect();
        const box = row.getBoundingClientRect();
        const marks = [...row.lastElementChild.querySelectorAll('.search-keyword')].map((mark) => {
          const r = mark.getBoundingClientRect();
          const inside = r.width > 0 && r.left >= box.left && r.right <= box.right && r.top >= box.top && r.bottom <= box.bottom && r.top >= area.top && r.bottom <= area.bottom;
          const x = Math.round(pageX0 + r.left + r.width / 2);
          return { text: mark.textContent, inside, backdrop: [x, Math.round(pageY0 + r.top - 1)], clear: [x, Math.round(pageY0 + box.top + 1)] };
        });
        return marks.length ? { snippet: row.lastElementChild.textContent, marks } : null;`),
    `the marked words of ${reference}`,
  );

const orange = ([r, g, b]) => r > 200 && r - b > 60 && r - g > 20;

test('a result shows the searched words in its snippet, marked on the screen, in English and Spanish', async () => {
  await searchFor('living water');
  const english = await marksOf('John 4:10');
  assert.match(english.snippet, /living water/);
  assert.deepEqual(english.marks.map((m) => [m.text, m.inside]), [['living', true], ['water', true]]);
  shot('search-marked-english');
  for (const mark of english.marks) {
    const backdrop = await pixel(xvfb.display, ...mark.backdrop);
    assert.ok(orange(backdrop), `the backdrop of "${mark.text}" reads ${backdrop}`);
    const row = await pixel(xvfb.display, ...mark.clear);
    assert.ok(!orange(row), `the row above "${mark.text}" reads ${row}`);
  }

  await inMain(`__service('bible').changeLanguage('spa'); return true;`);
  await until(() => inMain(`return __service('bible').primary()?.state.language === 'spa';`), 'the Spanish Bible');
  await searchFor('corazon');
  // The English rows stay until the page has taken the new term's Return.
  const rows = await until(() => inMain(`const rows = [...document.querySelectorAll('[data-search-row] .search-keyword')].map((m) => m.textContent); return rows.length && !rows.some((text) => /living|water/i.test(text)) ? rows : null;`), 'marked Spanish rows');
  assert.ok(rows.length > 0 && rows.every((text) => /^coraz[oó]n$/i.test(text)), rows.join());
  assert.ok(rows.some((text) => /ó/.test(text)), rows.join());
  const first = await inMain(`return document.querySelector('[data-search-row]').firstElementChild.textContent;`);
  const spanish = await marksOf(first);
  const backdrop = await pixel(xvfb.display, ...spanish.marks[0].backdrop);
  assert.ok(spanish.marks[0].inside && orange(backdrop), JSON.stringify({ spanish, backdrop }));
  shot('search-marked-spanish');
  await inMain(`__service('bible').changeLanguage('eng'); return true;`);
});

test('a failed search says what failed and searches again on Try Again; offline it says it needs a connection', async () => {
  const failure = () =>
    until(
      () => inMain(`const alert = document.querySelector('[data-search-failure]'); const r = alert?.getBoundingClientRect();
        return r && r.width > 0 && r.bottom <= innerHeight ? alert.textContent : null;`),
      'the failure shown',
    );
  standin.setFault({ route: 'GET /search', status: 500, times: 1 });
  await searchFor('manna');
  assert.equal(await failure(), 'The search service failed (error 500). Try again in a moment.Try Again');
  shot('search-failed');
  const [x, y] = await inMain(`${PAGE_ORIGIN} const r = document.querySelector('[data-search-retry]').getBoundingClientRect(); return [Math.round(pageX0 + r.left + r.width / 2), Math.round(pageY0 + r.top + r.height / 2)];`);
  xdotool('mousemove', '--sync', String(x), String(y), 'click', '1');
  await until(() => inMain(`return document.querySelectorAll('[data-search-row]').length > 0 && !document.querySelector('[data-search-failure]');`), 'the rows after Try Again');

  // The web view reports being offline: the request is not sent, and the search says why.
  await inMain(`Object.defineProperty(navigator, 'onLine', { configurable: true, get: () => false }); return true;`);
  standin.clearLog();
  await searchFor('bread');
  assert.equal(await failure(), 'Searching needs an internet connection. Connect and try again.Try Again');
  assert.equal(standin.log().filter((entry) => entry.route === 'GET /search').length, 0);
  shot('search-offline');
  await inMain(`delete navigator.onLine; return true;`);
});
