import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, beforeEach, describe, test } from 'node:test';
import { startStandin } from './server.mjs';
import { registerApp, signedFetch } from './testkit.mjs';

const APP_A = '01HZX3NDEKTSV4RRFFQ69G5FA1';
const APP_B = '01HZX3NDEKTSV4RRFFQ69G5FB2';
const WIRE_FIELDS = ['id', 'type', 'resource_ids', 'resource_type', 'note_id', 'start', 'end', 'prefix', 'selection', 'suffix', 'color'];

/** An annotation as the client sends it (a partial highlight of Genesis 1:1 unless overridden). */
const annotation = (fields = {}) => ({
  id: '01HZX4AAAAAAAAAAAAAAAAAAA1',
  type: 'highlight',
  resource_ids: ['01001001'],
  resource_type: 'verse',
  note_id: null,
  start: 4,
  end: 15,
  prefix: null,
  selection: 'the beginning',
  suffix: null,
  color: 'yellow',
  ...fields,
});

/** Signed calls of the annotation protocol for one registration. */
function account(url, reg) {
  const call = async (method, p, body) => {
    const res = await signedFetch(url, p, {
      method, appId: reg.app_id, token: reg.token, body: body === undefined ? undefined : typeof body === 'string' ? body : JSON.stringify(body),
    });
    const text = await res.text();
    return { status: res.status, json: text ? JSON.parse(text) : null };
  };
  return {
    sync: (syncedAt = null) => call('POST', '/sync', { synced_at: syncedAt }),
    create: (a) => call('POST', '/annotation', a),
    update: (id, a) => call('PATCH', `/annotation/${encodeURIComponent(id)}`, a),
    remove: (id) => call('DELETE', `/annotation/${encodeURIComponent(id)}`),
    call,
    ids: async () => (await call('POST', '/sync', { synced_at: null })).json.data.annotations.map((x) => x.id),
  };
}

const control = async (url, method, p, body) => {
  const res = await fetch(`${url}/__control/${p}`, { method, body: body === undefined ? undefined : JSON.stringify(body) });
  return { status: res.status, json: await res.json() };
};

