// The library: a catalogue of resources per language (sermons, a station, a video, books laid out
// from the Bible text, a collection, chains of resources through attachments and one loop), the
// endpoints that serve them, the station's stream information, and the media files themselves.
import { createReadStream } from 'node:fs';
import { ensureLibraryMedia } from './library-media.mjs';

export const LIBRARY_LANGUAGES = [
  { iso3: 'eng', name: 'english', localized: 'English' },
  { iso3: 'spa', name: 'spanish', localized: 'Español' },
];

/** A fixed identifier in the service's form: 26 lower-case letters and digits. */
export const libraryId = (n) => `01jlibrary${String(n).padStart(16, '0')}`;

export const IDS = {
  station: libraryId(1),
  video: libraryId(2),
  john: libraryId(3),
  psalms: libraryId(4),
  genesis: libraryId(5),
  collection: libraryId(6),
  chainStart: libraryId(7),
  chainMiddle: libraryId(8),
  loopA: libraryId(9),
  loopB: libraryId(10),
  sermon: (i) => libraryId(100 + i),
};

const SERMON_TITLES = [
  'The Word Became Flesh', 'Light in the Darkness', 'Come and See', 'Water into Wine', 'Born Again', 'The Good Shepherd',
  'Bread of Life', 'Living Water', 'The Lord Is My Shepherd', 'In the Beginning', 'Blessed Is the Man', 'A Lamp to My Feet',
];

const PLAYLIST = [
  { title: 'Psalm 23', artist: 'Scrollwick Readers' },
  { title: 'Psalm 1', artist: 'Scrollwick Readers' },
  { title: 'John 1', artist: 'Morning Voices' },
  { title: 'Genesis 1', artist: 'Morning Voices' },
  { title: 'Psalm 100', artist: '' },
  { title: 'John 3', artist: 'Evening Choir' },
];
const TRACK_SECONDS = 180;

/**
 * The catalogue in a language. Each entry: record fields, `attachments` as {id, type, file | target},
 * `languages`, `collections` (ids) and, for the station, `meta` and `links`.
 */
