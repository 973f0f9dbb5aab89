import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { PDFDocument } from 'pdf-lib';
import { IDS, stationInfo } from './library.mjs';
import { startStandin } from './server.mjs';

describe('library endpoints', () => {
  let standin;
  const get = async (path) => {
    const res = await fetch(`${standin.url}${path}`);
    return { status: res.status, headers: res.headers, body: res.headers.get('content-type')?.includes('json') ? await res.json() : Buffer.from(await res.arrayBuffer()) };
  };

  before(async () => {
    standin = await startStandin({ port: 0 });
  });
  after(() => standin.close());

  test('the catalogue: sections above and below ten, categories filtered, both sorts, languages in meta', async () => {
    const all = (await get('/library/resources?iso3=eng&include[]=meta')).body;
    const count = (cats) => all.data.filter((r) => cats.includes(r.category)).length;
    assert.ok(count(['sermon', 'podcast', 'radio']) > 10);
    assert.ok(count(['book']) < 10 && count(['video']) >= 1 && count(['collection']) === 1);
    assert.deepEqual(all.meta.languages.map((l) => l.iso3), ['eng', 'spa']);
    assert.ok(all.data.every((r) => r.attachments.every((a) => typeof a === 'string')), 'ids until expanded');
    const radio = (await get('/library/resources?iso3=spa&category[]=radio')).body.data;
    assert.deepEqual(radio.map((r) => r.title), ['Radio Scrollwick']);
    const titles = all.data.map((r) => r.title);
    assert.deepEqual(titles, [...titles].sort((a, b) => a.localeCompare(b)));
    const newest = (await get('/library/resources?iso3=eng&sort=newest')).body.data.map((r) => r.title);
    assert.notDeepEqual(newest, titles);
  });

  test('expanded attachments chain through resources, one of them in a loop; media and covers are served', async () => {
    const one = async (id) => (await get(`/library/resources/${id}?iso3=eng&expand[]=resource.attachment&include[]=resource.languages`)).body.data;
    const next = (resource) => new URL(resource.attachments[0].uri).pathname.split('/').pop();
    const start = await one(IDS.chainStart);
    const middle = await one(next(start));
    const end = await one(next(middle));
    assert.equal(end.attachments[0].type, 'pdf');
    assert.equal(next(await one(next(await one(IDS.loopA)))), IDS.loopA);
    assert.deepEqual((await one(IDS.john)).languages.map((l) => l.iso3), ['eng', 'spa']);

    const pdf = await get(new URL(end.attachments[0].uri).pathname);
    assert.equal(pdf.headers.get('content-type'), 'application/pdf');
    const doc = await PDFDocument.load(pdf.body);
    assert.ok(doc.getPageCount() >= 3);
    const range = await fetch(`${standin.url}/library/media/psalm-clip.mp4`, { headers: { Range: 'bytes=0-99' } });
    assert.equal(range.status, 206);
    assert.equal((await range.arrayBuffer()).byteLength, 100);
    const cover = await get(`/library/covers/${IDS.station}.svg`);
    assert.match(cover.headers.get('content-type'), /svg/);
    assert.equal((await get('/library/resources/01jlibrary0000000000009999?iso3=eng')).status, 404);
  });

  test('the station reports its track, history and listeners; the fifty-page book has fifty pages', async () => {
    const reply = (await get(`/library/resources/${IDS.station}/stream?iso3=eng&include[]=track&include[]=history&include[]=server`)).body;
    assert.ok(reply.data.data.track.title);
    assert.equal(reply.data.data.history.length, 5);
    assert.equal(reply.data.data.server.offline, false);
    assert.deepEqual(Object.keys(stationInfo(0, [])).sort(), ['history', 'server', 'track']);
    const genesis = await get('/library/media/genesis-eng.pdf');
    assert.ok((await PDFDocument.load(genesis.body)).getPageCount() >= 50);
  });
});
