import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { ensureArchive } from './offline-db.mjs';
import { startStandin } from './server.mjs';
import { select } from './sqlite.mjs';
import { readTar } from './tar.mjs';

// The statements the interface sends to an offline database, word for word.
const BOOKS = 'SELECT b.*, COUNT(DISTINCT v.chapter) AS chapters FROM books b LEFT JOIN verses v ON v.book_id = b.id GROUP BY b.id';
const CHAPTER = 'SELECT * FROM verses WHERE book_id = ? AND chapter = ?';
const VERSE = 'SELECT * FROM verses WHERE book_id = ? AND chapter = ? AND id = ?';
const PLAN_DAY = 'SELECT * FROM schedule_items WHERE schedule_id IN (SELECT id FROM schedules WHERE type = ? AND lower(title) = ?) ORDER BY id LIMIT 1 OFFSET ?';
const PLAN_ITEM = 'SELECT * FROM schedule_items WHERE id = ? LIMIT 1';

describe('the download archive', () => {
  let standin;
  let dir;
  const db = {};
  const online = async (p, iso3) => {
    const res = await fetch(`${standin.url}${p}`, { headers: { 'X-Translation': iso3 } });
    assert.equal(res.status, 200);
    return res.json();
  };

  before(async () => {
    standin = await startStandin({ port: 0 });
    dir = await fs.mkdtemp(path.join(os.tmpdir(), 'standin-download-'));
    for (const iso3 of ['eng', 'spa']) {
      const res = await fetch(`${standin.url}/bible/download`, {
        headers: { 'X-Translation': iso3, 'Cache-Control': 'no-cache', Origin: 'swk://app' },
      });
      assert.equal(res.status, 200);
      assert.match(res.headers.get('x-version'), /^\d{4}-\d{2}-\d{2}$/);
      assert.equal(res.headers.get('content-type'), 'application/x-tar');
      assert.equal(res.headers.get('access-control-allow-origin'), 'swk://app');
      const files = readTar(Buffer.from(await res.arrayBuffer()));
      assert.deepEqual(files.map((f) => f.name), [`${iso3}.sqlite`]);
      assert.equal(files[0].data.subarray(0, 16).toString('latin1'), 'SQLite format 3\0');
      db[iso3] = path.join(dir, `${iso3}.sqlite`);
      await fs.writeFile(db[iso3], files[0].data);
    }
  });
  after(async () => {
    await standin.close();
    await fs.rm(dir, { recursive: true, force: true });
  });

  test('the books statement answers the online book list', async () => {
    for (const iso3 of ['eng', 'spa']) {
      const rows = await select(db[iso3], BOOKS);
      const decoded = rows.map((r) => ({ ...r, abbreviations: JSON.parse(r.abbreviations ?? '[]') }));
      assert.deepEqual(decoded, (await online('/bible', iso3)).data);
      assert.deepEqual(rows.map((r) => r.id), Array.from({ length: 66 }, (_, i) => i + 1), 'ascending ids');
    }
  });

  test('chapter and verse statements answer the same text as the online endpoints', async () => {
    for (const iso3 of ['eng', 'spa']) {
      for (const [book, chapter] of [[1, 1], [43, 3], [19, 119], [66, 22]]) {
        const rows = await select(db[iso3], CHAPTER, [book, chapter]);
        assert.deepEqual(rows, (await online(`/bible/${book}/${chapter}`, iso3)).data, `${iso3} ${book}:${chapter}`);
        assert.ok(rows.every((r) => typeof r.vx === 'string' && r.vx.length === 8), 'vx is text');
      }
      const [verse] = await select(db[iso3], VERSE, [43, 3, 16]);
      assert.deepEqual([verse], (await online('/bible/43/3/16', iso3)).data);
      assert.deepEqual(await select(db[iso3], VERSE, [43, 3, 99]), []);
    }
    const [web] = await select(db.eng, VERSE, [43, 3, 16]);
    assert.match(web.content, /^For God so loved the world/);
  });

  test('the plan statements answer the same items as the plan endpoints', async () => {
    const day = (iso3, type, permalink, n) => select(db[iso3], PLAN_DAY, [type, permalink.replaceAll('-', ' '), n]);
    const decode = (row) => ({ id: String(row.id), title: row.title, content: JSON.parse(row.content), references: JSON.parse(row.references), schedule: JSON.parse(row.schedule) });
    const include = 'include%5B%5D=reference.set.verses&include%5B%5D=meta&expand%5B%5D=item.schedule';
    for (const [iso3, type, permalink, n] of [['eng', 'reading', 'gospel-of-john', 2], ['eng', 'reading', 'bible-in-a-year', 0], ['eng', 'devotional', 'morning-psalms', 22], ['spa', 'devotional', 'salmos-y-proverbios', 0]]) {
      const [row] = await day(iso3, type, permalink, n);
      const date = new Date(Date.UTC(2026, 0, 1 + n)).toISOString().slice(0, 10);
      const online = await (await fetch(`${standin.url}/${type}/${permalink}?start=2026-01-01&date=${date}&timezone=UTC&${include}`, { headers: { 'X-Translation': iso3 } })).json();
      assert.deepEqual(decode(row), online.data, `${iso3} ${permalink} day ${n + 1}`);
      assert.ok(online.data.references.verses.length > 0);
    }
    const [john3] = await day('eng', 'reading', 'gospel-of-john', 2);
    assert.deepEqual(JSON.parse(john3.references).value, ['John 3:1-36']);
    assert.deepEqual(await day('eng', 'reading', 'gospel-of-john', 21), [], 'past the last day');
    assert.deepEqual(await day('eng', 'devotional', 'gospel-of-john', 0), [], 'type must match');
    // Day 10 follows day 9: items are ordered as numbers.
    const [ninth, tenth] = [await day('eng', 'reading', 'bible-in-a-year', 8), await day('eng', 'reading', 'bible-in-a-year', 9)];
    assert.equal(tenth[0].id - ninth[0].id, 1);
    assert.equal((await select(db.eng, PLAN_ITEM, [2003]))[0].title, john3.title);
    assert.deepEqual(await select(db.eng, PLAN_ITEM, [11001]), [], "another language's item is not in this database");
  });

  test('an archive is built once and reused', async () => {
    const first = await ensureArchive('eng');
    const stat = await fs.stat(first.file);
    const again = await ensureArchive('eng');
    assert.equal(again.file, first.file);
    assert.equal((await fs.stat(again.file)).mtimeMs, stat.mtimeMs);
    assert.equal(await ensureArchive('heb'), null);
  });
});