function catalogue(iso3) {
  const spa = iso3 === 'spa';
  const all = [
    {
      id: IDS.station, category: 'radio', title: spa ? 'Radio Scrollwick' : 'Scrollwick Radio', author: 'Scrollwick', publisher: 'Scrollwick',
      description: spa ? 'Lecturas de la Biblia, día y noche.' : 'Bible readings, day and night.', languages: ['eng', 'spa'],
      attachments: [{ id: `${IDS.station}-stream`, type: 'stream', file: `radio-${iso3}.mp3` }],
      meta: { itunes: 'https://example.org/stores/music/scrollwick-radio', windows: 'https://example.org/stores/apps/scrollwick-radio' },
      links: { website: 'https://example.org/radio' }, created: 10,
    },
    {
      id: IDS.john, category: 'book', title: spa ? 'El Evangelio de Juan' : 'The Gospel of John', author: 'Scrollwick Press', publisher: 'Scrollwick',
      description: spa ? 'Los primeros capítulos de Juan.' : 'The first chapters of John, laid out for reading.', languages: ['eng', 'spa'],
      attachments: [{ id: `${IDS.john}-pdf-${iso3}`, type: 'pdf', file: `john-${iso3}.pdf` }], collections: [IDS.collection], created: 20,
    },
    ...(spa
      ? []
      : [
          {
            id: IDS.psalms, category: 'book', title: 'Songs of Psalms', author: 'Scrollwick Press', publisher: 'Scrollwick',
            description: 'Psalms 1 to 23.', languages: ['eng'], attachments: [{ id: `${IDS.psalms}-pdf`, type: 'pdf', file: 'psalms-eng.pdf' }],
            collections: [IDS.collection], created: 30,
          },
          {
            id: IDS.genesis, category: 'book', title: 'Genesis: The Beginning', author: null, publisher: 'Scrollwick Press',
            description: 'The first book of the Bible, in more than fifty pages.', languages: ['eng'],
            attachments: [{ id: `${IDS.genesis}-pdf`, type: 'pdf', file: 'genesis-eng.pdf' }], created: 40,
          },
          {
            id: IDS.video, category: 'video', title: 'Psalm 23 in Pictures', author: 'Scrollwick Studio', publisher: 'Scrollwick',
            description: 'A short clip.', languages: ['eng'], attachments: [{ id: `${IDS.video}-video`, type: 'video', file: 'psalm-clip.mp4' }],
            collections: [IDS.collection], created: 50,
          },
          {
            id: IDS.collection, category: 'collection', title: 'Getting Started', author: 'Scrollwick', publisher: 'Scrollwick',
            description: 'A reading list to begin with.', languages: ['eng'],
            attachments: [
              { id: `${IDS.collection}-a`, type: 'resource', target: IDS.john },
              { id: `${IDS.collection}-b`, type: 'resource', target: IDS.psalms },
              { id: `${IDS.collection}-c`, type: 'resource', target: IDS.video },
              { id: `${IDS.collection}-d`, type: 'pdf', file: 'psalms-eng.pdf' },
            ],
            created: 60,
          },
          {
            id: IDS.chainStart, category: 'book', title: 'Reading Guide', author: 'Scrollwick Press', publisher: 'Scrollwick',
            description: 'Points to the guide, which points to the book.', languages: ['eng'],
            attachments: [{ id: `${IDS.chainStart}-next`, type: 'resource', target: IDS.chainMiddle }], created: 70,
          },
          {
            id: IDS.chainMiddle, category: 'book', title: 'Reading Guide (Inner)', author: 'Scrollwick Press', publisher: 'Scrollwick',
            description: '', languages: ['eng'], attachments: [{ id: `${IDS.chainMiddle}-next`, type: 'resource', target: IDS.john }], created: 71, hidden: true,
          },
          {
            id: IDS.loopA, category: 'book', title: 'Round and Round', author: 'Scrollwick Press', publisher: 'Scrollwick',
            description: 'Its attachment leads back to itself.', languages: ['eng'],
            attachments: [{ id: `${IDS.loopA}-next`, type: 'resource', target: IDS.loopB }], created: 80,
          },
          {
            id: IDS.loopB, category: 'book', title: 'Round Again', author: 'Scrollwick Press', publisher: 'Scrollwick',
            description: '', languages: ['eng'], attachments: [{ id: `${IDS.loopB}-next`, type: 'resource', target: IDS.loopA }], created: 81, hidden: true,
          },
        ]),
    ...SERMON_TITLES.slice(0, spa ? 1 : SERMON_TITLES.length).map((title, i) => ({
      id: IDS.sermon(i), category: i % 3 === 2 ? 'podcast' : 'sermon', title: spa ? 'El Verbo se hizo carne' : title,
      author: i % 2 ? 'Pastor Ana Ruiz' : 'Pastor John Reed', publisher: 'Scrollwick', description: `${title}: a message.`,
      languages: i === 0 ? ['eng', 'spa'] : ['eng'], attachments: [{ id: `${IDS.sermon(i)}-audio`, type: 'audio', file: `radio-${iso3}.mp3` }],
      created: 100 + i,
    })),
  ];
  return all;
}

const base = (ctx) => `http://${ctx.req.headers.host ?? '127.0.0.1'}`;
const languageRecords = (codes) => codes.map((c) => LIBRARY_LANGUAGES.find((l) => l.iso3 === c) ?? { iso3: c });

function attachmentRecord(ctx, iso3, a) {
  const uri = a.target ? `${base(ctx)}/library/resources/${a.target}?iso3=${iso3}` : `${base(ctx)}/library/media/${a.file}`;
  return { id: a.id, type: a.type, uri };
}

