import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { bibleIndex, fold, parseQuery, parseReference, words } from './search.mjs';
import { startStandin } from './server.mjs';
import { loadText } from './text.mjs';
import { APP_ID, registerApp, signedFetch } from './testkit.mjs';

describe('search terms', () => {
  test('read into words that any, all or none of a result hold, and phrases', () => {
    const cases = [
      ['Adam, Eve', { any: ['adam', 'eve'], all: [], none: [], phrases: [] }],
      ['+Adam -Eve', { any: [], all: ['adam'], none: ['eve'], phrases: [] }],
      ['"Adam and Eve"', { any: [], all: [], none: [], phrases: [['adam', 'and', 'eve']] }],
      ['"living water', { any: [], all: [], none: [], phrases: [['living', 'water']] }],
      ['Ésta  AGUA', { any: ['esta', 'agua'], all: [], none: [], phrases: [] }],
      // An apostrophe splits a word; its parts must stand together.
      ["God's", { any: [], all: [], none: [], phrases: [['god', 's']] }],
      ['(.*)+ "" - +', { any: [], all: [], none: [], phrases: [] }],
    ];
    for (const [term, parts] of cases) assert.deepEqual(parseQuery(term), parts, term);
  });

  test('a reference names a book by name, title, short name, abbreviation or a beginning, and a chapter the text has', async () => {
    const eng = await loadText('eng');
    const spa = await loadText('spa');
    // Verses null: the whole chapter.
    const cases = [
      [eng, 'John 4:10', 'John', 4, [10]],
      [eng, 'joh 4:10-12', 'John', 4, [10, 11, 12]],
      [eng, '1 Cor 13:4', '1 Corinthians', 13, [4]],
      [eng, 'Jn 3:16', 'John', 3, [16]],
      [eng, 'jn 4', 'John', 4, null],
      [eng, 'Ps 119:176', 'Psalms', 119, [176]],
      [eng, 'Mk 1:1', 'Mark', 1, [1]],
      [eng, 'Song of Songs 2:1', 'Song of Solomon', 2, [1]],
      [eng, '1 Jn 4:8', '1 John', 4, [8]],
      [spa, 'Génesis 1:1', 'Genesis', 1, [1]],
      [spa, 'genesis 1:1', 'Genesis', 1, [1]],
      [spa, 'Mateo 5:3', 'Matthew', 5, [3]],
      [spa, 'Lucas 12:6', 'Luke', 12, [6]],
      [spa, 'Cantares 2:1', 'Song of Solomon', 2, [1]],
      [spa, 'Jn 3:16', 'John', 3, [16]],
      [spa, 'Sal 23:1', 'Psalms', 23, [1]],
      [spa, 'Mc 1:1', 'Mark', 1, [1]],
      [spa, '1 Co 13:4', '1 Corinthians', 13, [4]],
      [spa, 'Stg 1:5', 'James', 1, [5]],
    ];
    for (const [text, term, canonical, chapter, verses] of cases) {
      const found = parseReference(term, text.books);
      assert.equal(found?.book.canonical, canonical, term);
      assert.equal(found.chapter.number, chapter, term);
      assert.deepEqual(found.verses.map((v) => v.id), verses ?? found.chapter.verses.map((v) => v.id), term);
    }
    for (const term of ['John', 'John 99:1', 'water 4', '4:10']) assert.equal(parseReference(term, eng.books), null, term);
    // Every name of every book leads to that book and no other.
    for (const text of [eng, spa]) {
      for (const book of text.books) {
        for (const name of [book.canonical, book.title, ...book.abbreviations]) {
          assert.equal(parseReference(`${name} 1`, text.books)?.book.id, book.id, `${text.iso3} ${name}`);
        }
      }
    }
  });
});

