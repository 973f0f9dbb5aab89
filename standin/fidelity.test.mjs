// The served text against the modules themselves: the whole of both translations compared with
// the SWORD library's own plain rendering, and the verses that went wrong before, read exactly,
// online and from the download archive.
import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { TRANSLATIONS } from './catalogue.mjs';
import { compareWithRendering, KINDS } from './compare.mjs';
import { ensureArchive } from './offline-db.mjs';
import { referenceRendering } from './reference.mjs';
import { startStandin } from './server.mjs';
import { select } from './sqlite.mjs';
import { readTar } from './tar.mjs';
import { loadText } from './text.mjs';

// Every verse where the two readings differ, by kind (see KINDS for why each differs). Supplied
// word gaps are many and all alike, so only their number is kept.
const EXPECTED = {
  eng: {
    verses: 31095,
    rendererLeak: ['45016025', '64001014', '66012017'],
    matterAfterBook: ['66022021'],
    pronounApart: [],
    suppliedWordGap: 0,
  },
  spa: {
    verses: 31084,
    rendererLeak: [],
    matterAfterBook: [],
    pronounApart: ['06005004', '09014001', '19035005', '19048008', '40014013', '43010010', '43014002',
      '46010009', '47008005', '55001018', '58006003', '66001001'],
    suppliedWordGap: 284,
  },
};

describe('the whole text agrees with the module\'s own rendering', () => {
  for (const iso3 of ['eng', 'spa']) {
    test(iso3, async () => {
      const { module } = TRANSLATIONS[iso3];
      const [text, rendering] = await Promise.all([loadText(iso3), referenceRendering(module)]);
      const { compared, differences } = compareWithRendering(text, rendering, module);
      const expected = EXPECTED[iso3];
      assert.equal(compared, expected.verses);
      const unexplained = differences.filter((d) => d.kind === 'unexplained');
      assert.deepEqual(unexplained, [], `${unexplained.length} verses differ from the rendering`);
      const byKind = (kind) => differences.filter((d) => d.kind === kind).map((d) => d.vx);
      for (const kind of Object.keys(KINDS)) {
        if (kind === 'suppliedWordGap') assert.equal(byKind(kind).length, expected[kind], kind);
        else assert.deepEqual(byKind(kind), expected[kind], kind);
      }
      const thirdJohn = text.books.find((b) => b.id === 64).chapters[0].verses;
      assert.equal(thirdJohn.length, 14);
    });
  }
});

describe('verses read exactly, online and offline', () => {
  // [language, book, chapter, verse, content, heading]
  const VERSES = [
    ['eng', 66, 22, 21, 'The grace of the Lord Jesus Christ be with all the saints. Amen.', null],
    ['eng', 42, 12, 6, '“Aren’t five sparrows sold for two assaria coins? Not one of them is forgotten by God.', null],
    ['eng', 42, 12, 59, 'I tell you, you will by no means get out of there until you have paid the very last penny.”', null],
    ['eng', 19, 42, 1, 'As the deer pants for the water brooks, so my soul pants after you, God.',
      'BOOK 2. For the Chief Musician. A contemplation by the sons of Korah.'],
    ['eng', 1, 1, 1, 'In the beginning, God created the heavens and the earth.', null],
    // A speaker who takes over inside a verse is labelled there; one who opens it heads it.
    ['eng', 22, 1, 4, 'Take me away with you. Let’s hurry. The king has brought me into his rooms. *Friends* We will be glad and rejoice in you. We will praise your love more than wine! *Beloved* They are right to love you.', null],
    ['eng', 22, 6, 13, 'Return, return, Shulammite! Return, return, that we may gaze at you. *Lover* Why do you desire to gaze at the Shulammite, as at the dance of Mahanaim?', 'Friends'],
    ['spa', 1, 19, 12, 'Y dijeron los varones á Lot: ¿Tienes aquí alguno más? Yernos, y tus hijos y tus hijas, y todo lo que tienes en la ciudad, sáca*lo* de este lugar:', null],
    ['spa', 1, 25, 33, 'Y dijo Jacob: Júrame*lo* en este día. Y él le juró, y vendió á Jacob su primogenitura.', null],
    ['spa', 11, 3, 5, 'Y aparecióse Jehová á Salomón en Gabaón una noche en sueños, y díjo*le* Dios: Pide lo que *quisieres que* yo te dé.', null],
    ['spa', 13, 10, 13, 'Así murió Saúl por su rebelión con que prevaricó contra Jehová, contra la palabra de Jehová, la cual no guardó; y porque consultó al pythón, preguntándo*le*,', null],
    ['spa', 43, 17, 26, 'Y yo les he manifestado tu nombre, y manifestaré*lo aún*; para que el amor con que me has amado, esté en ellos, y yo en ellos.', null],
    ['spa', 7, 4, 2, 'Y Jehová los vendió en mano de Jabín rey de Canaán, el cual reinó en Asor: y el capitán de su ejército *se llamaba* Sísara, y él habitaba en Haroseth de las Gentes.', null],
    ['spa', 6, 5, 4, 'Esta es la causa por la cual Josué *los* circuncidó: todo el pueblo que había salido de Egipto, los varones, todos los hombres de guerra, habían muerto en el desierto por el camino, después que salieron de Egipto.', null],
  ];
  let standin;
  let dir;
  const db = {};
  before(async () => {
    standin = await startStandin({ port: 0 });
    dir = await fs.mkdtemp(path.join(os.tmpdir(), 'standin-fidelity-'));
    for (const iso3 of ['eng', 'spa']) {
      const [file] = readTar(await fs.readFile((await ensureArchive(iso3)).file));
      db[iso3] = path.join(dir, file.name);
      await fs.writeFile(db[iso3], file.data);
    }
  });
  after(async () => {
    await standin.close();
    await fs.rm(dir, { recursive: true, force: true });
  });
  const online = async (p, iso3) => (await (await fetch(`${standin.url}${p}`, { headers: { 'X-Translation': iso3 } })).json()).data;

  test('verse text and headings', async () => {
    for (const [iso3, book, chapter, verse, content, heading] of VERSES) {
      const where = `${iso3} ${book} ${chapter}:${verse}`;
      const [served] = await online(`/bible/${book}/${chapter}/${verse}`, iso3);
      assert.deepEqual({ content: served.content, heading: served.heading }, { content, heading }, `${where} online`);
      const [row] = await select(db[iso3], 'SELECT content, heading FROM verses WHERE book_id = ? AND chapter = ? AND id = ?', [book, chapter, verse]);
      assert.deepEqual({ ...row }, { content, heading }, `${where} offline`);
    }
  });

  test('every book is named for itself', async () => {
    for (const [iso3, hosea] of [['eng', { title: 'Hosea', abbreviations: ['Hos', 'Ho'] }], ['spa', { title: 'Oseas', abbreviations: ['Os'] }]]) {
      const books = await online('/bible', iso3);
      assert.deepEqual({ title: books[27].title, abbreviations: books[27].abbreviations }, hosea, `${iso3} online`);
      const rows = await select(db[iso3], 'SELECT id, title, abbreviations FROM books ORDER BY id');
      assert.deepEqual(rows.map((r) => [r.id, r.title, JSON.parse(r.abbreviations)]), books.map((b) => [b.id, b.title, b.abbreviations]), `${iso3} offline`);
      // No title is another book's: titles are distinct and none names a book outside the 66.
      assert.equal(new Set(books.map((b) => b.title)).size, 66, `${iso3} titles are distinct`);
      assert.ok(books.every((b) => !/Greek|Glossary|Preface|Tobit|Maccabees/.test(b.title)), iso3);
    }
  });
});