/** A resource as the service sends it, with the parts the request includes or expands. */
export function resourceRecord(ctx, iso3, entry, { includes = [], expands = [] } = {}) {
  const record = {
    entity: 'resource', id: entry.id, iso3, category: entry.category, title: entry.title, author: entry.author,
    publisher: entry.publisher, description: entry.description, cover: `${base(ctx)}/library/covers/${entry.id}.svg?iso3=${iso3}`,
    attachments: expands.includes('resource.attachment') ? entry.attachments.map((a) => attachmentRecord(ctx, iso3, a)) : entry.attachments.map((a) => a.id),
  };
  if (includes.includes('resource.meta')) record.meta = entry.meta ?? {};
  if (includes.includes('resource.links')) record.links = entry.links ?? {};
  if (includes.includes('resource.languages')) record.languages = languageRecords(entry.languages);
  if (includes.includes('resource.collections')) {
    const list = catalogue(iso3);
    record.collections = (entry.collections ?? []).map((id) => list.find((e) => e.id === id)).filter(Boolean).map((c) => resourceRecord(ctx, iso3, c));
  }
  return record;
}

/** The resources a language's listing shows, as the service sends them; none without a library. */
export function libraryResources(ctx, iso3) {
  if (!LIBRARY_LANGUAGES.some((l) => l.iso3 === iso3)) return [];
  return catalogue(iso3)
    .filter((e) => !e.hidden)
    .map((e) => ({ ...resourceRecord(ctx, iso3, e), ...(e.category === 'collection' ? { type: 'collection' } : {}) }));
}

class LibraryError extends Error {
  constructor(status, message) {
    super(message);
    this.status = status;
  }
}
const fail = (status, message) => ({ status, json: { message } });

const iso3Of = (ctx) => {
  const code = ctx.params.get('iso3') || 'eng';
  if (!LIBRARY_LANGUAGES.some((l) => l.iso3 === code)) throw new LibraryError(404, 'The library has no resources in that language.');
  return code;
};
const wrapErrors = (handler) => async (ctx) => {
  try {
    return await handler(ctx);
  } catch (error) {
    if (error instanceof LibraryError) return fail(error.status, error.message);
    throw error;
  }
};

async function listResources(ctx) {
  const iso3 = iso3Of(ctx);
  const categories = ctx.params.getAll('category[]');
  const sort = ctx.params.get('sort');
  const page = Math.max(1, Number(ctx.params.get('page') ?? 1) || 1);
  const max = Math.min(500, Math.max(1, Number(ctx.params.get('max') ?? 100) || 100));
  let list = catalogue(iso3).filter((e) => !e.hidden && (categories.length === 0 || categories.includes(e.category)));
  list = sort === 'newest' ? [...list].sort((a, b) => b.created - a.created) : [...list].sort((a, b) => a.title.localeCompare(b.title));
  const data = list.slice((page - 1) * max, page * max).map((e) => resourceRecord(ctx, iso3, e, { includes: ctx.includes, expands: ctx.expands }));
  return { status: 200, json: { data, meta: { languages: LIBRARY_LANGUAGES } } };
}

function findEntry(ctx, iso3) {
  const id = ctx.match[1].toLowerCase();
  const entry = catalogue(iso3).find((e) => e.id === id);
  if (!entry) throw new LibraryError(404, 'Resource not found.');
  return entry;
}

async function showResource(ctx) {
  const iso3 = iso3Of(ctx);
  return { status: 200, json: { data: resourceRecord(ctx, iso3, findEntry(ctx, iso3), { includes: ctx.includes, expands: ctx.expands }) } };
}

/** What the station plays now and played before, from the clock: one track every three minutes. */
export function stationInfo(now = Date.now(), includes = ['track', 'history', 'server']) {
  const slot = Math.floor(now / 1000 / TRACK_SECONDS);
  const at = (n) => PLAYLIST[((n % PLAYLIST.length) + PLAYLIST.length) % PLAYLIST.length];
  const data = {};
  const all = includes.length === 0;
  if (all || includes.includes('track')) data.track = at(slot);
  if (all || includes.includes('history')) data.history = [1, 2, 3, 4, 5].map((k) => at(slot - k));
  if (all || includes.includes('server')) data.server = { offline: false, listeners: 40 + (slot % 17) };
  return data;
}