describe('the whole text is found as it reads', () => {
  // The verses of a term in one book, as verse ids.
  const found = (text, term, book) => {
    const index = bibleIndex(text);
    const { top } = index.search(parseQuery(term), (b) => b === book, { order: 'book', limit: 1e6 });
    return top.map((doc) => index.docs[doc]).map((d) => `${d.book.id}:${d.chapter}:${d.verse.id}`);
  };

  test('every word joined to a supplied pronoun by its displayed form, never by its stem alone', async () => {
    const spa = await loadText('spa');
    const LETTER = /[\p{L}\p{N}]/u;
    const joined = [];
    for (const book of spa.books) {
      for (const chapter of book.chapters) {
        for (const verse of chapter.verses) {
          const shown = verse.content.replace(/\*/g, '');
          for (const span of verse.content.matchAll(/\*[^*]*\*/g)) {
            if (!LETTER.test(verse.content[span.index - 1] ?? '')) continue;
            const at = verse.content.slice(0, span.index).replace(/\*/g, '').length;
            const stem = /[\p{L}\p{N}]+$/u.exec(shown.slice(0, at))[0];
            const word = stem + /^[\p{L}\p{N}]*/u.exec(shown.slice(at))[0];
            joined.push({ where: `${book.id}:${chapter.number}:${verse.id}`, book: book.id, word, stem, shown });
          }
        }
      }
    }
    assert.equal(joined.length, 106);
    assert.equal(new Set(joined.map((j) => j.where)).size, 102);
    for (const { where, book, word, stem, shown } of joined) {
      assert.ok(found(spa, word, book).includes(where), `${word} finds ${where}`);
      if (!words(shown).includes(fold(stem))) assert.ok(!found(spa, stem, book).includes(where), `${stem} alone does not find ${where}`);
    }
  });

  test('a psalm title is searched with its psalm and leads to the verse it heads', async () => {
    const eng = await loadText('eng');
    const headed = [];
    for (const chapter of eng.books[18].chapters) {
      for (const verse of chapter.verses) if (words(verse.heading).includes('contemplation')) headed.push(`19:${chapter.number}:${verse.id}`);
    }
    assert.equal(headed.length, 11);
    assert.deepEqual(found(eng, 'contemplation', 19), headed);
    assert.ok(found(eng, '"Chief Musician"', 19).includes('19:42:1'));
  });
});

