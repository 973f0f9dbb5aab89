// The real host against hostile pages and files: foreign pages have no channel; messages that
// are deep, huge or without the page's token are refused while the host keeps answering; script
// navigation never leaves our page; malformed window commands, oversized windows and images are
// refused or fitted; SQL reaches nothing but the opened Bible and a runaway statement stops; an
// archive that declares gigabytes of zeros installs nothing; a start repairs what a killed
// install left.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { execScript } from '../../../standin/sqlite.mjs';
import { removeHome, startHost, startXvfb, untilRead as until } from './harness.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

let xvfb;
let host;

before(async () => {
  xvfb = await startXvfb();
  host = await startHost({ display: xvfb.display, keepHome: true });
  await host.waitForPage('main');
});

after(async () => {
  await host?.stop();
  if (host) removeHome(host.home);
  xvfb?.stop();
});

const call = (label, command, args) =>
  host.evaluate(
    label,
    `try { return { ok: await window.__SWK_HOST__.invoke(${JSON.stringify(command)}, ${JSON.stringify(args)}) }; }
     catch (e) { return { err: String(e) }; }`,
  );

// Hands `text` (built in the page by `build`) to the channel as a script of the page's own world
// could, bypassing the host object; answers the channel's reply, or 'no reply' after `waitMs`.
const postRaw = (label, build, waitMs = 10000) =>
  host.evaluate(
    label,
    `const text = ${build};
     const reply = new Promise((resolve) => addEventListener('swk:reply', (e) => {
       if (typeof e.detail === 'string' && e.detail.startsWith('raw:')) resolve(e.detail.slice(4));
     }));
     dispatchEvent(new CustomEvent('swk:call', { detail: 'raw:' + text }));
     return await Promise.race([reply, new Promise((r) => setTimeout(() => r('no reply'), ${waitMs}))])`,
  );
const refused = (error) => 'o' + JSON.stringify({ err: error });

// What scripts of the page's own world see of the channel itself.
const channelOf = (label) =>
  host.evaluate(label, 'return typeof (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.swk)');

const alive = async (label = 'main') => assert.deepEqual(await call(label, 'plugin:app|version', {}), { ok: '3.8.2' });
const data = (...parts) => path.join(host.dataDir, ...parts);

test('deep, huge and token-less messages are refused and the host keeps answering', async () => {
  // Only the host's own bridge holds the channel.
  assert.equal(await channelOf('main'), 'undefined');
  // A hundred thousand nested arrays under the load report, without the page's token.
  assert.equal(await postRaw('main', `'{"loaded":' + '['.repeat(100000) + ']'.repeat(100000) + '}'`), refused('not allowed'));
  assert.equal(await postRaw('main', `'{"cmd":"quit","args":{}}'`), refused('not allowed'));
  assert.equal(await postRaw('main', `'x'.repeat(40 << 20)`), refused('message too large'));
  // The same depth inside a call of our own page, which carries the token.
  const deep = await host.evaluate(
    'main',
    `let v = 1; for (let i = 0; i < 5000; i++) v = [v];
     try { await __SWK_HOST__.invoke('plugin:app|version', { v }); return 'answered'; } catch (e) { return String(e); }`,
  );
  assert.equal(deep, 'message nested too deeply');
  // 40 MB in a call of our own page.
  assert.equal(
    await host.evaluate(
      'main',
      `try { await __SWK_HOST__.invoke('plugin:app|version', { s: 'x'.repeat(40 << 20) }); return 'answered'; }
       catch (e) { return String(e); }`,
    ),
    'message too large',
  );
  await alive();
});