describe('annotations', () => {
  let standin;
  let url;
  let a;
  let b;
  before(async () => {
    standin = await startStandin({ port: 0 });
    url = standin.url;
  });
  after(() => standin.close());
  beforeEach(async () => {
    await control(url, 'POST', 'reset?registrations=1');
    a = account(url, await registerApp(url, APP_A));
    b = account(url, await registerApp(url, APP_B));
  });

  test('create, 422 on an existing id, update, delete and sync, each account apart', async () => {
    const first = annotation();
    const created = await a.create({ ...first, evented_at: '2024-01-01T00:00:00.000Z', extra: 1 });
    assert.equal(created.status, 201);
    assert.deepEqual(Object.keys(created.json.data), WIRE_FIELDS, 'exactly the wire members, in order');
    assert.deepEqual(created.json.data, first);

    const again = await a.create({ ...first, color: 'red' });
    assert.equal(again.status, 422);
    assert.ok(again.json.errors.id, 'the taken id is named');
    assert.equal(typeof again.json.message, 'string');

    // A whole-verse bookmark may leave the null members out; a comment over two verses starts
    // in the first verse and ends in the last, so its start may exceed its end.
    const bookmark = { id: 'bm-1', type: 'bookmark', resource_ids: ['43003016'], resource_type: 'verse' };
    const comment = annotation({
      id: '01HZX4AAAAAAAAAAAAAAAAAAA3', type: 'note', note_id: 'n-7', resource_ids: ['01001001', '01001002'],
      start: 40, end: 12, selection: 'the heavens and the earth. The earth', color: null,
    });
    assert.equal((await a.create(bookmark)).status, 201);
    assert.equal((await a.create(comment)).status, 201);

    // The other account neither sees nor touches these, and may use the same id for its own.
    assert.deepEqual(await b.ids(), []);
    assert.equal((await b.update(first.id, { color: 'red' })).status, 404);
    assert.equal((await b.remove(first.id)).status, 404);
    assert.equal((await b.create(annotation({ color: 'blue' }))).status, 201);

    const recoloured = await a.update(first.id, { ...first, color: 'green' });
    assert.equal(recoloured.status, 200);
    assert.equal(recoloured.json.data.color, 'green');

    const synced = await a.sync();
    assert.equal(synced.status, 200);
    const { annotations, failed_resources: failed, synced_at: syncedAt } = synced.json.data;
    assert.deepEqual(failed, []);
    assert.equal(typeof syncedAt, 'string');
    assert.deepEqual(annotations, [
      { ...first, color: 'green' },
      { ...bookmark, note_id: null, start: null, end: null, prefix: null, selection: null, suffix: null, color: null },
      comment,
    ], 'the whole set in the order made; an update keeps its place');
    assert.equal((await a.sync(syncedAt)).json.data.annotations.length, 3, 'a later sync still answers the whole set');
    assert.deepEqual((await b.sync()).json.data.annotations, [annotation({ color: 'blue' })]);

    assert.equal((await a.remove('bm-1')).status, 204);
    assert.equal((await a.remove('bm-1')).status, 404);
    assert.equal((await a.update('bm-1', bookmark)).status, 404);
    assert.deepEqual(await a.ids(), [first.id, comment.id]);
    assert.deepEqual(await b.ids(), [first.id]);

    const log = standin.log();
    assert.deepEqual(
      [...new Set(log.map((e) => e.route))].sort(),
      ['DELETE /annotation', 'PATCH /annotation', 'POST /annotation', 'POST /register', 'POST /sync'],
    );
    assert.ok(log.filter((e) => e.route !== 'POST /register').every((e) => e.auth === 'valid'));
    assert.equal(log.find((e) => e.route === 'POST /annotation').body.id, first.id, 'annotation bodies are logged');
  });

  test('unsigned and badly signed requests are refused with 401 and change nothing', async () => {
    const reg = await registerApp(url, APP_A);
    const existing = annotation();
    assert.equal((await a.create(existing)).status, 201);
    const requests = [
      ['POST', '/sync', JSON.stringify({ synced_at: null })],
      ['POST', '/annotation', JSON.stringify(annotation({ id: 'other' }))],
      ['PATCH', `/annotation/${existing.id}`, JSON.stringify({ color: 'red' })],
      ['DELETE', `/annotation/${existing.id}`, undefined],
    ];
    const signings = {
      unsigned: null,
      'wrong token': { appId: APP_A, token: 'f'.repeat(64) },
      'unregistered app id': { appId: '01HZX3NDEKTSV4RRFFQ69G5FC3', token: reg.token },
      'stale timestamp': { appId: APP_A, token: reg.token, timestamp: Math.floor(Date.now() / 1000) - 3600 },
    };
    for (const [method, p, body] of requests) {
      for (const [how, sig] of Object.entries(signings)) {
        const res = sig
          ? await signedFetch(url, p, { method, body, ...sig })
          : await fetch(`${url}${p}`, { method, body, headers: { 'Content-Type': 'application/json', 'X-App-Id': APP_A } });
        assert.equal(res.status, 401, `${method} ${p}, ${how}`);
        assert.match((await res.json()).message, /^Unauthorized/);
      }
    }
    // The body is part of what is signed: a body changed after signing is refused too.
    const sig = (await import('./signing.mjs')).signatureHeaders({
      appId: APP_A, token: reg.token, method: 'POST', path: '/annotation', body: JSON.stringify(annotation({ id: 'x' })),
    });
    const tampered = await fetch(`${url}/annotation`, {
      method: 'POST', headers: { ...sig, 'Content-Type': 'application/json' }, body: JSON.stringify(annotation({ id: 'y' })),
    });
    assert.equal(tampered.status, 401);

    assert.deepEqual((await a.sync()).json.data.annotations, [existing]);
    assert.ok(standin.log().filter((e) => e.status === 401).every((e) => e.auth === 'invalid'));
  });

  test('malformed annotations are refused with a JSON error and never stored', async () => {
    const good = annotation();
    assert.equal((await a.create(good)).status, 201);
    const badCreates = [
      ['not JSON', '{"id": ', 400, null],
      ['a list', [good], 422, 'body'],
      ['null', 'null', 422, 'body'],
      ['no id', annotation({ id: undefined }), 422, 'id'],
      ['empty id', annotation({ id: '' }), 422, 'id'],
      ['numeric id', annotation({ id: 7 }), 422, 'id'],
      ['unknown type', annotation({ id: 'n1', type: 'circle' }), 422, 'type'],
      ['no resource ids', annotation({ id: 'n2', resource_ids: [] }), 422, 'resource_ids'],
      ['resource ids as text', annotation({ id: 'n3', resource_ids: '["01001001"]' }), 422, 'resource_ids'],
      ['short verse id', annotation({ id: 'n4', resource_ids: ['1001001'] }), 422, 'resource_ids'],
      ['numeric verse id', annotation({ id: 'n5', resource_ids: [1001001] }), 422, 'resource_ids'],
      ['no resource type', annotation({ id: 'n6', resource_type: undefined }), 422, 'resource_type'],
      ['negative start', annotation({ id: 'n7', start: -1 }), 422, 'start'],
      ['fractional end', annotation({ id: 'n8', end: 2.5 }), 422, 'end'],
      ['end as text', annotation({ id: 'n9', end: '15' }), 422, 'end'],
      ['selection not text', annotation({ id: 'n10', selection: ['a'] }), 422, 'selection'],
      ['unknown colour', annotation({ id: 'n11', color: 'purple' }), 422, 'color'],
      ['empty note id', annotation({ id: 'n12', type: 'note', note_id: '' }), 422, 'note_id'],
    ];
    for (const [name, body, status, field] of badCreates) {
      const res = await a.create(body);
      assert.equal(res.status, status, name);
      assert.equal(typeof res.json.message, 'string', name);
      if (field) assert.ok(res.json.errors[field], `${name}: ${JSON.stringify(res.json.errors)}`);
    }

    const badUpdates = [
      ['not JSON', good.id, '{', 400],
      ['a list', good.id, [], 422],
      ['another id', good.id, { ...good, id: 'other' }, 422],
      ['invalid member', good.id, { color: 'purple' }, 422],
      ['null type', good.id, { type: null }, 422],
      ['broken escape in the path', '%E0%A4%A', { color: 'red' }, 400],
    ];
    for (const [name, id, body, status] of badUpdates) {
      const res = await a.call('PATCH', `/annotation/${id}`, body);
      assert.equal(res.status, status, name);
      assert.equal(typeof res.json.message, 'string', name);
    }
    assert.equal((await a.call('DELETE', '/annotation/%E0%A4%A')).status, 400);

    for (const body of ['[]', '{"synced_at": 5}', '{']) {
      assert.ok([400, 422].includes((await a.call('POST', '/sync', body)).status), body);
    }
    assert.deepEqual((await a.sync()).json.data.annotations, [good], 'only the good one, unchanged');
    assert.ok(standin.log().every((e) => e.status < 500), 'no request failed the server');
  });

  test('the sync delay switch slows /sync only, and a fault can answer failed resources', async () => {
    assert.equal((await control(url, 'POST', 'faults', { route: 'POST /sync', delayMs: 300, times: 1 })).status, 200);
    const t0 = performance.now();
    const [slow, create] = await Promise.all([a.sync(), a.create(annotation())]);
    const elapsed = performance.now() - t0;
    assert.ok(elapsed >= 290, `the sync waited (${elapsed.toFixed(0)} ms)`);
    assert.equal(slow.status, 200);
    assert.ok(Array.isArray(slow.json.data.annotations));
    assert.equal(create.status, 201, 'other routes are not delayed');
    // The delay comes before the answer is built, so it holds what was made meanwhile.
    assert.deepEqual(slow.json.data.annotations.map((x) => x.id), [annotation().id]);
    const entry = standin.log().find((e) => e.route === 'POST /sync');
    assert.equal(entry.fault.delayMs, 300);

    const t1 = performance.now();
    assert.equal((await a.sync()).status, 200);
    assert.ok(performance.now() - t1 < 250, 'the switch was used up');

    const failedReply = { data: { annotations: [], failed_resources: [{ resource: 'annotations' }], synced_at: 'x' } };
    standin.setFault({ route: 'POST /sync', status: 200, body: failedReply, times: 1 });
    assert.deepEqual((await a.sync()).json, failedReply);
  });

  test('seeding an account and injecting malformed records into its sync answers', async () => {
    const seeded = [annotation(), annotation({ id: 'b-1', type: 'bookmark', start: null, end: null, selection: null, color: null })];
    const seed = await control(url, 'POST', 'annotations', { appId: APP_A, annotations: seeded });
    assert.equal(seed.status, 200);
    assert.deepEqual(seed.json.annotations, seeded);
    assert.deepEqual((await a.sync()).json.data.annotations, seeded);
    assert.deepEqual(await b.ids(), []);
    assert.equal((await a.create(annotation())).status, 422, 'a seeded id is taken');
    // Seeding an existing id replaces it in place.
    await control(url, 'POST', 'annotations', { appId: APP_A, annotations: [annotation({ color: 'red' })] });
    assert.deepEqual((await control(url, 'GET', `annotations?appId=${APP_A}`)).json.annotations.map((x) => x.color), ['red', null]);

    const bad = await control(url, 'POST', 'annotations', { appId: APP_B, annotations: [annotation({ id: 'ok' }), { id: 'x', type: 'circle' }] });
    assert.equal(bad.status, 400);
    assert.match(bad.json.problems.join('\n'), /annotations\[1\]\.type/);
    assert.deepEqual(await b.ids(), [], 'an invalid seed stores nothing');
    assert.equal((await control(url, 'POST', 'annotations', { appId: '01HZX3NDEKTSV4RRFFQ69G5FC3', annotations: [] })).status, 404);
    assert.equal((await control(url, 'POST', 'annotations', { annotations: [] })).status, 404);
    assert.equal((await control(url, 'GET', 'annotations')).status, 404);

    const malformed = [{ id: 'broken', type: 'highlight', resource_ids: 'not json', resource_type: 'verse' }, 42];
    assert.equal((await control(url, 'POST', 'sync-inject', { appId: APP_A, annotations: malformed })).status, 200);
    const withInjection = (await a.sync()).json.data.annotations;
    assert.deepEqual(withInjection.slice(0, 2), malformed, 'injected records come first');
    assert.equal(withInjection.length, 4);
    assert.deepEqual(await b.ids(), [], 'only the named account gets them');
    assert.equal((await a.create(annotation({ id: 'broken' }))).status, 201, 'injected records are not stored');

    assert.equal((await control(url, 'POST', 'sync-inject', { annotations: [null] })).status, 200);
    assert.deepEqual((await b.sync()).json.data.annotations, [null], 'without appId every account gets them');
    assert.equal((await control(url, 'POST', 'sync-inject', { annotations: 'x' })).status, 400);
    assert.equal((await control(url, 'DELETE', 'sync-inject')).status, 200);
    assert.deepEqual(await a.ids(), [seeded[0].id, 'b-1', 'broken']);

    await control(url, 'POST', 'sync-inject', { annotations: [null] });
    await control(url, 'POST', 'reset');
    assert.deepEqual(await b.ids(), [], 'a reset clears injections');
  });
});

