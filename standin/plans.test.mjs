import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { daysBetween } from './plans.mjs';
import { startStandin } from './server.mjs';

describe('plan endpoints', () => {
  let standin;
  const get = async (path, iso3 = 'eng') => {
    const res = await fetch(`${standin.url}${path}`, { headers: { 'X-Translation': iso3 } });
    return { status: res.status, body: await res.json() };
  };
  const FULL = 'include%5B%5D=reference.set.verses&include%5B%5D=meta&expand%5B%5D=item.schedule';

  before(async () => {
    standin = await startStandin({ port: 0 });
  });
  after(() => standin.close());

  test('the catalogue lists each type in the translation language', async () => {
    const reading = (await get('/reading')).body.data;
    assert.deepEqual(reading.map((p) => p.permalink), ['bible-in-a-year', 'gospel-of-john']);
    assert.deepEqual(Object.keys(reading[0]).sort(), ['attribution', 'id', 'permalink', 'title', 'type']);
    assert.deepEqual((await get('/devotional', 'spa')).body.data.map((p) => p.permalink), ['salmos-y-proverbios']);
  });

  test('a day maps to the item as many days after the first as the date is after the start', async () => {
    const day = (start, date) => get(`/reading/gospel-of-john?start=${start}&date=${date}&timezone=America%2FChicago&${FULL}`);
    const seventh = await day('2026-03-01', '2026-03-07');
    assert.equal(seventh.status, 200);
    assert.deepEqual(seventh.body.data.references.value, ['John 7:1-53']);
    assert.equal(seventh.body.data.references.verses[0].reference, 'John 7:1');
    assert.equal(seventh.body.data.references.verses[0].vx, '43007001');
    assert.equal(seventh.body.data.schedule.permalink, 'gospel-of-john');
    assert.deepEqual(seventh.body.meta.remaining, 14);
    assert.ok(seventh.body.meta.duration > 0);
    // Across the March daylight-saving change and a month end.
    assert.deepEqual((await day('2026-03-01', '2026-03-21')).body.data.references.value, ['John 21:1-25']);
    assert.equal((await day('2026-03-01', '2026-03-21')).body.meta.remaining, 0);
    assert.equal((await day('2026-03-01', '2026-03-22')).status, 404);
    assert.deepEqual((await day('2026-03-05', '2026-03-01')).body.data.references.value, ['John 1:1-51'], 'a date before the start asks for the start');
    assert.equal((await day('2026-03-01', 'tomorrow')).status, 422);
    assert.equal((await get('/reading/no-such-plan?start=2026-03-01&date=2026-03-01')).status, 404);
  });

  test('an item by id; without includes it carries neither verses, meta nor the expanded plan', async () => {
    const full = await get(`/item/2003?${FULL}`);
    assert.equal(full.body.data.id, '2003');
    assert.ok(full.body.data.content.main.startsWith('<p>'));
    assert.equal(full.body.data.content.questions.length, 2);
    const bare = await get('/item/2003');
    assert.equal(bare.body.data.schedule, '2');
    assert.equal(bare.body.data.references.verses, undefined);
    assert.equal(bare.body.meta, undefined);
    assert.equal((await get('/item/999999')).status, 404);
  });

  test('a devotional has a day for every day of a year, its text escaped HTML', async () => {
    const last = await get(`/devotional/morning-psalms?start=2026-01-01&date=2026-12-31&${FULL}`);
    assert.equal(last.status, 200);
    assert.equal(last.body.meta.remaining, 0);
    assert.doesNotMatch(last.body.data.content.main, /<(?!\/?(p|em|strong)>)/);
  });

  test('days between calendar days', () => {
    for (const [start, date, n] of [['2026-01-01', '2026-01-01', 0], ['2026-03-07', '2026-03-09', 2], ['2026-10-31', '2026-11-02', 2], ['2026-02-01', '2026-01-31', -1], ['2026-02-30', '2026-03-01', null]]) {
      assert.equal(daysBetween(start, date), n, `${start} → ${date}`);
    }
  });
});