async function streamResource(ctx) {
  const iso3 = iso3Of(ctx);
  const entry = findEntry(ctx, iso3);
  if (entry.category !== 'radio') return fail(404, 'The resource has no stream.');
  return { status: 200, json: { data: { data: stationInfo(Date.now(), ctx.includes) } } };
}

const TYPES = { pdf: 'application/pdf', mp3: 'audio/mpeg', mp4: 'video/mp4' };

async function media(ctx) {
  const name = ctx.match[1];
  const { files } = await ensureLibraryMedia({ cacheDir: ctx.state.cacheDir });
  const file = files[name];
  if (!file) return fail(404, 'No such file.');
  const { size } = await (await import('node:fs/promises')).stat(file);
  const type = TYPES[name.split('.').pop()];
  // Ranges let the players seek and start without the whole file.
  const range = /^bytes=(\d*)-(\d*)$/.exec(ctx.req.headers.range ?? '');
  if (range && (range[1] !== '' || range[2] !== '')) {
    const start = range[1] === '' ? Math.max(0, size - Number(range[2])) : Number(range[1]);
    const end = range[1] === '' || range[2] === '' ? size - 1 : Math.min(size - 1, Number(range[2]));
    if (start > end || start >= size) return fail(416, 'The range is outside the file.');
    return {
      status: 206,
      stream: () => createReadStream(file, { start, end }),
      headers: { 'Content-Type': type, 'Content-Length': String(end - start + 1), 'Content-Range': `bytes ${start}-${end}/${size}`, 'Accept-Ranges': 'bytes' },
    };
  }
  return { status: 200, stream: () => createReadStream(file), headers: { 'Content-Type': type, 'Content-Length': String(size), 'Accept-Ranges': 'bytes' } };
}

const COLOURS = { radio: '#ff912B', sermon: '#40b9f0', podcast: '#16a34a', video: '#f0406a', book: '#2E3744', collection: '#7c3aed' };
const escapeXml = (s) => String(s).replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&apos;' })[c]);

async function cover(ctx) {
  const iso3 = ctx.params.get('iso3') || 'eng';
  const entry = catalogue(LIBRARY_LANGUAGES.some((l) => l.iso3 === iso3) ? iso3 : 'eng').find((e) => e.id === ctx.match[1]);
  if (!entry) return fail(404, 'No such cover.');
  const words = entry.title.split(' ');
  const lines = [];
  for (const w of words) {
    if (lines.length && (lines[lines.length - 1] + ' ' + w).length <= 14) lines[lines.length - 1] += ` ${w}`;
    else lines.push(w);
  }
  const svg = `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 400 400"><rect width="400" height="400" fill="${COLOURS[entry.category] ?? '#818389'}"/>` +
    lines.map((l, i) => `<text x="200" y="${200 + (i - (lines.length - 1) / 2) * 44}" font-family="sans-serif" font-size="36" font-weight="700" fill="#fff" text-anchor="middle">${escapeXml(l)}</text>`).join('') +
    '</svg>';
  return { status: 200, text: svg, contentType: 'image/svg+xml' };
}

export const LIBRARY_ROUTES = [
  { id: 'GET /library/resources', method: 'GET', pattern: /^\/library\/resources$/, signature: 'optional', handler: wrapErrors(listResources) },
  { id: 'GET /library/resource', method: 'GET', pattern: /^\/library\/resources\/([A-Za-z0-9]{26})$/, signature: 'optional', handler: wrapErrors(showResource) },
  { id: 'GET /library/stream', method: 'GET', pattern: /^\/library\/resources\/([A-Za-z0-9]{26})\/stream$/, signature: 'optional', handler: wrapErrors(streamResource) },
  { id: 'GET /library/media', method: 'GET', pattern: /^\/library\/media\/([a-z0-9-]+\.(?:pdf|mp3|mp4))$/, signature: 'never', handler: media },
  { id: 'GET /library/cover', method: 'GET', pattern: /^\/library\/covers\/([a-z0-9]{26})\.svg$/, signature: 'never', handler: cover },
];
