/*
 * The data layer in real pages against the stand-in service: a local build pointed at a stand-in
 * started here, windows booted through the harness with the fake host, and the stand-in's own
 * log as the witness of what went over the wire and whether each signature verified.
 */
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';
import { startStandin } from '../../../standin/server.mjs';
import { calls, openWindow, setAnswer, startApp } from './harness.mjs';

const here = fileURLToPath(new URL('.', import.meta.url));
const interfaceDir = resolve(here, '../..');

let standin;
let app;
let outDir;

/** A local build whose "local" addresses are the stand-in's, with the test window beside the pages. */
async function buildFor(url, dir) {
  process.env.VITE_SWK_LOCAL_API_URL = url;
  process.env.VITE_SWK_DEFAULT_API_MODE = 'local';
  await build({
    configFile: join(interfaceDir, 'vite.config.ts'),
    logLevel: 'error',
    build: {
      outDir: dir,
      emptyOutDir: true,
      rolldownOptions: {
        input: {
          main: join(interfaceDir, 'index.html'),
          tray: join(interfaceDir, 'tray.html'),
          data: join(here, 'data-window.html'),
        },
      },
    },
  });
}

before(async () => {
  standin = await startStandin({ port: 0 });
  outDir = await mkdtemp(join(tmpdir(), 'swk-data-'));
  await buildFor(standin.url, outDir);
  app = await startApp({ root: outDir });
});

after(async () => {
  await app?.close();
  await standin?.close();
  if (outDir) await rm(outDir, { recursive: true, force: true });
});

/** Every console line of every page of the context, whatever its level. */
function consoleOf(context) {
  const lines = [];
  context.on('console', (message) => lines.push(`${message.type()}: ${message.text()}`));
  context.on('weberror', (error) => lines.push(`pageerror: ${error.error().message}`));
  return lines;
}

// The host reports the system's locale, which goes into the registration.
const LOCALE = { 'plugin:os|locale': { value: 'en-US' } };

const mainWindow = (context) => openWindow(context, { label: 'main', answers: LOCALE });
const dataWindow = (context, { answers = {}, ...options } = {}) =>
  openWindow(context, { label: 'bible-data', path: '/tests/browser/data-window.html', answers: { ...LOCALE, ...answers }, ...options });

async function until(check, what, timeout = 10000) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((done) => setTimeout(done, 50));
  }
}

const entries = (route) => standin.log().filter((entry) => entry.route === route);

async function storedRegistration(page) {
  return page.evaluate(() => ({
    appId: JSON.parse(localStorage.getItem('app-id') ?? 'null'),
    registrations: JSON.parse(localStorage.getItem('registrations') ?? 'null'),
  }));
}

