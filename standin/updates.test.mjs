import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { startStandin } from './server.mjs';

describe('update endpoints', () => {
  let standin;
  const post = async (body) => {
    const res = await fetch(`${standin.url}/bible/update`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) });
    return { status: res.status, body: await res.json() };
  };
  before(async () => {
    standin = await startStandin({ port: 0 });
  });
  after(() => standin.close());

  test('a translation downloaded before its data changed is outdated, once per language', async () => {
    assert.deepEqual((await post({ bibles: [{ language: 'eng', date: '1999-01-01' }, { language: 'eng', date: '1999-01-01' }, { language: 'spa', date: '2999-01-01' }] })).body, { data: [{ language: 'eng' }] });
    assert.deepEqual((await post({ bibles: [{ language: 'eng', date: '2999-01-01' }] })).body, { data: [] });
    standin.setReleases({ bibles: { spa: '3000-01-01' } });
    assert.deepEqual((await post({ bibles: [{ language: 'spa', date: '2999-01-01' }, { language: 'xyz', date: '2000-01-01' }] })).body, { data: [{ language: 'spa' }] });
    assert.equal((await post({ bibles: [{ language: 'eng', date: 'yesterday' }] })).status, 422);
    assert.equal((await post({})).status, 422);
  });

  test('the latest release per platform', async () => {
    const get = async () => (await (await fetch(`${standin.url}/update`)).json()).data;
    assert.deepEqual((await get()).map((e) => e.platform), ['IOS', 'MAC_OS', 'WINDOWS', 'LINUX']);
    standin.setReleases({ app: { LINUX: '3.9.0' } });
    assert.deepEqual((await get()).find((e) => e.platform === 'LINUX'), { platform: 'LINUX', semver: '3.9.0' });
    assert.throws(() => standin.setReleases({ app: { PALM: '1.0.0' } }), /app\.PALM/);
  });
});
