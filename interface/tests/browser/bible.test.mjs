/*
 * The Bible store, the languages list and the markings wired into real windows of a local build
 * that talks to a stand-in started here: the Bible screen shows the stand-in's text, the passage
 * routes resolve, and markings travel to the service, to a second window and back from /sync.
 * Services are reached the way developer tools reach them (see preferences.test.mjs).
 */
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';
import { startStandin } from '../../../standin/server.mjs';
import { exposeContainer, openWindow, startApp, waitUntilRunning } from './harness.mjs';

const here = fileURLToPath(new URL('.', import.meta.url));
const interfaceDir = resolve(here, '../..');

let standin;
let app;
let outDir;

before(async () => {
  standin = await startStandin({ port: 0 });
  outDir = await mkdtemp(join(tmpdir(), 'swk-bible-'));
  process.env.VITE_SWK_LOCAL_API_URL = standin.url;
  process.env.VITE_SWK_DEFAULT_API_MODE = 'local';
  await build({
    configFile: join(interfaceDir, 'vite.config.ts'),
    logLevel: 'error',
    build: { outDir, emptyOutDir: true },
  });
  app = await startApp({ root: outDir });
});

after(async () => {
  await app?.close();
  await standin?.close();
  if (outDir) await rm(outDir, { recursive: true, force: true });
});


const LOCALE = { 'plugin:os|locale': { value: 'en-US' }, 'plugin:window|set_title': { value: null } };
const open = (context, label) => openWindow(context, { label, answers: LOCALE, before: exposeContainer });

async function until(check, what, timeout = 15000) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((done) => setTimeout(done, 50));
  }
}

const entries = (route) => standin.log().filter((entry) => entry.route === route);

/** The Bible screen's title and the primary pane's verse rows, or null while it shows none. */
const screen = (page) =>
  page.evaluate(() => {
    const pane = document.querySelector('[data-screen="bible"] [data-pane="primary"]');
    if (!pane || pane.hasAttribute('data-loading')) return null;
    return {
      title: document.querySelector('[data-header-title]')?.textContent ?? '',
      rows: [...pane.querySelectorAll('[data-vx]')].map((verse) => [verse.closest('[id]')?.id ?? '', verse.textContent ?? '']),
    };
  });

const screenShowing = (page, title, language = 'eng') =>
  until(async () => {
    const shown = await screen(page);
    return shown?.title === title && shown.rows[0]?.[0].startsWith(`${language}-`) ? shown : null;
  }, `the Bible screen showing ${title} (${language})`);

/** Starts the router the way the window's deep-link handling does: no address shows the Bible screen. */
const startRouter = (page) => page.evaluate(() => void window.__service('router').listen('', () => {}));
const match = (page, address) => page.evaluate((a) => void window.__service('router').match(a), address);

const markingIds = (page, vx) =>
  page.evaluate((verse) => window.__service('markings').forVX(verse).map((m) => [m.id, m.type, m.color ?? null]), vx);

describe('the Bible in a window', () => {
  it('shows the default passage from the service and resolves passage addresses', async () => {
    const context = await app.newContext();
    const main = await open(context, 'main');
    await startRouter(main);

    const genesis = await screenShowing(main, 'Genesis 1');
    assert.equal(genesis.rows.length, 31);
    assert.deepEqual(genesis.rows[0][0], 'eng-01001001');
    assert.match(genesis.rows[0][1], /^In the beginning,? God created the heavens and the earth\.$/);

    await match(main, '/john/3/16');
    const john = await screenShowing(main, 'John 3');
    const row = john.rows.find(([id]) => id === 'eng-43003016');
    assert.match(row[1], /^For God so loved the world/);
    const screenProps = await main.evaluate(() => window.__service('stage').stack.find('screen').props);
    assert.deepEqual([screenProps.book, screenProps.chapter, screenProps.verse], [43, 3, 16]);
    const stored = await main.evaluate(() => JSON.parse(localStorage.getItem('bibles')));
    assert.deepEqual([stored.primary, stored.bibles[0].book, stored.bibles[0].chapter], ['eng', 43, 3]);

    // Once the languages list has come, a known code switches the translation and an unknown
    // three-letter segment is a book.
    await until(() => main.evaluate(() => window.__service('languages').all().length > 0), 'the languages list');
    await match(main, '/spa/43/3');
    const spanish = await screenShowing(main, 'Juan 3', 'spa');
    assert.ok(spanish.rows.some(([id, text]) => id === 'spa-43003016' && text.startsWith('Porque de tal manera amó Dios al mundo')));
    assert.equal(await main.evaluate(() => localStorage.getItem('bible:primary')), '"spa"');
    await match(main, '/eng/43/3');
    await screenShowing(main, 'John 3');
    await match(main, '/rom/8/28');
    await screenShowing(main, 'Romans 8');

    assert.deepEqual(main.errors, []);
    await context.close();
  });
});