test('file bytes cross as a request body only with the page\'s token, whole and bounded', async () => {
  const open = await call('main', 'plugin:fs|open', { path: 'probe.bin', baseDir: 'AppData', write: true, create: true, truncate: true });
  const rid = open.ok;
  assert.equal(typeof rid, 'number');
  // Every byte value, across several of the host's reads of a body; then an empty write.
  const written = await host.evaluate(
    'main',
    `const bytes = new Uint8Array(3 << 20).map((_, i) => (i * 7) & 0xff);
     return [await __SWK_HOST__.invoke('plugin:fs|write', { rid: ${rid}, data: bytes.subarray(1) }),
             await __SWK_HOST__.invoke('plugin:fs|write', { rid: ${rid}, data: new Uint8Array() })]`,
  );
  assert.deepEqual(written, [(3 << 20) - 1, 0]);
  // Scripts of the page's world, which do not hold the token, and a body past the bound.
  const attempts = await host.evaluate(
    'main',
    `const tries = [
       fetch('swk://app/__swk/write', { method: 'POST', headers: { 'X-Swk-Rid': '${rid}' }, body: 'x' }),
       fetch('swk://app/__swk/write', { method: 'POST', headers: { 'X-Swk-Rid': '${rid}', 'X-Swk-Token': 'f'.repeat(32) }, body: 'x' }),
       fetch('swk://app/__swk/write?rid=${rid}'),
     ];
     const out = [];
     for (const t of tries) out.push(await t.then((r) => r.text(), (e) => 'failed: ' + e));
     try { await __SWK_HOST__.invoke('plugin:fs|write', { rid: ${rid}, data: new Uint8Array((32 << 20) + 1) }); out.push('answered'); }
     catch (e) { out.push(String(e)); }
     try { await __SWK_HOST__.invoke('plugin:fs|write', { rid: 123456, data: new Uint8Array(1) }); out.push('answered'); }
     catch (e) { out.push(String(e)); }
     return out`,
  );
  assert.deepEqual(attempts, [
    '{"err":"not allowed"}',
    '{"err":"not allowed"}',
    '{"err":"not allowed"}',
    'message too large',
    'invalid resource id 123456',
  ]);
  assert.deepEqual(await call('main', 'plugin:resources|close', { rid }), { ok: null });
  const file = fs.readFileSync(data('probe.bin'));
  assert.equal(file.length, (3 << 20) - 1);
  assert.ok(file.every((b, i) => b === ((i + 1) * 7) % 256), 'the bytes as written, in order');
  fs.rmSync(data('probe.bin'));
  await alive();
});

test('a frame of another origin inside our page has no channel', async () => {
  const seen = await host.evaluate(
    'main',
    `const frame = document.createElement('iframe');
     const script = "parent.postMessage({ swkProbe: typeof (window.webkit && window.webkit.messageHandlers &&" +
       " window.webkit.messageHandlers.swk) }, '*');";
     frame.src = 'data:text/html,' + encodeURIComponent('<script>' + script + '</scr' + 'ipt>');
     const got = new Promise((resolve) => addEventListener('message', (e) => e.data && e.data.swkProbe && resolve(e.data.swkProbe)));
     document.body.append(frame);
     const result = await Promise.race([got, new Promise((r) => setTimeout(() => r('timeout'), 10000))]);
     frame.remove();
     return result`,
  );
  assert.equal(seen, 'undefined');
  await alive();
});

