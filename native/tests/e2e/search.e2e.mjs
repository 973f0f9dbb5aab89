// Search in the real host: the header's search field, typed into with real key presses, asks the
// stand-in started here, shows the rows of its index, and a row opens its verse in the reader.
// With SWK_E2E_SHOTS set to a folder, the screen is saved there as PNG files along the way.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { startLocalApp } from './harness.mjs';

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