describe('a local build against the stand-in', () => {
  it('registers unsigned at boot, then signs every request and the stand-in verifies them', async () => {
    standin.clearLog();
    const context = await app.newContext();
    const lines = consoleOf(context);
    const main = await mainWindow(context);

    const [register] = await until(() => (entries('POST /register').length ? entries('POST /register') : null), 'POST /register');
    assert.equal(register.status, 200);
    assert.equal(register.signed, false);
    assert.equal(register.headers['x-app-timestamp'], undefined);
    assert.equal(register.headers['x-app-version'], '3.8.2');
    assert.equal(register.headers['x-translation'], 'eng');

    const scope = new URL(standin.url).host;
    const stored = await until(async () => {
      const value = await storedRegistration(main);
      return value.registrations?.[scope] ? value : null;
    }, 'the stored registration');
    const registration = stored.registrations[scope];
    assert.equal(register.body.app_id, stored.appId);
    assert.equal(registration.app_id, stored.appId);
    assert.ok(registration.account_id && registration.token);
    assert.deepEqual(Object.keys(stored.registrations), [scope]);

    // A second window of the same application signs with the stored registration.
    const data = await dataWindow(context);
    const books = await data.evaluate(() => window.__SWK_DATA__.request('GET', '/bible'));
    assert.equal(books.value.data.length, 66);
    assert.equal(books.value.data[0].title, 'Genesis');
    const john = await data.evaluate(() => window.__SWK_DATA__.request('GET', '/bible/43/3?include%5B%5D=meta'));
    assert.equal(john.value.data[15].content.startsWith('For God so loved the world'), true);
    const languages = await data.evaluate(() => window.__SWK_DATA__.request('OPTIONS', '/bible'));
    assert.ok(languages.value.data.some((bible) => bible.iso3 === 'spa'));

    // Every later request is signed, the windows' own start-up requests (languages, books, the
    // markings sync) included; the data window's three come in the order it sent them. Audio is
    // fetched from its address, never as an API request.
    const signed = standin.log().filter((entry) => !['POST /register', 'preflight', 'HEAD /audio', 'GET /audio'].includes(entry.route));
    for (const entry of signed) {
      assert.deepEqual([entry.auth, entry.status, entry.headers['x-app-id']], ['valid', 200, stored.appId], `${entry.method} ${entry.path}`);
    }
    const chapterAt = signed.findIndex((entry) => entry.method === 'GET' && entry.path === '/bible/43/3');
    assert.ok(chapterAt > 0);
    assert.ok(signed.slice(0, chapterAt).some((entry) => entry.method === 'GET' && entry.path === '/bible'));
    assert.ok(signed.slice(chapterAt + 1).some((entry) => entry.method === 'OPTIONS' && entry.path === '/bible'));
    assert.equal(standin.log().filter((entry) => entry.status === 401).length, 0);

    // The secret went nowhere it could be read: not the console, not the service's log.
    for (const line of lines) assert.ok(!line.includes(registration.token), `token in console: ${line}`);
    assert.ok(!JSON.stringify(standin.log()).includes(registration.token));
    assert.deepEqual(main.errors, []);
    assert.deepEqual(data.errors, []);
    await context.close();
  });

  it('logs a refused registration without the answer or the token, and keeps the stored one', async () => {
    const context = await app.newContext();
    const lines = consoleOf(context);
    const first = await dataWindow(context);
    await first.evaluate(() => window.__SWK_DATA__.registered());
    const { registrations } = await storedRegistration(first);
    const registration = registrations[new URL(standin.url).host];

    // The service fails and echoes the secret back: none of it may reach the console.
    standin.setFault({ route: 'POST /register', status: 503, body: { message: 'down', token: registration.token } });
    try {
      const second = await dataWindow(context, { label: 'bible-second' });
      await until(() => lines.some((line) => line.includes('Failed to register.')), '"Failed to register."');
      const failure = lines.find((line) => line.includes('Failed to register.'));
      assert.match(failure, /^error: Failed to register\. .*Request failed with status 503\./);
      for (const line of lines) assert.ok(!line.includes(registration.token), `token in console: ${line}`);

      // Requests of that window still go signed with the stored registration.
      standin.clearLog();
      const books = await second.evaluate(() => window.__SWK_DATA__.request('GET', '/bible'));
      assert.equal(books.value.data.length, 66);
      assert.deepEqual(
        entries('GET /bible').map((entry) => [entry.auth, entry.status]),
        [['valid', 200]],
      );
    } finally {
      standin.clearFaults();
    }
    await context.close();
  });

  it('checks connectivity through the host HTTP operation at the stand-in IP echo', async () => {
    const context = await app.newContext();
    const page = await dataWindow(context, {
      answers: {
        'plugin:http|fetch': { value: { status: 200, statusText: 'OK', headers: {}, body: '{"ip":"203.0.113.7"}' } },
      },
    });
    assert.deepEqual(await page.evaluate(() => window.__SWK_DATA__.online()), { online: true, ip: '203.0.113.7' });
    assert.deepEqual((await calls(page, 'plugin:http|fetch')).map((call) => call.args), [
      { method: 'GET', url: `${standin.url}/ip?format=json`, headers: {} },
    ]);

    // A refusal or a body that is not JSON leaves no address; the web view's flag decides.
    for (const answer of [{ error: 'network unreachable' }, { value: { status: 200, statusText: 'OK', headers: {}, body: '<html>' } }]) {
      await setAnswer(page, 'plugin:http|fetch', answer);
      assert.deepEqual(await page.evaluate(() => window.__SWK_DATA__.online()), { online: true, ip: null });
    }
    await context.close();
  });

  it('answers a request with an SQL form from the offline database when the network fails', async () => {
    const rows = [
      { book_id: 43, chapter: 3, id: 16, vx: '43003016', content: 'For God so loved the world…', heading: null, reference: 'John 3:16' },
    ];
    const context = await app.newContext();
    const page = await dataWindow(context, {
      answers: {
        'plugin:fs|exists': { value: true },
        'plugin:path|resolve_directory': { value: '/data/scroll.wick.app' },
        'plugin:path|join': { value: '/data/scroll.wick.app/bibles/eng.sqlite' },
        'plugin:sql|load': { value: 'sqlite:/data/scroll.wick.app/bibles/eng.sqlite' },
        'plugin:sql|select': { value: rows },
      },
    });
    await page.evaluate(() => window.__SWK_DATA__.registered());

    // Every attempt dropped: the web view may quietly retry a GET on a fresh connection.
    standin.setFault({ route: 'GET /bible/chapter', drop: true });
    try {
      assert.deepEqual(await page.evaluate(() => window.__SWK_DATA__.chapter(43, 3)), { value: { data: rows } });
      assert.deepEqual((await calls(page, 'plugin:sql|select')).map((call) => call.args), [
        {
          db: 'sqlite:/data/scroll.wick.app/bibles/eng.sqlite',
          query: 'SELECT * FROM verses WHERE book_id = ? AND chapter = ? ORDER BY id',
          values: [43, 3],
        },
      ]);

      // An answer of the service is final: a 404 does not reach the database.
      standin.setFault({ route: 'GET /bible/chapter', status: 404, times: 1 });
      assert.deepEqual(await page.evaluate(() => window.__SWK_DATA__.chapter(43, 99)), {
        error: 'RequestFailedError: Request failed with status 404.',
      });
      assert.equal((await calls(page, 'plugin:sql|select')).length, 1);

      // Online again, the service answers the same chapter.
      standin.clearFaults();
      const online = await page.evaluate(() => window.__SWK_DATA__.chapter(43, 3));
      assert.equal(online.value.data[15].reference, rows[0].reference);
    } finally {
      standin.clearFaults();
    }
    await context.close();
  });
});