test('a window sent to another origin stays on its own page, its channel out of the page\'s reach', async () => {
  assert.deepEqual(
    await call('main', 'plugin:webview|create_webview_window', { options: { label: 'bible-away', url: '/' } }),
    { ok: null },
  );
  await host.waitForPage('bible-away');
  // A plain page of another origin, where a script of the page tries to send its window.
  let asked = 0;
  const server = http.createServer((req, res) => {
    asked++;
    res.end('<p>elsewhere</p>');
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const away = `http://127.0.0.1:${server.address().port}`;
  host.evaluate('bible-away', `setTimeout(() => { location.href = ${JSON.stringify(away + '/')}; }, 1100); return true`).catch(() => {});
  for (let i = 0; i < 100 && asked === 0; i++) await sleep(50);
  await sleep(300);
  server.close();
  assert.equal(asked, 1, 'the address was asked for');
  // Its answer never became the window's page.
  assert.equal(await host.evaluate('bible-away', 'return location.origin'), 'swk://app');
  assert.equal(await channelOf('bible-away'), 'undefined');
  await alive('bible-away');
  await call('main', 'plugin:window|destroy', { target: 'bible-away' });
  await alive();
});

test('script navigation and redirects leave the page as it was', async () => {
  const server = http.createServer((req, res) => {
    const to = { '/own': 'swk://app/index.html', '/blank': 'about:blank' }[req.url];
    res.writeHead(to ? 302 : 200, to ? { Location: to } : {});
    res.end();
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const away = `http://127.0.0.1:${server.address().port}`;
  // Outside a click's gesture, as a page's own script would.
  const send = (to) =>
    host.evaluate('main', `window.__here = true; setTimeout(() => { location.href = ${JSON.stringify(to)}; }, 1100); return true`);
  for (const to of ['about:blank', 'data:text/html,<p>elsewhere</p>', `${away}/own`]) {
    await send(to);
    await sleep(2500);
    assert.deepEqual(await host.evaluate('main', 'return [location.origin, window.__here === true]'), ['swk://app', true], to);
  }
  // A redirect to about:blank leaves an empty foreign document before the engine refuses it: our
  // page loads again in its place.
  await send(`${away}/blank`);
  await sleep(2500);
  await until(() => host.evaluate('main', 'return location.origin === "swk://app" && !!window.__SWK_HOST__').catch(() => false), (ok) => ok === true);
  server.close();
  await alive();
});

test('window commands refuse a malformed target; sizes are fitted to the screen; images are bounded', async () => {
  for (const target of [5, null, { label: 'main' }]) {
    assert.deepEqual(await call('main', 'plugin:window|destroy', { target }), { err: 'invalid args `target`: expected a window label' });
  }
  assert.deepEqual(await call('main', 'plugin:window|destroy', { target: 'nowhere' }), { err: 'window nowhere not found' });
  assert.ok((await call('main', 'plugin:window|get_all_windows', {})).ok.includes('main'), 'main was not destroyed');

  // A size that once ended the web process: the window takes the screen (1280 x 800) at most.
  assert.deepEqual(await call('main', 'plugin:window|set_size', { value: { Logical: { width: 32000, height: 32000 } } }), { ok: null });
  const size = await until(() => call('main', 'plugin:window|outer_size', {}), (r) => r.ok?.width > 800);
  assert.ok(size.ok.width <= 1280 && size.ok.height <= 800, JSON.stringify(size));
  await sleep(500);
  await alive();

  // A PNG of a few hundred bytes that declares 8000 x 8000 pixels.
  const crc = (bytes) => {
    let c = 0xffffffff;
    for (const b of bytes) { c ^= b; for (let i = 0; i < 8; i++) c = (c >>> 1) ^ (0xedb88320 & -(c & 1)); }
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, body) => {
    const head = Buffer.alloc(4); head.writeUInt32BE(body.length);
    const typed = Buffer.concat([Buffer.from(type, 'latin1'), body]);
    const sum = Buffer.alloc(4); sum.writeUInt32BE(crc(typed));
    return Buffer.concat([head, typed, sum]);
  };
  const ihdr = Buffer.alloc(13); ihdr.writeUInt32BE(8000, 0); ihdr.writeUInt32BE(8000, 4); ihdr.set([8, 6, 0, 0, 0], 8);
  const png = Buffer.concat([Buffer.from('89504e470d0a1a0a', 'hex'), chunk('IHDR', ihdr), chunk('IDAT', Buffer.alloc(64))]);
  assert.deepEqual(await call('main', 'plugin:image|from_bytes', { bytes: png.toString('base64') }),
    { err: 'could not decode the image: 8000 x 8000 pixels are more than 4194304' });
  await alive();
});

test('SQL reaches nothing but the opened Bible database', async () => {
  fs.mkdirSync(data('bibles'), { recursive: true });
  const schema = `CREATE TABLE books (id INTEGER PRIMARY KEY, canonical TEXT NOT NULL, title TEXT, abbreviations TEXT);
    CREATE TABLE verses (book_id INTEGER, chapter INTEGER, id INTEGER, vx TEXT, content TEXT NOT NULL, heading TEXT);
    INSERT INTO books VALUES (43, 'John', 'John', NULL);
    INSERT INTO verses VALUES (43, 3, 16, '43003016', 'For God so loved the world', NULL);
    CREATE TABLE numbers (n INTEGER);
    WITH RECURSIVE up(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM up WHERE i < 100) INSERT INTO numbers SELECT i FROM up;`;
  // Built aside and moved in whole: the running window may open an installed Bible as it appears.
  const built = path.join(host.home, 'eng-built.sqlite');
  await execScript(built, schema);
  fs.renameSync(built, data('bibles', 'eng.sqlite'));
  const other = path.join(host.home, 'other.sqlite');
  await execScript(other, schema);
  const otherBefore = fs.readFileSync(other);
  const made = path.join(host.home, 'made.sqlite');
  const db = `sqlite:${data('bibles', 'eng.sqlite')}`;
  assert.deepEqual(await call('main', 'plugin:sql|load', { db }), { ok: db });

  const hostile = [
    `ATTACH DATABASE '${other}' AS o`,
    `VACUUM INTO '${made}'`,
    'PRAGMA user_version = 3',
    "SELECT load_extension('/nonexistent/ext.so')",
    `SELECT 1; ATTACH '${made}' AS o`,
    'DELETE FROM verses',
  ];
  for (const query of hostile) {
    for (const command of ['select', 'execute']) {
      const answer = await call('main', `plugin:sql|${command}`, { db, query, values: [] });
      assert.ok(answer.err, `${command} ${query} answered ${JSON.stringify(answer)}`);
    }
  }
  assert.deepEqual(fs.readFileSync(other), otherBefore);
  assert.equal(fs.existsSync(made), false);
  // Ten billion rows to count: stopped at the time limit, and the Bible answers again.
  const runaway = 'SELECT count(*) AS n FROM numbers a, numbers b, numbers c, numbers d, numbers e';
  assert.deepEqual(await call('main', 'plugin:sql|select', { db, query: runaway, values: [] }),
    { err: 'statement stopped: it ran longer than 5000 ms' });
  assert.deepEqual(
    await call('main', 'plugin:sql|select', {
      db, query: 'SELECT * FROM verses WHERE book_id = ? AND chapter = ? AND id = ?', values: [43, 3, 16],
    }),
    { ok: [{ book_id: 43, chapter: 3, id: 16, vx: '43003016', content: 'For God so loved the world', heading: null }] },
  );
  assert.deepEqual(await call('main', 'plugin:sql|close', { db }), { ok: true });
});

test('an archive declaring gigabytes of zeros installs nothing and leaves no staging behind', async () => {
  const work = fs.mkdtempSync(path.join(host.home, 'sparse-'));
  const member = path.join(work, 'eng.sqlite');
  fs.writeFileSync(member, Buffer.from('SQLite format 3\0', 'latin1'));
  fs.truncateSync(member, 4 * 1024 ** 3);
  fs.mkdirSync(data('downloads'), { recursive: true });
  execFileSync('tar', ['--sparse', '--format=pax', '-cf', data('downloads', 'eng.tar'), '-C', work, 'eng.sqlite']);
  fs.rmSync(work, { recursive: true, force: true });
  assert.ok(fs.statSync(data('downloads', 'eng.tar')).size < 64 * 1024);
  const before = fs.readFileSync(data('bibles', 'eng.sqlite'));

  const answer = await call('main', 'process_offline_bible', { path: 'downloads/eng.tar', language: 'eng' });
  assert.deepEqual(answer, { err: 'Failed to unpack archive: eng.sqlite is a sparse file; sparse members are not accepted' });
  assert.deepEqual(fs.readdirSync(data('bibles')).sort(), ['eng.sqlite']);
  assert.deepEqual(fs.readFileSync(data('bibles', 'eng.sqlite')), before);
  assert.equal(fs.existsSync(data('downloads', 'eng.tar')), false);
});

test('a start removes the staging of an interrupted install and restores a database left only as its backup', async () => {
  call('main', 'quit', {}).catch(() => {});
  await host.exited;
  fs.mkdirSync(data('bibles', '.staging-spa', 'part'), { recursive: true });
  fs.writeFileSync(data('bibles', '.staging-spa', 'part', 'spa.sqlite'), 'half unpacked');
  fs.renameSync(data('bibles', 'eng.sqlite'), data('bibles', 'eng.sqlite.bak'));

  const home = host.home;
  host = await startHost({ display: xvfb.display, home, keepHome: true });
  await host.waitForPage('main');
  assert.deepEqual(fs.readdirSync(data('bibles')).sort(), ['eng.sqlite']);
  const db = `sqlite:${data('bibles', 'eng.sqlite')}`;
  assert.deepEqual(await call('main', 'plugin:sql|load', { db }), { ok: db });
  assert.deepEqual(
    await call('main', 'plugin:sql|select', { db, query: 'SELECT content FROM verses', values: [] }),
    { ok: [{ content: 'For God so loved the world' }] },
  );
});
