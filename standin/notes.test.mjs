import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { startStandin } from './server.mjs';
import { registerApp, signedFetch } from './testkit.mjs';

const APP = '01HZX3NDEKTSV4RRFFQ69G5FN1';
const OTHER = '01HZX3NDEKTSV4RRFFQ69G5FN2';

function account(url, reg) {
  return async (method, p, body) => {
    const res = await signedFetch(url, p, { method, appId: reg.app_id, token: reg.token, body: body === undefined ? undefined : JSON.stringify(body) });
    const text = await res.text();
    return { status: res.status, json: text ? JSON.parse(text) : null };
  };
}

describe('notes', () => {
  let standin;
  let call;
  let other;
  before(async () => {
    standin = await startStandin({ port: 0 });
    call = account(standin.url, await registerApp(standin.url, APP));
    other = account(standin.url, await registerApp(standin.url, OTHER));
  });
  after(() => standin.close());

  test('keeps notes per account, newest change first, in pages with their meta', async () => {
    const made = [];
    for (const n of [1, 2, 3]) {
      const { status, json } = await call('POST', '/notes', { title: ` Note ${n} `, content: `<p>Body ${n}</p>`, plaintext: `\n Body ${n}` });
      assert.equal(status, 201);
      made.push(json.data);
      await new Promise((r) => setTimeout(r, 5));
    }
    assert.deepEqual([made[0].title, made[0].excerpt], ['Note 1', 'Body 1']);
    const first = await call('GET', '/notes?include%5B%5D=meta&page=1&max=2');
    assert.deepEqual(first.json.data.map((n) => n.title), ['Note 3', 'Note 2']);
    assert.deepEqual(first.json.meta, { notebooks: [], pagination: { current_page: 1, last_page: 2, per_page: 2, total: 3 } });
    assert.deepEqual((await call('GET', '/notes?page=2&max=2')).json, { data: [made[0]] });
    assert.deepEqual((await other('GET', '/notes')).json.data, []);
    assert.equal((await other('GET', `/notes/${made[0].id}`)).status, 404);

    const updated = await call('PATCH', `/notes/${made[0].id}`, { title: 'First', content: '<p>x</p>', plaintext: 'x' });
    assert.deepEqual([updated.json.data.title, updated.json.data.excerpt], ['First', 'x']);
    assert.notEqual(updated.json.data.hash, made[0].hash);
    assert.equal((await call('GET', '/notes?page=1&max=1')).json.data[0].id, made[0].id);
  });

  test('refuses bad bodies and bad pages', async () => {
    for (const body of [{ title: '  ', content: '', plaintext: '' }, { title: 'x', content: 3, plaintext: '' }, []]) {
      assert.equal((await call('POST', '/notes', body)).status, 422);
    }
    assert.equal((await call('GET', '/notes?page=0')).status, 422);
  });

  test('locks for one device: another is refused with 409 until it is given back', async () => {
    const { json } = await call('POST', '/notes', { title: 'Locked', content: '<p>l</p>', plaintext: 'l' });
    const id = json.data.id;
    const locked = await call('POST', `/notes/${id}/lock`, {});
    assert.equal(locked.status, 200);
    assert.equal(locked.json.data.lock.device, APP);
    assert.equal((await call('POST', `/notes/${id}/lock`, {})).status, 200, 'the same device may lock again');

    const seeded = await fetch(`${standin.url}/__control/notes/lock`, { method: 'POST', body: JSON.stringify({ appId: APP, id, device: 'another-device' }) });
    assert.equal(seeded.status, 200);
    for (const [method, p, body] of [['POST', `/notes/${id}/lock`, {}], ['PATCH', `/notes/${id}`, { title: 'x' }], ['DELETE', `/notes/${id}/lock`], ['DELETE', `/notes/${id}`]]) {
      assert.equal((await call(method, p, body)).status, 409, `${method} ${p}`);
    }
    assert.equal((await call('POST', '/notes/missing/lock', {})).status, 404);
  });

  test('deleting a note removes its comment markings; a comment marks its note', async () => {
    const { json } = await call('POST', '/notes', { title: 'Comment', content: '<p>c</p>', plaintext: 'c' });
    const id = json.data.id;
    const comment = { id: '01HZX4AAAAAAAAAAAAAAAAAAN1', type: 'note', resource_ids: ['43003016'], resource_type: 'verse', note_id: id, selection: 'For God' };
    const keep = { ...comment, id: '01HZX4AAAAAAAAAAAAAAAAAAN2', type: 'highlight', note_id: null, color: 'blue' };
    assert.equal((await call('POST', '/annotation', comment)).status, 201);
    assert.equal((await call('POST', '/annotation', keep)).status, 201);
    assert.equal((await call('GET', `/notes/${id}`)).json.data.annotation_id, comment.id);
    assert.equal((await call('DELETE', `/notes/${id}`)).status, 204);
    assert.equal((await call('GET', `/notes/${id}`)).status, 404);
    const ids = (await call('POST', '/sync', { synced_at: null })).json.data.annotations.map((a) => a.id);
    assert.deepEqual(ids, [keep.id]);
  });
});
