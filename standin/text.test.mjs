import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { startStandin } from './server.mjs';
import { bookNames, convertExport } from './text.mjs';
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
    ['a speaker who takes over inside a verse is labelled there, in italics',
      '<speaker>Beloved</speaker> <lg sID="g1"/> <l sID="a"/>Take me away.<l eID="a"/> <lg eID="g1"/> <speaker>Friends</speaker> <lg sID="g2"/> <l sID="b"/>We will be glad',
      { content: 'Take me away. *Friends* We will be glad', heading: 'Beloved' }],
    ['a book title is not a heading', '<title type="main">Genesis</title>In the beginning', { content: 'In the beginning', heading: null }],
    ['supplied words become asterisk italics, spaced where elements meet',
      '<w>hay allí</w><transChange type="added">también</transChange><w>bdelio</w>',
      { content: 'hay allí *también* bdelio', heading: null }],
    ['supplied word joined to its word stays joined',
      'repartiéron<transChange type="added">lo</transChange> <w>prestamente</w>',
      { content: 'repartiéron*lo* prestamente', heading: null }],
    ['literal asterisks and entities', 'a * b &amp; c &lt;d&gt; &#233;', { content: 'a b & c <d> é', heading: null }],
    ['red-letter quotes keep their words', '<q marker="" who="Jesus">For God so loved</q> the world', { content: 'For God so loved the world', heading: null }],
    ['the space around a note folds away before punctuation',
      '<q who="Jesus">two assaria coins</q> <note placement="foot">12:6 An assarion was a coin.</note> <q who="Jesus">? Not one</q>',
      { content: 'two assaria coins? Not one', heading: null }],
    ['and before a closing quote',
      '<q who="Jesus">the very last penny.</q> <note placement="foot">literally, lepton.</note> <q who="Jesus">”</q>  <chapter eID="Luke.12"/>',
      { content: 'the very last penny.”', heading: null }],
    ['a note after an opening quote leaves no gap', 'said, “<note>x</note> <w>Go</w>', { content: 'said, “Go', heading: null }],
    ['the verse ends where its chapter and book end',
      'saints. Amen. <chapter eID="Rev.22"/><div eID="p1" type="x-p"/> <div eID="b1" osisID="Rev" type="book"/> <div sID="g1" type="glossary"/> <title type="main">Glossary</title> The following words',
      { content: 'saints. Amen.', heading: null }],
    ['separate titles stay separate in the heading',
      '<title>BOOK 2</title> <title canonical="true" type="psalm">For the Chief Musician.</title> <speaker>Beloved</speaker>As the deer',
      { content: 'As the deer', heading: 'BOOK 2. For the Chief Musician. Beloved' }],
    // Supplied words in the Spanish module: a span touching a word element is a word of its own,
    // except a pronoun after its verb, which Spanish writes joined.
    ['a supplied pronoun joins the verb before it',
      '<w>en la ciudad</w>, <w>sáca</w><transChange type="added">lo</transChange> <w>de</w>',
      { content: 'en la ciudad, sáca*lo* de', heading: null }],
    ['and stays apart from the word after it',
      '<w>y díjo</w><transChange type="added">le</transChange><w>Dios</w>: <w>Pide</w> <w>lo que</w><transChange type="added">quisieres que</transChange><w>yo te dé</w>.',
      { content: 'y díjo*le* Dios: Pide lo que *quisieres que* yo te dé.', heading: null }],
    ['a span of several words joins the verb only when no verb follows its pronoun',
      '<w>y manifestaré</w><transChange type="added">lo aún</transChange>; <w>de su</w> <w>ejército</w><transChange type="added">se llamaba</transChange><w>Sísara</w>',
      { content: 'y manifestaré*lo aún*; de su ejército *se llamaba* Sísara', heading: null }],
    ['a pronoun before its verb stays apart',
      '<w>la cual</w> <w>Josué</w><transChange type="added">los</transChange> circuncidó, <w>las gentes</w><transChange type="added">lo</transChange><w>oyeron</w>',
      { content: 'la cual Josué *los* circuncidó, las gentes *lo* oyeron', heading: null }],
  ];
  for (const [name, markup, expected] of cases) {
    test(name, () => {
      const { content, heading } = convertMarkup(markup);
      assert.deepEqual({ content, heading }, expected);
    });
  }

  test('book names come from the book\'s own division of its introduction entry', () => {
    const hosea = { id: 28, canonical: 'Hosea', osis: 'Hos' };
    const milestones = (h, toc3) => `<milestone n="${h}" type="x-usfm-h"/><milestone n="${h}" type="x-usfm-toc2"/><milestone n="${toc3}" type="x-usfm-toc3"/>`;
    const cases = [
      ['another book filed before it lends no names',
        `<div osisID="DanGr" sID="g1" type="book"/> ${milestones('Daniel (Greek)', 'DAG')} <title type="main">Daniel</title>`,
        { title: 'Hosea', abbreviations: [] }],
      ['front matter before the book is skipped; the book\'s own names count',
        `${milestones('Preface', 'Pre')} <div osisID="Hos" sID="g2" type="book"/> ${milestones('Oseas', 'Os')}`,
        { title: 'Oseas', abbreviations: ['Os'] }],
      ['names after the book\'s end are not its own',
        `<div osisID="Hos" sID="g3" type="book"/> ${milestones('Oseas', 'Os')} <div osisID="Hos" eID="g3" type="book"/> ${milestones('Joel', 'Jl')}`,
        { title: 'Oseas', abbreviations: ['Os'] }],
    ];
    for (const [name, markup, expected] of cases) assert.deepEqual(bookNames(markup, hosea), expected, name);
  });

  test('paragraph starts', () => {
    assert.equal(convertMarkup('<div sID="p1" type="x-p"/>God said').paragraph, true);
    assert.equal(convertMarkup('God said<div eID="p0" type="x-p"/> <div sID="p1" type="x-p"/>more').paragraph, false);
  });

  test('an export becomes books, chapters and verses of the 66 books only', () => {
    const exportText = [
      '$$$[ Module Heading ]', '',
      '$$$Genesis 0:0', '<div sID="b1" osisID="Gen" type="book"/><milestone n="Génesis" type="x-usfm-h"/><milestone n="Gn" type="x-usfm-toc3"/>',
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
