import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { startStandin } from './server.mjs';
import { referenceTexts } from './share.mjs';

describe('share host', () => {
  let standin;
  const call = async (method, path, iso3 = 'eng') => {
    const res = await fetch(`${standin.url}${path}`, { method, headers: { 'X-Translation': iso3 } });
    return { status: res.status, body: await res.json() };
  };
  const linkOf = (url) => new URL(url).pathname.split('/').slice(2);
  before(async () => {
    standin = await startStandin({ port: 0 });
  });
  after(() => standin.close());

  test('a verse link resolves to its reference and text in the sharer\'s translation, and counts its reading', async () => {
    const made = await call('POST', '/link?verses%5B%5D=43003016&verses%5B%5D=43003017&verses%5B%5D=43003019&report=0&type=reference', 'spa');
    assert.equal(made.status, 200);
    const [hash, idx] = linkOf(made.body.data.url);
    assert.match(hash, /^\w{16}$/);
    const resolved = (await call('GET', `/${hash}/${idx}`)).body.data;
    assert.equal(resolved.type, 'reference');
    assert.deepEqual(resolved.data.reference.value, ['Juan 3:16-17', 'Juan 3:19']);
    assert.match(resolved.data.reference.verses[0].content, /^Porque de tal manera amó Dios al mundo/);
    assert.equal(resolved.data.translation, 'spa');
    assert.deepEqual((await call('POST', `/${hash}/${idx}`)).body.data.verses, ['43003016', '43003017', '43003019']);
    const second = linkOf((await call('POST', '/link?verses%5B%5D=01001001&report=0&type=reference')).body.data.url);
    assert.deepEqual(second, [hash, String(Number(idx) + 1)], 'the same sharer, the next item');
  });

  test('plan and resource links, and refused requests', async () => {
    const plan = linkOf((await call('POST', '/link?report=0&type=schedule&id=2003')).body.data.url);
    const resolved = (await call('GET', `/${plan[0]}/${plan[1]}`)).body.data;
    assert.equal(resolved.data.item.title, (await call('GET', '/item/2003')).body.data.title);
    assert.equal(resolved.data.schedule.permalink, 'gospel-of-john');
    const resource = linkOf((await call('POST', '/link?report=0&type=resource&id=01hzz&iso3=spa')).body.data.url);
    assert.deepEqual((await call('GET', `/${resource[0]}/${resource[1]}`)).body.data, { type: 'resource', data: { id: '01hzz', iso3: 'spa' } });
    for (const bad of ['/link?report=0&type=reference', '/link?verses%5B%5D=123&type=reference', '/link?type=resource', '/link?verses%5B%5D=01001001&email=a@b']) {
      assert.equal((await call('POST', bad)).status, 422, bad);
    }
    assert.equal((await call('GET', '/0123456789abcdef/0')).status, 404);
  });

  test('reference texts', () => {
    assert.deepEqual(referenceTexts(['43003017', '43003016', '62003001'], (b) => ({ 43: 'John', 62: '1 John' })[b]), ['John 3:16-17', '1 John 3:1']);
  });
});
