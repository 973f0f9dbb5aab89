import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { byteRange } from './audio.mjs';
import { startStandin } from './server.mjs';

test('byte ranges of a Range header', () => {
  const cases = [
    ['bytes=0-99', 1000, { start: 0, end: 99 }],
    ['bytes=900-', 1000, { start: 900, end: 999 }],
    ['bytes=-100', 1000, { start: 900, end: 999 }],
    ['bytes=990-2000', 1000, { start: 990, end: 999 }],
    ['bytes=1000-', 1000, 'unsatisfiable'],
    ['bytes=5-2', 1000, 'unsatisfiable'],
    ['bytes=0-1,5-9', 1000, null],
    ['items=0-1', 1000, null],
    [undefined, 1000, null],
  ];
  for (const [header, size, expected] of cases) assert.deepEqual(byteRange(header, size), expected, String(header));
});

describe('spoken chapters', () => {
  let standin;
  const origin = { Origin: 'swk://app' };
  before(async () => {
    standin = await startStandin({ port: 0 });
  });
  after(() => standin.close());

  test('a recording answers HEAD, whole and ranged requests as a media engine needs', async () => {
    const url = `${standin.url}/audio/eng/narrator_one/43/3.mp3`;
    const head = await fetch(url, { method: 'HEAD', headers: origin });
    assert.equal(head.status, 200);
    assert.equal(head.headers.get('content-type'), 'audio/mpeg');
    assert.equal(head.headers.get('accept-ranges'), 'bytes');
    assert.equal(head.headers.get('access-control-allow-origin'), 'swk://app');
    const size = Number(head.headers.get('content-length'));
    assert.ok(size > 100_000, `a chapter of speech, not ${size} bytes`);

    const whole = Buffer.from(await (await fetch(url)).arrayBuffer());
    assert.equal(whole.length, size);
    const ranged = await fetch(url, { headers: { Range: 'bytes=1000-1999' } });
    assert.equal(ranged.status, 206);
    assert.equal(ranged.headers.get('content-range'), `bytes 1000-1999/${size}`);
    assert.deepEqual(Buffer.from(await ranged.arrayBuffer()), whole.subarray(1000, 2000));
    assert.equal((await fetch(url, { headers: { Range: `bytes=${size}-` } })).status, 416);
  });

  test('the alignment times every verse in reading order from the recording start', async () => {
    const alignment = await (await fetch(`${standin.url}/audio/eng/narrator_one/43/3.json`, { headers: origin })).json();
    const verses = Object.keys(alignment);
    assert.equal(verses.length, 36);
    assert.equal(verses[0], '43003001');
    assert.equal(alignment['43003001'][0].start, 0);
    const starts = verses.map((v) => alignment[v][0].start);
    assert.ok(starts.every((s, i) => i === 0 || s > starts[i - 1]), 'verse starts increase');
    for (const words of Object.values(alignment)) {
      assert.ok(words.every((w, i) => w.end > w.start && (i === 0 || w.start >= words[i - 1].end - 1e-6)));
    }
    // "For God so loved the world, ..." has 25 words.
    assert.equal(alignment['43003016'].length, 25);
  });

  test('voices and chapters without a recording answer 404', async () => {
    for (const path of ['eng/narrator_two/43/3.mp3', 'eng/narrator_one/43/4.mp3', 'spa/narrator_one/43/1.json', 'heb/narrator_one/1/1.mp3']) {
      assert.equal((await fetch(`${standin.url}/audio/${path}`, { method: 'HEAD' })).status, 404, path);
    }
  });
});