describe('markings between windows and the service', () => {
  it('a highlight reaches the service and a second window, and comes back from /sync after a reload', async () => {
    standin.clearLog();
    const context = await app.newContext();
    const main = await open(context, 'main');
    const other = await open(context, 'bible-x1');
    await until(() => entries('POST /sync').filter((e) => e.status === 200).length >= 2, 'both windows syncing');

    const id = await main.evaluate(async () => (await window.__service('markings').highlight('43003016', 'blue')).id);
    const [post] = await until(() => {
      const found = entries('POST /annotation').filter((e) => e.body?.id === id);
      return found.length ? found : null;
    }, 'the POST /annotation');
    assert.equal(post.status, 201);
    assert.equal(post.auth, 'valid');
    assert.deepEqual([post.body.type, post.body.resource_ids, post.body.resource_type, post.body.color], [
      'highlight',
      ['43003016'],
      'verse',
      'blue',
    ]);

    // The other window hears the write through the storage event.
    await until(async () => (await markingIds(other, '43003016')).length === 1, 'the second window seeing it');
    assert.deepEqual(await markingIds(other, '43003016'), [[id, 'highlight', 'blue']]);

    // Local copy gone: after the reload only the service can give it back.
    await main.evaluate(() => localStorage.removeItem('markings'));
    const syncsBefore = entries('POST /sync').length;
    await main.reload();
    await waitUntilRunning(main);
    await until(() => entries('POST /sync').length > syncsBefore, 'the sync after the reload');
    await until(async () => (await markingIds(main, '43003016')).length === 1, 'the marking from /sync');
    assert.deepEqual(await markingIds(main, '43003016'), [[id, 'highlight', 'blue']]);
    assert.deepEqual(main.errors, []);
    assert.deepEqual(other.errors, []);
    await context.close();
  });

  it('a removal whose DELETE failed stays removed and is sent again by the next sync', async () => {
    const context = await app.newContext();
    const main = await open(context, 'main');
    await until(() => main.evaluate(() => window.__service('markings').loaded && !window.__service('markings').syncing), 'the first sync');
    const id = await main.evaluate(async () => (await window.__service('markings').bookmark('43003017')).id);
    await until(() => entries('POST /annotation').some((e) => e.body?.id === id && e.status === 201), 'the POST');

    standin.setFault({ route: 'DELETE /annotation', status: 503, times: 1 });
    const consoleErrors = [];
    main.on('console', (message) => message.type() === 'error' && consoleErrors.push(message.text()));
    await main.evaluate(() => window.__service('markings').bookmark('43003017'));
    await until(() => consoleErrors.some((line) => line.startsWith('Failed to delete marking.')), 'the logged failure');
    assert.deepEqual(await main.evaluate(() => JSON.parse(localStorage.getItem('markings.deleted'))), [id]);
    main.errors.length = 0;

    await main.reload();
    await waitUntilRunning(main);
    await until(
      () => entries('DELETE /annotation').some((e) => e.path.endsWith(`/${id}`) && e.status === 204),
      'the DELETE sent again',
    );
    await until(() => main.evaluate(() => localStorage.getItem('markings.deleted') === null), 'the pending deletion settled');
    assert.deepEqual(await markingIds(main, '43003017'), []);
    assert.deepEqual(main.errors, []);
    await context.close();
  });
});