test('with a state file, annotations survive a restart; deleting the account drops them', async () => {
  const dir = await fs.mkdtemp(path.join(os.tmpdir(), 'standin-annotations-'));
  const stateFile = path.join(dir, 'state.json');
  try {
    // A file written before annotations were kept (registrations only) still loads.
    let standin = await startStandin({ port: 0, stateFile });
    const reg = await registerApp(standin.url, APP_A);
    await standin.close();
    standin = await startStandin({ port: 0, stateFile });
    let a = account(standin.url, reg);
    assert.equal((await a.create(annotation())).status, 201);
    assert.equal((await a.create(annotation({ id: 'second', color: 'blue' }))).status, 201);
    assert.equal((await a.remove('second')).status, 204);
    await standin.close();
    assert.equal((await fs.stat(stateFile)).mode & 0o777, 0o600);

    standin = await startStandin({ port: 0, stateFile });
    try {
      a = account(standin.url, reg);
      assert.deepEqual((await a.sync()).json.data.annotations, [annotation()]);
      assert.equal((await signedFetch(standin.url, '/account', { method: 'DELETE', appId: APP_A, token: reg.token })).status, 204);
      const again = account(standin.url, await registerApp(standin.url, APP_A));
      assert.deepEqual((await again.sync()).json.data.annotations, [], 'a new registration starts an empty account');
    } finally {
      await standin.close();
    }
    const saved = JSON.parse(await fs.readFile(stateFile, 'utf8'));
    assert.deepEqual(saved.annotations, {});
  } finally {
    await fs.rm(dir, { recursive: true, force: true });
  }
});
