import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import path from 'node:path';
import { after, before, beforeEach, describe, test } from 'node:test';
import { STANDIN_DIR } from './paths.mjs';
import { startStandin } from './server.mjs';
import { APP_ID, registerApp, signedFetch } from './testkit.mjs';

describe('stand-in service', () => {
  let standin;
  let url;
  before(async () => {
    standin = await startStandin({ port: 0 });
    url = standin.url;
  });
  after(() => standin.close());
  beforeEach(() => {
    standin.clearFaults();
    standin.clearLog();
  });

  test('a CORS preflight is told apart from the languages request on the same path', async () => {
    const preflight = await fetch(`${url}/bible`, {
      method: 'OPTIONS',
      headers: {
        Origin: 'swk://app',
        'Access-Control-Request-Method': 'OPTIONS',
        'Access-Control-Request-Headers': 'x-translation,x-voice,x-app-id,x-app-version,x-app-timestamp,authorization,cache-control,content-type',
      },
    });
    assert.equal(preflight.status, 204);
    assert.equal(await preflight.text(), '');
    assert.equal(preflight.headers.get('access-control-allow-origin'), 'swk://app');
    assert.match(preflight.headers.get('access-control-allow-methods'), /\bOPTIONS\b/);
    for (const h of ['x-translation', 'x-app-timestamp', 'authorization', 'cache-control']) {
      assert.ok(preflight.headers.get('access-control-allow-headers').split(', ').includes(h), h);
    }

    const languages = await fetch(`${url}/bible?expand%5B%5D=bible.language&expand%5B%5D=bible.distributor&expand%5B%5D=language.voices`, {
      method: 'OPTIONS', headers: { Origin: 'swk://app', 'X-Translation': 'eng' },
    });
    assert.equal(languages.status, 200);
    assert.equal(languages.headers.get('access-control-allow-origin'), 'swk://app');
    const { data } = await languages.json();
    const byIso = Object.fromEntries(data.map((e) => [e.language.iso3, e]));
    assert.deepEqual(Object.keys(byIso).sort(), ['eng', 'heb', 'spa']);
    assert.equal(byIso.heb.language.alignment, 'rtl');
    assert.equal(byIso.eng.language.alignment, 'ltr');
    for (const e of data) {
      assert.ok(e.language.name && e.language.localized, 'names');
      assert.ok(e.distributor.name && e.distributor.website, 'distributor');
      for (const v of e.language.voices) assert.deepEqual(Object.keys(v).sort(), ['displayName', 'id', 'license', 'name']);
    }
    assert.ok(byIso.eng.language.voices.length > 0);

    assert.deepEqual(standin.log().map((e) => [e.route, e.status]), [['preflight', 204], ['OPTIONS /bible', 200]]);
  });

  test('CORS: allowed and refused origins', async () => {
    const ask = (origin) => fetch(`${url}/bible/1/1`, {
      method: 'OPTIONS', headers: { Origin: origin, 'Access-Control-Request-Method': 'GET', 'Access-Control-Request-Headers': 'x-translation' },
    });
    assert.equal((await ask('http://127.0.0.1:5173')).headers.get('access-control-allow-origin'), 'http://127.0.0.1:5173');
    const refused = await ask('https://example.org');
    assert.equal(refused.status, 403);
    assert.equal(refused.headers.get('access-control-allow-origin'), null);
    const odd = await fetch(`${url}/bible`, {
      method: 'OPTIONS', headers: { Origin: 'swk://app', 'Access-Control-Request-Method': 'GET', 'Access-Control-Request-Headers': 'x-secret' },
    });
    assert.equal(odd.status, 403, 'a header the API does not take is refused');
    // The download's version header must be readable by the page.
    const dl = await fetch(`${url}/bible/1/1`, { headers: { Origin: 'swk://app' } });
    assert.match(dl.headers.get('access-control-expose-headers'), /X-Version/);
    const other = await fetch(`${url}/bible/1/1`, { headers: { Origin: 'https://example.org' } });
    assert.equal(other.headers.get('access-control-allow-origin'), null);
  });

  test('missing chapters, verses, books and translations answer 404', async () => {
    const cases = [
      ['/bible/1/51', 'eng'], ['/bible/67/1', 'eng'], ['/bible/19/0', 'eng'], ['/bible/64/1/15', 'eng'],
      ['/bible/1/1', 'heb'], ['/bible', 'heb'], ['/bible/download', 'heb'], ['/bible/1/1', '../x'], ['/nowhere', 'eng'],
    ];
    for (const [p, translation] of cases) {
      const res = await fetch(`${url}${p}`, { headers: { 'X-Translation': translation } });
      assert.equal(res.status, 404, `${p} (${translation})`);
      assert.equal(typeof (await res.json()).message, 'string');
    }
    const wrongMethod = await fetch(`${url}/register`);
    assert.equal(wrongMethod.status, 405);
    assert.equal(wrongMethod.headers.get('allow'), 'POST');
  });

  test('registration: bad payloads are refused with the field named', async () => {
    const post = (body) => fetch(`${url}/register`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body });
    const bad = await post(JSON.stringify({ app_id: 'not-a-ulid' }));
    assert.equal(bad.status, 422);
    assert.ok((await bad.json()).errors.app_id);
    assert.equal((await post('{nope')).status, 400);
    assert.equal((await post('[]')).status, 422);
  });

  test('the log keeps what tests need and never a secret', async () => {
    const reg = await registerApp(url);
    await signedFetch(url, '/bible/43/3?include%5B%5D=meta&include%5B%5D=links', {
      appId: reg.app_id, token: reg.token, headers: { 'X-Translation': 'eng', 'X-Voice': 'v1', 'X-App-Version': '3.8.2' },
    });
    await fetch(`${url}/register`, {
      method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ app_id: APP_ID, token: 'push-secret' }),
    });
    const res = await fetch(`${url}/__control/log`);
    const text = await res.text();
    assert.ok(!text.includes(reg.token), 'the issued token is never logged');
    assert.ok(!text.includes('Bearer'), 'the signature is never logged');
    assert.ok(!text.includes('push-secret'), 'token members of request bodies are redacted');
    const [register, chapter] = JSON.parse(text).entries;
    assert.equal(register.signed, false);
    assert.equal(register.body.app_id, APP_ID);
    assert.deepEqual(
      { method: chapter.method, path: chapter.path, query: chapter.query, route: chapter.route, signed: chapter.signed, auth: chapter.auth, status: chapter.status },
      { method: 'GET', path: '/bible/43/3', query: 'include%5B%5D=meta&include%5B%5D=links', route: 'GET /bible/chapter', signed: true, auth: 'valid', status: 200 },
    );
    assert.deepEqual(chapter.params, [['include[]', 'meta'], ['include[]', 'links']]);
    assert.equal(chapter.headers['x-app-id'], APP_ID);
    assert.equal(chapter.headers['x-voice'], 'v1');
    assert.match(chapter.headers['x-app-timestamp'], /^\d{10}$/);
    assert.equal(chapter.headers.authorization, undefined);

    assert.equal((await fetch(`${url}/__control/log`, { method: 'DELETE' })).status, 200);
    assert.deepEqual(standin.log(), []);
  });

  test('faults: status for a number of requests, then normal answers', async () => {
    const set = await fetch(`${url}/__control/faults`, {
      method: 'POST', body: JSON.stringify({ route: 'GET /bible/chapter', status: 500, times: 2 }),
    });
    assert.equal(set.status, 200);
    const statuses = [];
    for (let i = 0; i < 3; i++) statuses.push((await fetch(`${url}/bible/1/1`)).status);
    assert.deepEqual(statuses, [500, 500, 200]);
    assert.equal((await fetch(`${url}/bible`)).status, 200, 'other routes are untouched');
    assert.equal(standin.log()[0].fault.status, 500);
  });

  test('faults: delay, dropped connection, every route, and bad switches', async () => {
    standin.setFault({ route: 'GET /bible/verse', delayMs: 250 });
    const t0 = performance.now();
    const slow = await fetch(`${url}/bible/43/3/16`);
    assert.equal(slow.status, 200);
    assert.ok(performance.now() - t0 >= 240, 'delayed');
    assert.equal((await slow.json()).data[0].vx, '43003016');

    standin.setFault({ route: 'GET /bible/download', drop: true });
    await assert.rejects(fetch(`${url}/bible/download`), TypeError);

    // Cut half way: the head and half the body arrive, then the connection ends.
    standin.setFault({ route: 'GET /bible/download', cutAfter: 0.5, times: 1 });
    const cut = await fetch(`${url}/bible/download`);
    assert.equal(cut.status, 200);
    const whole = Number(cut.headers.get('content-length'));
    let received = 0;
    const reader = cut.body.getReader();
    await assert.rejects(async () => {
      for (;;) {
        const { done, value } = await reader.read();
        if (done) return;
        received += value.length;
      }
    }, TypeError);
    assert.equal(received, Math.floor(whole / 2));

    standin.setFault({ route: '*', status: 503 });
    assert.equal((await fetch(`${url}/ip?format=json`)).status, 503);
    assert.equal((await fetch(`${url}/bible/1/1`, { method: 'OPTIONS', headers: { Origin: 'swk://app', 'Access-Control-Request-Method': 'GET' } })).status, 503);

    assert.equal((await fetch(`${url}/__control/faults`, { method: 'DELETE' })).status, 200);
    assert.equal((await fetch(`${url}/bible/download`, { method: 'HEAD' })).status, 405);

    for (const bad of [{ route: 'GET /nope', status: 500 }, { route: '*' }, { route: '*', status: 42 }, { route: '*', drop: 'yes' }, { route: '*', cutAfter: 1 }]) {
      const res = await fetch(`${url}/__control/faults`, { method: 'POST', body: JSON.stringify(bad) });
      assert.equal(res.status, 400, JSON.stringify(bad));
    }
    assert.throws(() => standin.setFault({ route: 'GET /nope', status: 500 }), /route must be/);
  });

  test('the IP echo answers the caller\'s address', async () => {
    assert.deepEqual(await (await fetch(`${url}/ip?format=json`)).json(), { ip: '127.0.0.1' });
    assert.equal(await (await fetch(`${url}/ip`)).text(), '127.0.0.1');
  });
});

