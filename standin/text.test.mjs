import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { startStandin } from './server.mjs';
import { convertExport } from './text.mjs';
import { convertMarkup } from './sword.mjs';

describe('markup conversion', () => {
  const cases = [
    ['Strong\'s numbers go, words stay',
      '<w lemma="strong:H0430">In</w> <w lemma="strong:H7225" morph="x">beginning</w>.',
      { content: 'In beginning.', heading: null }],
    ['a footnote goes with its text; the gap it held stays',
      '<w>God</w><note placement="foot"><reference type="annotateRef">1:1 </reference>The Hebrew word <rdg type="alternate">x</rdg>.</note><w>created</w> it.',
      { content: 'God created it.', heading: null }],
    ['a note before punctuation leaves no space',
      'said<note type="crossReference"><reference osisRef="Gen.1.1">Gen 1:1</reference></note>, “Let',
      { content: 'said, “Let', heading: null }],
    ['psalm titles and speakers become the heading',
      '<div type="x-milestone" subType="x-preverse" sID="pv1"/><title canonical="true" type="psalm">A Psalm by David.</title> <speaker>Beloved</speaker> <l level="1" sID="a"/>Yahweh, how<l eID="a"/><l sID="b"/>many',
      { content: 'Yahweh, how many', heading: 'A Psalm by David. Beloved' }],
    ['a book title is not a heading', '<title type="main">Genesis</title>In the beginning', { content: 'In the beginning', heading: null }],
    ['supplied words become asterisk italics, spaced where elements meet',
      '<w>hay allí</w><transChange type="added">también</transChange><w>bdelio</w>',
      { content: 'hay allí *también* bdelio', heading: null }],
    ['supplied word joined to its word stays joined',
      'repartiéron<transChange type="added">lo</transChange> <w>prestamente</w>',
      { content: 'repartiéron*lo* prestamente', heading: null }],
    ['literal asterisks and entities', 'a * b &amp; c &lt;d&gt; &#233;', { content: 'a b & c <d> é', heading: null }],
    ['red-letter quotes keep their words', '<q marker="" who="Jesus">For God so loved</q> the world', { content: 'For God so loved the world', heading: null }],
  ];
  for (const [name, markup, expected] of cases) {
    test(name, () => {
      const { content, heading } = convertMarkup(markup);
      assert.deepEqual({ content, heading }, expected);
    });
  }

  test('paragraph starts', () => {
    assert.equal(convertMarkup('<div sID="p1" type="x-p"/>God said').paragraph, true);
    assert.equal(convertMarkup('God said<div eID="p0" type="x-p"/> <div sID="p1" type="x-p"/>more').paragraph, false);
  });

  test('an export becomes books, chapters and verses of the 66 books only', () => {
    const exportText = [
      '$$$[ Module Heading ]', '',
      '$$$Genesis 0:0', '<milestone n="Génesis" type="x-usfm-h"/><milestone n="Gn" type="x-usfm-toc3"/>',
      '$$$Genesis 1:0', '<chapter n="1"/>',
      '$$$Genesis 1:2', 'second',
      '$$$Genesis 1:1', '<div sID="x" type="x-p"/>first',
      '$$$Genesis 1:3', '<note>only a note</note>',
      '$$$Tobit 1:1', 'not one of the 66',
      '$$$Revelation of John 22:21', '<title type="psalm">Grace</title>Amen.',
    ].join('\n');
    const text = convertExport(exportText, { iso3: 'xxx', module: 'm', version: '1', date: '2020-01-01', stamp: 's' });
    assert.deepEqual(text.books.map((b) => [b.id, b.canonical, b.title]), [[1, 'Genesis', 'Génesis'], [66, 'Revelation', 'Revelation']]);
    assert.deepEqual(text.books[0].abbreviations, ['Gn']);
    assert.deepEqual(text.books[0].chapters, [{ number: 1, verses: [{ id: 1, content: 'first', heading: null }, { id: 2, content: 'second', heading: null }], paragraphs: [2, 1] }]);
    assert.deepEqual(text.books[1].chapters[0].verses, [{ id: 21, content: 'Amen.', heading: 'Grace' }]);
  });
});

