import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { startStandin } from './server.mjs';
import { canonicalString, sha256Hex, signatureHeaders, verifySignature } from './signing.mjs';
import { APP_ID, registerApp, signedFetch } from './testkit.mjs';

const TS = 1700000000;

describe('signature scheme', () => {
  test('the two published vectors', () => {
    const notes = signatureHeaders({
      appId: APP_ID, token: 'test-token', method: 'GET', path: '/notes?include%5B%5D=meta&page=1&max=10', timestamp: TS,
    });
    assert.equal(notes.Authorization, 'Bearer 347ff7715a429e22898ba973888988d163f307edcf6bfe19ca2118143c6686e7');
    assert.equal(notes['X-App-Timestamp'], '1700000000');
    assert.equal(notes['X-App-Id'], APP_ID);
    const sync = signatureHeaders({ appId: APP_ID, token: 'test-token', method: 'POST', path: '/sync', body: '{}', timestamp: TS });
    assert.equal(sync.Authorization, 'Bearer 8aea04dab116a1584d97dc6983c08752f55a89824c07a339cf02549b0970b134');
    assert.equal(
      canonicalString({ appId: APP_ID, timestamp: TS, method: 'get', path: '/notes?page=1' }),
      `${APP_ID}.1700000000.GET./notes.${sha256Hex('')}`,
    );
  });

  // The verifier must accept exactly what the vectors sign and refuse every deviation.
  const vector = signatureHeaders({ appId: APP_ID, token: 'test-token', method: 'POST', path: '/sync', body: '{}', timestamp: TS });
  const lower = (h) => Object.fromEntries(Object.entries(h).map(([k, v]) => [k.toLowerCase(), v]));
  const base = { method: 'POST', target: '/sync', body: Buffer.from('{}'), headers: lower(vector) };
  const tokenFor = (id) => (id === APP_ID ? 'test-token' : undefined);
  const cases = [
    ['the vector itself', {}, 'valid'],
    ['a query on the target is not signed', { target: '/sync?x=1' }, 'valid'],
    ['another path', { target: '/sync2' }, 'invalid'],
    ['another method', { method: 'PUT' }, 'invalid'],
    ['another body', { body: Buffer.from('{"a":1}') }, 'invalid'],
    ['no body where "{}" was signed', { body: Buffer.alloc(0) }, 'invalid'],
    ['another timestamp', { headers: { ...lower(vector), 'x-app-timestamp': '1700000001' } }, 'invalid'],
    ['milliseconds for seconds', { headers: { ...lower(vector), 'x-app-timestamp': '1700000000000' } }, 'invalid'],
    ['upper-case hex', { headers: { ...lower(vector), authorization: vector.Authorization.toUpperCase().replace('BEARER', 'Bearer') } }, 'invalid'],
    ['no Bearer prefix', { headers: { ...lower(vector), authorization: vector.Authorization.slice(7) } }, 'invalid'],
    ['missing timestamp', { headers: { 'x-app-id': APP_ID, authorization: vector.Authorization } }, 'invalid'],
    ['missing Authorization', { headers: { 'x-app-id': APP_ID, 'x-app-timestamp': '1700000000' } }, 'invalid'],
    ['unknown application id', { headers: { ...lower(vector), 'x-app-id': '01BX5ZZKBKACTAV9WEVGEMMVRZ' } }, 'invalid'],
    ['only X-App-Id (an unsigned request)', { headers: { 'x-app-id': APP_ID } }, 'unsigned'],
  ];
  for (const [name, change, expected] of cases) {
    test(`verify: ${name} -> ${expected}`, () => {
      const result = verifySignature({ ...base, ...change, tokenFor, nowSeconds: TS });
      assert.equal(result.state, expected, result.reason);
    });
  }

  test('the clock window', () => {
    const check = (now, maxSkewSeconds) => verifySignature({ ...base, tokenFor, nowSeconds: now, maxSkewSeconds }).state;
    assert.equal(check(TS + 300, 300), 'valid');
    assert.equal(check(TS + 301, 300), 'invalid');
    assert.equal(check(TS - 301, 300), 'invalid');
    assert.equal(check(TS + 10_000_000, null), 'valid');
  });
});

describe('signatures over HTTP', () => {
  let standin;
  before(async () => { standin = await startStandin({ port: 0 }); });
  after(() => standin.close());

  test('register never looks at a signature; later requests are verified', async () => {
    // A stale signature on a registration does not stop it.
    const res = await signedFetch(standin.url, '/register', {
      method: 'POST', appId: APP_ID, token: 'not-issued', body: JSON.stringify({ app_id: APP_ID }),
    });
    assert.equal(res.status, 200);
    const { token, app_id: appId, account_id: accountId } = (await res.json()).data;
    assert.equal(appId, APP_ID);
    assert.ok(accountId);
    assert.match(token, /^[0-9a-f]{64}$/);

    const good = await signedFetch(standin.url, '/bible/43/3?include%5B%5D=meta', { appId, token });
    assert.equal(good.status, 200);
    const bad = await signedFetch(standin.url, '/bible/43/3', { appId, token: 'wrong' });
    assert.equal(bad.status, 401);
    const unknown = await signedFetch(standin.url, '/bible', { appId: '01BX5ZZKBKACTAV9WEVGEMMVRZ', token });
    assert.equal(unknown.status, 401);
    const unsigned = await fetch(`${standin.url}/bible`, { headers: { 'X-App-Id': appId } });
    assert.equal(unsigned.status, 200, 'Bible text is served unsigned (the tray window signs nothing)');

    const log = standin.log();
    const last = log.slice(-4).map((e) => [e.status, e.auth]);
    assert.deepEqual(last, [[200, 'valid'], [401, 'invalid'], [401, 'invalid'], [200, 'unsigned']]);
    assert.equal(log[0].route, 'POST /register');
    assert.equal(log[0].auth, 'unchecked');
  });

  test('a second registration of the same id keeps the token; account deletion needs a signature and ends it', async () => {
    const first = await registerApp(standin.url, '01BX5ZZKBKACTAV9WEVGEMMVRZ');
    const again = await registerApp(standin.url, '01BX5ZZKBKACTAV9WEVGEMMVRZ');
    assert.deepEqual(again, first);
    const creds = { appId: first.app_id, token: first.token };

    assert.equal((await fetch(`${standin.url}/account`, { method: 'DELETE' })).status, 401);
    assert.equal((await signedFetch(standin.url, '/account', { method: 'DELETE', ...creds })).status, 204);
    assert.equal((await signedFetch(standin.url, '/bible', creds)).status, 401, 'the deleted id is unregistered');
    const fresh = await registerApp(standin.url, '01BX5ZZKBKACTAV9WEVGEMMVRZ');
    assert.notEqual(fresh.token, first.token);
  });
});