test('the command line prints its address and picks a free port with --port 0', async () => {
  const child = spawn(process.execPath, [path.join(STANDIN_DIR, 'server.mjs'), '--port', '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
  try {
    let out = '';
    while (!/listening on http:\/\/127\.0\.0\.1:\d+\n/.test(out)) {
      const [chunk] = await once(child.stdout, 'data');
      out += chunk;
    }
    const url = out.match(/listening on (\S+)/)[1];
    assert.notEqual(new URL(url).port, '0');
    assert.deepEqual(await (await fetch(`${url}/ip?format=json`)).json(), { ip: '127.0.0.1' });
  } finally {
    child.kill('SIGTERM');
    await once(child, 'exit');
  }
});

test('with a state file, registrations survive a restart and the file is private', async () => {
  const fs = await import('node:fs/promises');
  const os = await import('node:os');
  const dir = await fs.mkdtemp(path.join(os.tmpdir(), 'standin-state-'));
  const stateFile = path.join(dir, 'registrations.json');
  try {
    let standin = await startStandin({ port: 0, stateFile });
    const reg = await registerApp(standin.url);
    await standin.close();
    assert.equal((await fs.stat(stateFile)).mode & 0o777, 0o600);
    standin = await startStandin({ port: 0, stateFile });
    try {
      assert.equal((await signedFetch(standin.url, '/bible', { appId: reg.app_id, token: reg.token })).status, 200);
    } finally {
      await standin.close();
    }
    const fresh = await startStandin({ port: 0 });
    try {
      assert.equal((await signedFetch(fresh.url, '/bible', { appId: reg.app_id, token: reg.token })).status, 401);
    } finally {
      await fresh.close();
    }
  } finally {
    await fs.rm(dir, { recursive: true, force: true });
  }
});