describe('the served text', () => {
  let standin;
  before(async () => { standin = await startStandin({ port: 0 }); });
  after(() => standin.close());

  const get = async (path, translation) => {
    const res = await fetch(`${standin.url}${path}`, { headers: { 'X-Translation': translation } });
    assert.equal(res.status, 200, `${translation} ${path}`);
    return res.json();
  };

  test('known counts', async () => {
    for (const iso3 of ['eng', 'spa']) {
      const books = (await get('/bible', iso3)).data;
      assert.equal(books.length, 66);
      assert.deepEqual(books.map((b) => b.id), Array.from({ length: 66 }, (_, i) => i + 1));
      const byId = Object.fromEntries(books.map((b) => [b.id, b]));
      assert.equal(byId[1].chapters, 50);
      assert.equal(byId[19].chapters, 150);
      assert.equal(byId[66].chapters, 22);
      assert.equal(byId[1].canonical, 'Genesis');
      assert.equal((await get('/bible/19/119', iso3)).data.length, 176);
      assert.equal((await get('/bible/1/1', iso3)).data.length, 31);
      assert.equal((await get('/bible/43/3', iso3)).data.length, 36);
    }
    const spa = (await get('/bible', 'spa')).data;
    assert.equal(spa[0].title, 'Génesis');
    assert.equal(spa[42].title, 'Juan');
  });

  test('real text, markup stripped, headings and italics kept', async () => {
    const gen = (await get('/bible/1/1/1', 'eng')).data[0];
    assert.equal(gen.content, 'In the beginning, God created the heavens and the earth.');
    assert.equal(gen.vx, '01001001');
    const ps = (await get('/bible/19/119', 'eng')).data;
    assert.equal(ps[0].heading, 'ALEPH');
    assert.equal(ps[8].heading, 'BETH');
    const spa = (await get('/bible/1/1/9', 'spa')).data[0];
    assert.match(spa.content, /\*[^*\s][^*]*\*/, 'Spanish supplied words are italic');
    const chapter = await get('/bible/43/3?include%5B%5D=meta&include%5B%5D=links&include%5B%5D=paragraph', 'eng');
    assert.equal(chapter.meta.book.canonical, 'John');
    assert.equal(chapter.meta.bible.isComplete, true);
    assert.ok(chapter.meta.bible.attribution && chapter.meta.bible.distributor.name);
    assert.ok(chapter.meta.paragraphs.includes('43003001'));
    assert.match(chapter.links.audio, /\/audio\/:language\/:voice\/43\/3\.mp3$/, 'a chapter with a recording carries its pattern');
    assert.deepEqual((await get('/bible/43/4?include%5B%5D=links', 'eng')).links, { audio: null });
    const bare = await get('/bible/43/3', 'eng');
    assert.deepEqual(Object.keys(bare), ['data'], 'no meta or links unless included');
  });

  test('every chapter of both translations is served, clean, and agrees with the book list', async () => {
    for (const iso3 of ['eng', 'spa']) {
      const books = (await get('/bible', iso3)).data;
      let verses = 0;
      for (const book of books) {
        const replies = await Promise.all(Array.from({ length: book.chapters }, (_, i) => get(`/bible/${book.id}/${i + 1}`, iso3)));
        replies.forEach(({ data }, i) => {
          assert.ok(data.length > 0, `${iso3} ${book.canonical} ${i + 1} has verses`);
          let previous = 0;
          for (const v of data) {
            assert.ok(v.id > previous, 'verses in order');
            previous = v.id;
            assert.equal(v.vx, `${String(book.id).padStart(2, '0')}${String(i + 1).padStart(3, '0')}${String(v.id).padStart(3, '0')}`);
            assert.ok(v.content.length > 0);
            assert.doesNotMatch(v.content + (v.heading ?? ''), /[<>]|strong:|lemma|\s{2}|^\s|\s$/, `${v.vx}: ${v.content}`);
            assert.equal((v.content.match(/\*/g) ?? []).length % 2, 0, `${v.vx} pairs its asterisks`);
          }
          verses += data.length;
        });
        assert.equal((await fetch(`${standin.url}/bible/${book.id}/${book.chapters + 1}`, { headers: { 'X-Translation': iso3 } })).status, 404);
      }
      assert.ok(verses > 31000, `${iso3}: ${verses} verses`);
    }
  });
});
