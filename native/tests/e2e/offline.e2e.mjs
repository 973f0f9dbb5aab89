// Offline Bibles in the real host: a local build of the interface talks to a stand-in service
// started here; English is downloaded and installed through the Bible model, then read from its
// database with the service gone, exactly as the service served it, and removed again.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { invokeIn, startLocalHost, until } from './harness.mjs';

let local;
let standin;
let host;

before(async () => {
  local = await startLocalHost();
  ({ standin, host } = local);
  await until(
    () => host.evaluate('main', `try { await __service('bible').load(); return !!__service('bible').primary(); } catch { return false; }`),
    (ready) => ready,
  );
});

after(async () => {
  await local?.stop();
});

const call = (command, args) => invokeIn(host, 'main', command, args);

// Reads chapters through the primary Bible's own chapter requests; each answers its reply or the
// failure's message.
const readChapters = (chapters) =>
  host.evaluate(
    'main',
    `const bible = __service('bible').primary();
     const out = [];
     for (const [book, chapter] of ${JSON.stringify(chapters)}) {
       bible.book(book);
       bible.chapter(chapter);
       try { out.push({ reply: await bible.verses() }); } catch (e) { out.push({ error: e.message }); }
     }
     return out`,
  );

// Genesis 1 and John 3, and chapters whose text once came out wrong (Luke 12's notes before
// punctuation, Psalm 42's two titles, the glossary after Revelation 22:21).
const CHAPTERS = [[1, 1], [43, 3], [42, 12], [19, 42], [66, 22]];

// Day 3 of the Gospel of John plan, started two days ago, through the plan's own day request.
const readPlanDay = () =>
  host.evaluate(
    'main',
    `const store = await __ready('schedules');
     store.add('reading', 'gospel-of-john');
     const plan = store.get('gospel-of-john');
     plan.start = Date.now() - 2 * 86400000;
     try {
       const item = await plan.for(Date.now());
       return { id: item.id, title: item.title, references: item.references, verses: item.verses.length, first: item.verses[0]?.content };
     } catch (e) { return { error: e.message }; }`,
  );
const data = (...parts) => path.join(host.dataDir, ...parts);
const chapterRoutes = () => standin.log().filter((e) => e.route === 'GET /bible/chapter').map((e) => e.path);

test('a reading plan day shows on the plan screen', async () => {
  // On the desktop the plan opens in a window of its own.
  await host.evaluate('main', `__service('router').push('schedule', { type: 'reading', permalink: 'gospel-of-john' }); return true`);
  const plan = 'schedule-reading-gospel-of-john';
  await until(() => call('plugin:window|get_all_windows').then((r) => r.ok ?? []), (labels) => labels.includes(plan));
  await host.waitForPage(plan);
  const shown = await until(
    () => host.evaluate(plan, `const rows = document.querySelectorAll('#schedule-content [data-reference]'); return { rows: rows.length, heading: document.querySelector('#schedule-content section button')?.textContent ?? null }`),
    (v) => v.rows > 0,
  );
  assert.deepEqual(shown, { rows: 51, heading: 'John 1' });
  await call('plugin:window|destroy', { target: plan });
});

test('the install command refuses a language code that is not three ASCII letters or digits and keeps the archive', async () => {
  fs.mkdirSync(data('downloads'), { recursive: true });
  fs.writeFileSync(data('downloads', 'bad.tar'), 'not an archive');
  for (const language of ['xy!', 'en g', 'ñe', 'EN']) {
    assert.deepEqual(await call('process_offline_bible', { path: 'downloads/bad.tar', language }), {
      err: `Invalid language ${language}`,
    });
  }
  assert.equal(fs.readFileSync(data('downloads', 'bad.tar'), 'utf8'), 'not an archive');
  assert.equal(fs.existsSync(data('bibles')), false);
  fs.rmSync(data('downloads', 'bad.tar'));
});

test('English downloads and installs, reads come from its database with the service gone, and removal ends them', async () => {
  // Online: what the service serves for Genesis 1 and John 3.
  standin.clearLog();
  const online = await readChapters(CHAPTERS);
  // The main window's reader may ask for a chapter of its own meanwhile.
  assert.deepEqual([...new Set(chapterRoutes())].sort(), ['/bible/1/1', '/bible/19/42', '/bible/42/12', '/bible/43/3', '/bible/66/22']);
  for (const { reply, error } of online) {
    assert.equal(error, undefined);
    assert.ok(reply.links, 'an online reply carries links');
  }
  assert.equal(online[0].reply.data.length, 31);
  assert.equal(online[0].reply.data[0].content, 'In the beginning, God created the heavens and the earth.');
  assert.equal(online[1].reply.data.length, 36);
  assert.match(online[1].reply.data[15].content, /^For God so loved the world/);
  assert.equal(online[2].reply.data[5].content, '“Aren’t five sparrows sold for two assaria coins? Not one of them is forgotten by God.');
  assert.equal(online[3].reply.data[0].heading, 'BOOK 2. For the Chief Musician. A contemplation by the sons of Korah.');
  assert.equal(online[4].reply.data.at(-1).content, 'The grace of the Lord Jesus Christ be with all the saints. Amen.');

  // Download and install through the Bible model.
  const state = await host.evaluate(
    'main',
    `const bible = __service('bible').primary();
     await bible.download();
     return { downloaded: bible.isDownloaded, downloadedAt: bible.state.downloadedAt, language: bible.state.language }`,
  );
  const [download] = standin.log().filter((e) => e.route === 'GET /bible/download');
  assert.equal(download.status, 200);
  assert.equal(download.headers['x-translation'], 'eng');
  assert.equal(download.headers['cache-control'], 'no-cache');
  assert.match(state.downloadedAt, /^\d{4}-\d{2}-\d{2}$/);
  assert.deepEqual(state, { downloaded: true, downloadedAt: state.downloadedAt, language: 'eng' });
  assert.ok(fs.statSync(data('bibles', 'eng.sqlite')).size > 1_000_000);
  assert.deepEqual(fs.readdirSync(data('downloads')), [], 'the archive is gone once installed');

  const planOnline = await readPlanDay();
  assert.deepEqual(planOnline.references, ['John 3:1-36']);
  assert.equal(planOnline.verses, 36);

  // The service becomes unreachable: the same reads fail online and are answered from the database.
  await standin.close();
  assert.deepEqual(await readPlanDay(), planOnline, 'the plan day from the database');
  const offline = await readChapters(CHAPTERS);
  for (const [i, { reply, error }] of offline.entries()) {
    assert.equal(error, undefined);
    assert.equal(reply.links, undefined, 'an offline reply has no links');
    assert.deepEqual(reply.data, online[i].reply.data);
  }

  // Removal: the files go and the reads fail with the missing database's message.
  await host.evaluate('main', `await __service('bible').primary().removeDownload(); return true`);
  assert.equal(fs.existsSync(data('bibles', 'eng.sqlite')), false);
  assert.deepEqual(await readChapters(CHAPTERS), CHAPTERS.map(() => ({ error: 'No downloaded bible for eng.' })));
  assert.equal(await host.evaluate('main', `return __service('bible').primary().isDownloaded`), false);
});
