import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { parseReferences, phraseBefore } from './crossrefs.mjs';
import { startStandin } from './server.mjs';

describe('cross-references', () => {
  let standin;
  const explore = async (verses, iso3 = ['eng']) => {
    const q = [...iso3.map((l) => `iso3%5B%5D=${l}`), ...verses.map((v) => `query%5B%5D=${v}`), 'facets%5B%5D=crossref', 'facets%5B%5D=note', 'facets%5B%5D=library'].join('&');
    return (await (await fetch(`${standin.url}/explorer?${q}`)).json()).data;
  };
  before(async () => {
    standin = await startStandin({ port: 0 });
  });
  after(() => standin.close());

  test('a quoting verse names the passage, and the quoted verse is referenced by it', async () => {
    const [from] = (await explore(['43001023'])).crossref;
    assert.deepEqual(from, { id: from.id, vx: '43001023', match: 'phrase', content: 'Make straight the way of the Lord', value: null, references: [{ book: 23, chapter: 40, start: 3, end: 3 }] });
    const to = (await explore(['23040003'])).crossref;
    assert.ok(to.some((e) => e.vx === '43001023' && e.value === 'John 1:23' && e.content === 'Make straight the way of the Lord'));
    const genesis = (await explore(['01001027'])).crossref;
    assert.ok(genesis.some((e) => e.vx === '40019004' && e.value === 'Matthew 19:4'), 'Genesis 1:27 is quoted in Matthew 19:4');
    assert.deepEqual((await explore(['01001001'])).crossref, []);
    const john = await explore(['43003016']);
    assert.ok(john.library.some((r) => r.title === 'The Gospel of John' && r.category === 'book'), 'a book about John');
    assert.ok(!john.library.some((r) => r.title === 'Songs of Psalms'));
    assert.deepEqual(john.note, [], 'an unsigned request has no notes');
    const spanish = (await explore(['23040003'], ['spa'])).crossref;
    assert.ok(spanish.some((e) => e.value === 'Juan 1:23'), 'references written with the translation\'s book names');
  });

  test('notes that list "See" midway, name an edition or span chapters serve every target both ways', async () => {
    // [noting verse, the passages its note names, verses among them that must name it back]
    const NOTES = [
      ['43012034', [[23, 9, 7, 7], [27, 2, 44, 44], [23, 53, 8, 8]], ['23053008']],
      ['58001006', [[5, 32, 43, 43]], ['05032043']],
      ['58011034', [[11, 19, 1, 3], [12, 6, 31, 33], [12, 7, 1, 20]], ['12006031', '12006033', '12007001', '12007020']],
    ];
    for (const [from, passages, targets] of NOTES) {
      const expected = passages.map(([book, chapter, start, end]) => ({ book, chapter, start, end }));
      const entries = (await explore([from])).crossref.filter((e) => e.vx === from);
      assert.ok(entries.some((e) => JSON.stringify(e.references) === JSON.stringify(expected)), `${from}: ${JSON.stringify(entries.map((e) => e.references))}`);
      for (const target of targets) {
        assert.ok((await explore([target])).crossref.some((e) => e.vx === from && e.value !== null), `${target} is referenced by ${from}`);
      }
    }
  });

  test('reading reference texts and phrases', () => {
    assert.deepEqual(parseReferences('Zechariah 11:12-13; Jeremiah 19:1-13; 32:6-9'), [
      { book: 38, chapter: 11, start: 12, end: 13 },
      { book: 24, chapter: 19, start: 1, end: 13 },
      { book: 24, chapter: 32, start: 6, end: 9 },
    ]);
    assert.deepEqual(parseReferences('Wisdom 14:21; See Psalm 2:7'), [{ book: 19, chapter: 2, start: 7, end: 7 }]);
    assert.deepEqual(parseReferences('See Job 9:8'), [{ book: 18, chapter: 9, start: 8, end: 8 }]);
    assert.deepEqual(parseReferences('Genesis 1:3–3:2'), [
      { book: 1, chapter: 1, start: 3, end: null },
      { book: 1, chapter: 2, start: 1, end: null },
      { book: 1, chapter: 3, start: 1, end: 2 },
    ], 'a range across chapters is one passage per chapter, the open ends filled from the text');
    assert.equal(phraseBefore('He said, “I am the voice of one crying in the wilderness, ‘Make straight the way of the Lord,’'), 'Make straight the way of the Lord');
  });
});