describe('GET /search', () => {
  let standin;
  before(async () => {
    standin = await startStandin({ port: 0 });
  });
  after(() => standin.close());

  const ask = async (pairs, { translation = 'eng', signed = null } = {}) => {
    const query = new URLSearchParams([...pairs, ['include[]', 'meta'], ['include[]', 'links']]).toString();
    const path = `/search?${query}`;
    const res = signed
      ? await signedFetch(standin.url, path, { ...signed, headers: { 'X-Translation': translation } })
      : await fetch(`${standin.url}${path}`, { headers: { 'X-Translation': translation } });
    return { status: res.status, body: await res.json() };
  };
  const refs = (body) => body.data.map((r) => r.item.reference?.value ?? r.item.title);

  test('a phrase, whole words, accents folded and the totals of each facet', async () => {
    const phrase = await ask([['facets[]', 'bible'], ['facets[]', 'library'], ['keywords', '"living water"']]);
    assert.equal(phrase.status, 200);
    assert.deepEqual(phrase.body.meta.pagination.total, { bible: 3, library: 1 });
    assert.deepEqual(refs(phrase.body).sort(), ['John 4:10', 'John 4:11', 'John 7:38', 'Living Water']);
    const john410 = phrase.body.data.find((r) => r.item.reference?.value === 'John 4:10');
    assert.deepEqual(john410, {
      facet: 'bible',
      item: {
        id: '43004010',
        reference: { value: 'John 4:10', book: 43, chapter: 4, start: 10 },
        content: john410.item.content,
      },
    });
    assert.match(john410.item.content, /living water/);

    // "Melch" begins names of the text but is no word of it.
    const whole = await ask([['facets[]', 'bible'], ['keywords', 'Melch'], ['max', '50']]);
    assert.equal(whole.body.meta.pagination.total.bible, 0);

    const spanish = await ask([['facets[]', 'bible'], ['keywords', '+agua +viva'], ['max', '50']], { translation: 'spa' });
    assert.ok(spanish.body.data.some((r) => r.item.reference.value === 'Juan 4:10'));
    const accented = await ask([['facets[]', 'bible'], ['keywords', 'esta']], { translation: 'spa' });
    const plain = await ask([['facets[]', 'bible'], ['keywords', 'ÉSTÁ']], { translation: 'spa' });
    assert.equal(accented.body.meta.pagination.total.bible, plain.body.meta.pagination.total.bible);
    assert.ok(accented.body.data.some((r) => /está/.test(r.item.content)));

    const excluded = await ask([['facets[]', 'bible'], ['keywords', 'water -living'], ['max', '100']]);
    assert.ok(excluded.body.data.every((r) => !/\bliving\b/i.test(r.item.content)));
  });

  test('cursors page through results in relevance or book order, within book groups', async () => {
    const first = await ask([['facets[]', 'bible'], ['keywords', 'Melchizedek'], ['max', '4'], ['order', 'book'], ['sort', 'asc']]);
    assert.equal(first.body.meta.pagination.total.bible, 11);
    assert.deepEqual(refs(first.body), ['Genesis 14:18', 'Psalms 110:4', 'Hebrews 5:6', 'Hebrews 5:10']);
    const seen = [...refs(first.body)];
    let next = first.body.links.next;
    while (next) {
      const url = new URL(next);
      assert.equal(url.origin, standin.url);
      const page = await (await fetch(url)).json();
      seen.push(...refs(page));
      next = page.links.next;
    }
    assert.equal(seen.length, 11);
    assert.equal(new Set(seen).size, 11);

    const gospels = await ask([['facets[]', 'bible'], ['keywords', 'water'], ['groups[]', 'gospels'], ['max', '100']]);
    assert.ok(gospels.body.data.every((r) => r.item.reference.book >= 40 && r.item.reference.book <= 43));
    const oneBook = await ask([['facets[]', 'bible'], ['keywords', 'water'], ['groups[]', 'book:43'], ['max', '100']]);
    assert.ok(oneBook.body.data.length > 0 && oneBook.body.data.every((r) => r.item.reference.book === 43));
    assert.ok(gospels.body.meta.pagination.total.bible > oneBook.body.meta.pagination.total.bible);

    const ranked = await ask([['facets[]', 'bible'], ['keywords', 'living water'], ['max', '3']]);
    assert.ok(ranked.body.meta.pagination.total.bible > 100);
    // Verses holding both words rank above those with one.
    assert.ok(ranked.body.data.every((r) => /living/i.test(r.item.content) && /water/i.test(r.item.content)));

    const reference = await ask([['facets[]', 'bible'], ['facets[]', 'reference'], ['keywords', 'John 4:10']]);
    assert.deepEqual(reference.body.meta.pagination.total, { bible: 0, reference: 1 });
    assert.equal(reference.body.data[0].facet, 'reference');
    const typed = await ask([['facets[]', 'reference'], ['keywords', 'Mateo 5:3']], { translation: 'spa' });
    assert.deepEqual(refs(typed.body), ['San Mateo 5:3']);

    // A title leads to the verse it heads, whose text is the item's content.
    const title = await ask([['facets[]', 'bible'], ['keywords', 'contemplation'], ['order', 'book'], ['max', '1']]);
    assert.deepEqual(title.body.data[0].item.reference, { value: 'Psalms 42:1', book: 19, chapter: 42, start: 1 });
    assert.match(title.body.data[0].item.content, /^As the deer pants/);
  });

  test('notes are the signing account\'s; the library answers per language; bad input is refused', async () => {
    const registration = await registerApp(standin.url, APP_ID);
    const seed = await fetch(`${standin.url}/__control/notes`, {
      method: 'POST',
      body: JSON.stringify({
        appId: APP_ID,
        notes: [
          { id: 'n1', title: 'Well', plaintext: 'Jesus at the well offers living water.', content: '<p>Jesus at the well offers living water.</p>' },
          { id: 'n2', title: 'Gone', plaintext: 'living water', deleted_at: '2026-01-01T00:00:00Z' },
        ],
      }),
    });
    assert.equal(seed.status, 200);
    const signed = { appId: APP_ID, token: registration.token };
    const mine = await ask([['facets[]', 'note'], ['keywords', 'water']], { signed });
    assert.deepEqual(mine.body.data.map((r) => [r.facet, r.item.id, r.item.excerpt]), [['note', 'n1', 'Jesus at the well offers living water.']]);
    const anonymous = await ask([['facets[]', 'note'], ['keywords', 'water']]);
    assert.deepEqual(anonymous.body.meta.pagination.total, { note: 0 });

    const library = await ask([['facets[]', 'library'], ['keywords', 'verbo']], { translation: 'spa' });
    assert.deepEqual(refs(library.body), ['El Verbo se hizo carne']);
    assert.equal(library.body.data[0].item.entity, 'resource');

    for (const pairs of [[['max', '0']], [['max', 'abc']], [['cursor', 'not-a-cursor']], [['facets[]', '__proto__']]]) {
      const bad = await ask([['keywords', 'water'], ...pairs]);
      assert.equal(bad.status, 422, JSON.stringify(pairs));
    }
    const capped = await ask([['facets[]', 'bible'], ['keywords', 'the'], ['max', '5000']]);
    assert.equal(capped.body.data.length, 100);
  });
});
