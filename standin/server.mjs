// The local stand-in for the remote service: the API endpoints the interface calls, request
// signature checks, CORS for the interface's pages, a request log and fault switches for tests.
//   node standin/server.mjs [--host 127.0.0.1] [--port 4791] [--state FILE] [--max-skew SECONDS|off]
import { createReadStream } from 'node:fs';
import { readFile, stat } from 'node:fs/promises';
import http from 'node:http';
import { Readable } from 'node:stream';
import { pathToFileURL } from 'node:url';
import { AnnotationStore, annotationProblems, normalizeAnnotation } from './annotations.mjs';
import { audioPattern, byteRange, chapterHasAudio, ensureChapterAudio } from './audio.mjs';
import { BibleData } from './bible.mjs';
import { languagesReply } from './catalogue.mjs';
import { FaultSwitches, RequestLog, redact } from './control.mjs';
import { corsHeaders, isPreflight, preflightAnswer } from './cors.mjs';
import { ensureArchive } from './offline-db.mjs';
import { LIBRARY_ROUTES, libraryResources } from './library.mjs';
import { bibleUpdateProblems, Releases } from './updates.mjs';
import { buildPlans, daysBetween, itemMeta, itemRecord, planRecord } from './plans.mjs';
import { linkProblems, referenceTexts, ShareLinks } from './share.mjs';
import { crossrefEntries, loadCrossReferences } from './crossrefs.mjs';
import { defaultCacheDir } from './paths.mjs';
import { NoteStore, MAX_PAGE_SIZE, noteProblems } from './notes.mjs';
import { Registry } from './registry.mjs';
import { SearchInputError, readSearchParams, search } from './search.mjs';
import { verifySignature } from './signing.mjs';
import { StateFile } from './statefile.mjs';

export const DEFAULT_PORT = 4791;
const MAX_BODY_BYTES = 1 << 20;

// A chapter's recording or its alignment: /audio/{language}/{voice}/{book}/{chapter}.mp3|json
const AUDIO_PATH = /^\/audio\/([a-z]{3})\/([A-Za-z0-9_-]{1,64})\/(\d{1,3})\/(\d{1,3})\.(mp3|json)$/;

// How a route treats signatures: 'never' does not look at them, 'optional' checks a signature when
// one is sent (the tray window and a device whose registration failed send none), 'required'
// refuses an unsigned request.
const ROUTES = [
  { id: 'POST /register', method: 'POST', pattern: /^\/register$/, signature: 'never', handler: register },
  { id: 'DELETE /account', method: 'DELETE', pattern: /^\/account$/, signature: 'required', handler: deleteAccount },
  { id: 'GET /bible', method: 'GET', pattern: /^\/bible$/, signature: 'optional', handler: books },
  { id: 'OPTIONS /bible', method: 'OPTIONS', pattern: /^\/bible$/, signature: 'optional', handler: languages },
  { id: 'GET /bible/download', method: 'GET', pattern: /^\/bible\/download$/, signature: 'optional', handler: download },
  { id: 'GET /bible/chapter', method: 'GET', pattern: /^\/bible\/(\d{1,3})\/(\d{1,3})$/, signature: 'optional', handler: chapter },
  { id: 'GET /bible/verse', method: 'GET', pattern: /^\/bible\/(\d{1,3})\/(\d{1,3})\/(\d{1,3})$/, signature: 'optional', handler: verse },
  { id: 'GET /audio', method: 'GET', pattern: AUDIO_PATH, signature: 'never', handler: audio },
  { id: 'HEAD /audio', method: 'HEAD', pattern: AUDIO_PATH, signature: 'never', handler: audio },
  { id: 'GET /search', method: 'GET', pattern: /^\/search$/, signature: 'optional', handler: searchHandler },
  { id: 'GET /ip', method: 'GET', pattern: /^\/ip$/, signature: 'never', handler: ipEcho },
  { id: 'POST /sync', method: 'POST', pattern: /^\/sync$/, signature: 'required', handler: sync },
  { id: 'POST /annotation', method: 'POST', pattern: /^\/annotation$/, signature: 'required', handler: createAnnotation },
  { id: 'PATCH /annotation', method: 'PATCH', pattern: /^\/annotation\/([^/]+)$/, signature: 'required', handler: updateAnnotation },
  { id: 'DELETE /annotation', method: 'DELETE', pattern: /^\/annotation\/([^/]+)$/, signature: 'required', handler: deleteAnnotation },
  { id: 'GET /notes', method: 'GET', pattern: /^\/notes$/, signature: 'required', handler: listNotes },
  { id: 'POST /notes', method: 'POST', pattern: /^\/notes$/, signature: 'required', handler: createNote },
  { id: 'GET /note', method: 'GET', pattern: /^\/notes\/([^/]+)$/, signature: 'required', handler: getNote },
  { id: 'PATCH /note', method: 'PATCH', pattern: /^\/notes\/([^/]+)$/, signature: 'required', handler: updateNote },
  { id: 'DELETE /note', method: 'DELETE', pattern: /^\/notes\/([^/]+)$/, signature: 'required', handler: deleteNote },
  { id: 'POST /note/lock', method: 'POST', pattern: /^\/notes\/([^/]+)\/lock$/, signature: 'required', handler: lockNote },
  { id: 'DELETE /note/lock', method: 'DELETE', pattern: /^\/notes\/([^/]+)\/lock$/, signature: 'required', handler: unlockNote },
  { id: 'POST /bible/update', method: 'POST', pattern: /^\/bible\/update$/, signature: 'optional', handler: bibleUpdate },
  { id: 'GET /update', method: 'GET', pattern: /^\/update$/, signature: 'optional', handler: appUpdate },
  { id: 'GET /schedules', method: 'GET', pattern: /^\/(reading|devotional)$/, signature: 'optional', handler: scheduleList },
  { id: 'GET /schedule/day', method: 'GET', pattern: /^\/(reading|devotional)\/([^/]+)$/, signature: 'optional', handler: scheduleDay },
  { id: 'GET /schedule/item', method: 'GET', pattern: /^\/item\/([^/]+)$/, signature: 'optional', handler: scheduleItem },
  { id: 'GET /explorer', method: 'GET', pattern: /^\/explorer$/, signature: 'optional', handler: explorer },
  { id: 'POST /link', method: 'POST', pattern: /^\/link$/, signature: 'optional', handler: createLink },
  { id: 'GET /share', method: 'GET', pattern: /^\/(\w{16})\/(\d+)$/, signature: 'optional', handler: clickLink },
  { id: 'POST /share', method: 'POST', pattern: /^\/(\w{16})\/(\d+)$/, signature: 'optional', handler: readLink },
  ...LIBRARY_ROUTES,
];
export const ROUTE_IDS = ROUTES.map((r) => r.id);

class HttpError extends Error {
  constructor(status, message, extra = {}, headers = {}) {
    super(message);
    this.status = status;
    this.extra = extra; // further members of the JSON answer
    this.headers = headers;
  }
}

// ---- handlers: (ctx) -> {status, json} | {status, stream, headers} ----

async function register(ctx) {
  const payload = ctx.json();
  const problems = Registry.problems(payload);
  if (Object.keys(problems).length) throw new HttpError(422, 'The registration is invalid.', { errors: problems });
  return { status: 200, json: { data: ctx.state.registry.register(payload) } };
}

async function deleteAccount(ctx) {
  const account = ctx.state.registry.accountFor(ctx.auth.appId);
  ctx.state.registry.remove(ctx.auth.appId);
  // A deleted account's markings go with it; a later registration starts a new, empty account.
  ctx.state.annotations.dropAccount(account);
  ctx.state.notes.dropAccount(account);
  return { status: 204 };
}

async function bibleFor(ctx) {
  const iso3 = ctx.translation;
  const bible = await BibleData.load(iso3, { cacheDir: ctx.state.cacheDir });
  if (!bible) throw new HttpError(404, `No Bible for ${iso3}.`);
  return bible;
}

async function books(ctx) {
  return { status: 200, json: (await bibleFor(ctx)).booksReply() };
}

async function languages() {
  return { status: 200, json: languagesReply() };
}

/** Chapters with a recording carry its pattern in their links. */
function withAudio(ctx, reply, book, number) {
  if (reply.links && chapterHasAudio(ctx.translation, book, number)) {
    reply.links.audio = audioPattern(ctx.state.baseUrl, book, number);
  }
  return reply;
}

async function chapter(ctx) {
  const [book, number] = ctx.match.slice(1).map(Number);
  const reply = (await bibleFor(ctx)).chapterReply(book, number, ctx.includes);
  if (!reply) throw new HttpError(404, 'Chapter not found.');
  return { status: 200, json: withAudio(ctx, reply, book, number) };
}

async function verse(ctx) {
  const [book, number, verseNumber] = ctx.match.slice(1).map(Number);
  const reply = (await bibleFor(ctx)).verseReply(book, number, verseNumber, ctx.includes);
  if (!reply) throw new HttpError(404, 'Verse not found.');
  return { status: 200, json: withAudio(ctx, reply, book, number) };
}

// Recordings answer byte ranges with 206, as the web view's media engine needs for seeking.
async function audio(ctx) {
  const [, iso3, voice, book, number, kind] = ctx.match;
  const files = await ensureChapterAudio(iso3, voice, Number(book), Number(number), { cacheDir: ctx.state.cacheDir });
  if (!files) throw new HttpError(404, 'No audio for this chapter and voice.');
  const file = kind === 'mp3' ? files.mp3 : files.json;
  const { size } = await stat(file);
  const headers = {
    'Content-Type': kind === 'mp3' ? 'audio/mpeg' : 'application/json; charset=utf-8',
    'Accept-Ranges': 'bytes',
    'Cache-Control': 'no-cache',
  };
  const range = kind === 'mp3' ? byteRange(ctx.req.headers.range, size) : null;
  if (range === 'unsatisfiable') {
    return { status: 416, headers: { ...headers, 'Content-Range': `bytes */${size}` } };
  }
  const { start, end } = range ?? { start: 0, end: size - 1 };
  if (range) headers['Content-Range'] = `bytes ${start}-${end}/${size}`;
  headers['Content-Length'] = String(end - start + 1);
  const status = range ? 206 : 200;
  if (ctx.req.method === 'HEAD') return { status, headers };
  return { status, headers, stream: () => createReadStream(file, { start, end }) };
}

// Archives are sent from memory, read once per archive file: streamed from the file in small
// reads, each a trip through node's thread pool, they cost the download more than the bytes do.
const archiveBodies = new Map(); // file -> Promise of its bytes
function archiveBytes(file) {
  if (!archiveBodies.has(file)) {
    const reading = readFile(file);
    archiveBodies.set(file, reading);
    reading.catch(() => archiveBodies.delete(file));
  }
  return archiveBodies.get(file);
}

async function download(ctx) {
  const archive = await ensureArchive(ctx.translation, { cacheDir: ctx.state.cacheDir });
  if (!archive) throw new HttpError(404, `No Bible for ${ctx.translation}.`);
  const body = await archiveBytes(archive.file);
  return {
    status: 200,
    stream: () => Readable.from([body]),
    headers: {
      'Content-Type': 'application/x-tar',
      'Content-Length': String(archive.size),
      'Content-Disposition': `attachment; filename="${ctx.translation}.tar"`,
      'Cache-Control': 'no-store',
      'X-Version': archive.version,
    },
  };
}

// Notes are the signing account's; an unsigned search finds none.
async function searchHandler(ctx) {
  let params;
  try {
    params = readSearchParams(ctx.params);
  } catch (error) {
    if (error instanceof SearchInputError) throw new HttpError(422, error.message);
    throw error;
  }
  const bible = await BibleData.load(ctx.translation, { cacheDir: ctx.state.cacheDir });
  const account = ctx.auth.state === 'valid' ? accountOf(ctx) : null;
  const host = ctx.req.headers.host ?? `127.0.0.1:${ctx.req.socket.localPort}`;
  const reply = search({
    text: bible?.text ?? null,
    notes: account ? ctx.state.notes.list(account) : [],
    library: libraryResources(ctx, ctx.translation),
    params,
    query: ctx.query,
    base: `http://${host}`,
    includes: ctx.includes,
  });
  return { status: 200, json: reply };
}

/** Sends the first `limit` bytes of the stream, then closes the connection mid-answer. */
function cutShort(stream, res, limit) {
  let sent = 0;
  stream.on('data', (chunk) => {
    const part = chunk.subarray(0, Math.max(0, limit - sent));
    sent += part.length;
    if (part.length) res.write(part);
    if (sent >= limit) {
      stream.destroy();
      // Once what was written has gone out, the connection ends without the rest of the body.
      res.write('', () => res.socket?.destroy());
    }
  });
}

// Plans: laid out over the translation's text (the language of the translation header).
const plansByText = new WeakMap();
async function plansFor(ctx) {
  const bible = await bibleFor(ctx);
  if (!plansByText.has(bible.text)) plansByText.set(bible.text, buildPlans(bible.text));
  return plansByText.get(bible.text);
}

const itemOptions = (ctx) => ({
  withVerses: ctx.includes.includes('reference.set.verses'),
  expand: ctx.params.getAll('expand[]').includes('item.schedule'),
});

function itemReply(ctx, plan, index) {
  const reply = { data: itemRecord(plan, plan.items[index], itemOptions(ctx)) };
  if (ctx.includes.includes('meta')) reply.meta = itemMeta(plan, index);
  return { status: 200, json: reply };
}

async function scheduleList(ctx) {
  const type = ctx.match[1];
  return { status: 200, json: { data: (await plansFor(ctx)).filter((p) => p.type === type).map(planRecord) } };
}

// The item of a day: day 1 of the plan falls on `start`, so the item is the number of calendar
// days from `start` to `date`. A date before the start asks for the start.
async function scheduleDay(ctx) {
  const [, type, permalink] = ctx.match;
  const plan = (await plansFor(ctx)).find((p) => p.type === type && p.permalink === permalink);
  if (!plan) throw new HttpError(404, 'Schedule not found.');
  const start = ctx.params.get('start');
  const date = ctx.params.get('date') ?? start;
  const days = daysBetween(start, date);
  if (days === null) throw new HttpError(422, 'The start and date must be days (YYYY-MM-DD).', { errors: { date: ['The date is not a valid day.'] } });
  const index = Math.max(0, days);
  if (index >= plan.items.length) throw new HttpError(404, 'The schedule has no item for that day.');
  return itemReply(ctx, plan, index);
}

async function scheduleItem(ctx) {
  const id = Number(ctx.match[1]);
  for (const plan of await plansFor(ctx)) {
    const index = plan.items.findIndex((item) => item.id === id);
    if (index !== -1) return itemReply(ctx, plan, index);
  }
  throw new HttpError(404, 'Item not found.');
}

// Updates: the translations whose data is newer than the client's download, and the releases.
async function bibleUpdate(ctx) {
  const body = ctx.json();
  const errors = bibleUpdateProblems(body);
  if (Object.keys(errors).length) throw new HttpError(422, 'The update request is invalid.', { errors });
  const dates = new Map();
  for (const { language } of body.bibles) {
    const bible = await BibleData.load(language, { cacheDir: ctx.state.cacheDir }).catch(() => null);
    dates.set(language, bible?.text?.date ?? null);
  }
  return { status: 200, json: { data: ctx.state.releases.outdated(body.bibles, (language) => dates.get(language)) } };
}

async function appUpdate(ctx) {
  return { status: 200, json: ctx.state.releases.appReply() };
}

// The explorer: cross-references of the queried verses (from and to them), the account's notes
// that comment on them, and library resources about their books.
async function explorer(ctx) {
  const facets = ctx.params.getAll('facets[]');
  const verses = ctx.params.getAll('query[]').filter((v) => /^\d{8}$/.test(v));
  const languages = ctx.params.getAll('iso3[]');
  const language = languages[0] ?? ctx.translation;
  const data = {};
  if (facets.includes('crossref')) {
    const bible = await BibleData.load(language, { cacheDir: ctx.state.cacheDir }).catch(() => null);
    const titleOf = (id) => bible?.text.books.find((b) => b.id === id)?.title ?? String(id);
    data.crossref = crossrefEntries(await loadCrossReferences({ cacheDir: ctx.state.cacheDir }), verses, (id) => referenceTexts([id], titleOf)[0]);
  }
  if (facets.includes('note')) {
    const account = ctx.auth.appId ? accountOf(ctx) : null;
    const ids = new Set();
    for (const a of account ? ctx.state.annotations.list(account) : []) {
      if (a.note_id && a.resource_ids.some((id) => verses.includes(id))) ids.add(a.note_id);
    }
    data.note = [...ids].map((id) => ctx.state.notes?.get(account, id)).filter(Boolean).map((n) => ({ id: n.id, title: n.title ?? '', plaintext: n.plaintext ?? '' }));
  }
  if (facets.includes('library')) {
    // A resource is about a book when its title or description names it.
    const bible = await BibleData.load(language, { cacheDir: ctx.state.cacheDir }).catch(() => null);
    const ids = new Set(verses.map((v) => Number(v.slice(0, 2))));
    const names = (bible?.text.books ?? []).filter((b) => ids.has(b.id)).flatMap((b) => [b.title, b.canonical, ...(b.id === 19 ? ['Psalm'] : [])]);
    const escaped = [...new Set(names)].map((n) => n.replace(/[.*+?^${}()|[\]\\]/g, '\\$&'));
    const pattern = escaped.length ? new RegExp(`\\b(${escaped.join('|')})\\b`, 'iu') : null;
    data.library = pattern
      ? libraryResources(ctx, language)
          .filter((r) => pattern.test(`${r.title} ${r.description ?? ''}`))
          .map((r) => ({ id: r.id, iso3: r.iso3, title: r.title, author: r.author ?? '', cover: r.cover, category: r.category }))
      : [];
  }
  return { status: 200, json: { data } };
}

// The share host. A link's owner is the signing device (or "anonymous" for an unsigned request);
// its items are numbered in the order shared.
async function createLink(ctx) {
  const errors = linkProblems(ctx.params);
  if (Object.keys(errors).length) throw new HttpError(422, 'The link request is invalid.', { errors });
  const owner = ctx.auth.appId ? (ctx.state.registry.accountFor(ctx.auth.appId) ?? ctx.auth.appId) : 'anonymous';
  const { hash, idx } = ctx.state.shares.create(owner, {
    type: ctx.params.get('type') ?? 'reference',
    verses: ctx.params.getAll('verses[]'),
    id: ctx.params.get('id'),
    iso3: ctx.params.get('iso3'),
    email: ctx.params.get('email'),
    report: ctx.params.get('report') === '1',
    language: ctx.translation,
  });
  const origin = `http://${ctx.req.headers.host}`;
  return { status: 200, json: { data: { url: `${origin}/link/${hash}/${idx}` } } };
}

function sharedItem(ctx) {
  const item = ctx.state.shares.get(ctx.match[1], ctx.match[2]);
  if (!item) throw new HttpError(404, 'Link not found.');
  return item;
}

async function clickLink(ctx) {
  const item = sharedItem(ctx);
  item.clicks++;
  if (item.type === 'resource') return { status: 200, json: { data: { type: 'resource', data: { id: item.id, iso3: item.iso3 ?? 'eng' } } } };
  const bible = await BibleData.load(item.language, { cacheDir: ctx.state.cacheDir });
  if (item.type === 'schedule') {
    const plans = bible ? buildPlans(bible.text) : [];
    for (const plan of plans) {
      if (String(plan.id) === item.id) return { status: 200, json: { data: { type: 'schedule', data: { schedule: planRecord(plan) } } } };
      const index = plan.items.findIndex((entry) => String(entry.id) === item.id);
      if (index !== -1) return { status: 200, json: { data: { type: 'schedule', data: { item: itemRecord(plan, plan.items[index]), schedule: planRecord(plan) } } } };
    }
    throw new HttpError(404, 'The shared item no longer exists.');
  }
  const verses = item.verses.map((vx) => {
    const [book, chapter, verse] = [Number(vx.slice(0, 2)), Number(vx.slice(2, 5)), Number(vx.slice(5))];
    const found = bible?.verseReply(book, chapter, verse, []);
    const record = Array.isArray(found) ? found[0] : found?.data?.[0];
    return { vx, content: record?.content ?? '' };
  });
  const titleOf = (id) => bible?.text.books.find((b) => b.id === id)?.title ?? String(id);
  return { status: 200, json: { data: { type: item.type, data: { reference: { value: referenceTexts(item.verses, titleOf), verses }, translation: item.language } } } };
}

async function readLink(ctx) {
  const item = sharedItem(ctx);
  item.reads++;
  return { status: 200, json: { data: { verses: item.verses } } };
}

async function ipEcho(ctx) {
  const ip = (ctx.req.socket.remoteAddress ?? '').replace(/^::ffff:/, '');
  if (ctx.params.get('format') === 'json') return { status: 200, json: { ip } };
  return { status: 200, text: ip };
}

// Markings. These routes require a valid signature, so the signing application id is registered
// and names the account.
const accountOf = (ctx) => ctx.state.registry.accountFor(ctx.auth.appId);

function invalidAnnotation(errors) {
  return new HttpError(422, 'The annotation is invalid.', { errors });
}

/** The annotation id of a PATCH or DELETE path (one percent-encoded segment). */
function annotationId(ctx) {
  try {
    return decodeURIComponent(ctx.match[1]);
  } catch {
    throw new HttpError(400, 'The annotation id is not a valid path segment.');
  }
}

// The answer is always the account's whole set (the client replaces its local set with it), so the
// received synced_at only has to be a value this service handed out: text, or null before the first.
async function sync(ctx) {
  const payload = ctx.json() ?? {};
  if (!isPlainObject(payload)) throw new HttpError(422, 'The sync request must be a JSON object.', { errors: { body: ['The sync request must be a JSON object.'] } });
  if (!(payload.synced_at === undefined || payload.synced_at === null || typeof payload.synced_at === 'string')) {
    throw new HttpError(422, 'The sync request is invalid.', { errors: { synced_at: ['The synced_at must be text or null.'] } });
  }
  const injected = ctx.state.syncInjections
    .filter((i) => i.appId === null || i.appId === ctx.auth.appId)
    .flatMap((i) => structuredClone(i.annotations));
  return {
    status: 200,
    json: {
      data: {
        annotations: [...injected, ...ctx.state.annotations.list(accountOf(ctx))],
        failed_resources: [],
        synced_at: new Date().toISOString(),
      },
    },
  };
}

async function createAnnotation(ctx) {
  const payload = ctx.json();
  const errors = annotationProblems(payload);
  if (Object.keys(errors).length) throw invalidAnnotation(errors);
  const record = normalizeAnnotation(payload);
  if (!ctx.state.annotations.create(accountOf(ctx), record)) {
    throw new HttpError(422, 'The annotation already exists.', { errors: { id: ['The id has already been taken.'] } });
  }
  if (record.type === 'note' && record.note_id) ctx.state.notes.attach(accountOf(ctx), record.note_id, record.id);
  return { status: 201, json: { data: record } };
}

// A PATCH body carries the members to change (the client sends the whole record); the merged
// record must still be valid and keep its id.
async function updateAnnotation(ctx) {
  const id = annotationId(ctx);
  const account = accountOf(ctx);
  const existing = ctx.state.annotations.get(account, id);
  if (!existing) throw new HttpError(404, 'Annotation not found.');
  const payload = ctx.json();
  if (!isPlainObject(payload)) throw invalidAnnotation({ body: ['The annotation must be a JSON object.'] });
  if (payload.id !== undefined && payload.id !== id) throw invalidAnnotation({ id: ['The id does not match the path.'] });
  const merged = { ...existing, ...payload, id };
  const errors = annotationProblems(merged);
  if (Object.keys(errors).length) throw invalidAnnotation(errors);
  const record = normalizeAnnotation(merged);
  ctx.state.annotations.replace(account, id, record);
  return { status: 200, json: { data: record } };
}

// ---- notes ----

/** The note id of a path (one percent-encoded segment). */
function noteId(ctx) {
  try {
    return decodeURIComponent(ctx.match[1]);
  } catch {
    throw new HttpError(400, 'The note id is not a valid path segment.');
  }
}

/** The note of the path, or 404. */
function existingNote(ctx) {
  const id = noteId(ctx);
  const note = ctx.state.notes.get(accountOf(ctx), id);
  if (!note) throw new HttpError(404, 'Note not found.');
  return note;
}

/** Refuses a change while another device holds the note's lock. */
function refuseForeignLock(ctx, note) {
  const holder = ctx.state.notes.holder(accountOf(ctx), note.id);
  if (holder !== null && holder !== ctx.auth.appId) throw new HttpError(409, 'The note is being edited on another device.');
}

function pageNumber(text, fallback, max = Infinity) {
  if (text === null) return fallback;
  const n = Number(text);
  if (!Number.isSafeInteger(n) || n < 1) throw new HttpError(422, 'Paging values must be whole numbers from 1.');
  return Math.min(n, max);
}

async function listNotes(ctx) {
  const page = ctx.state.notes.page(accountOf(ctx), pageNumber(ctx.params.get('page'), 1), pageNumber(ctx.params.get('max'), 10, MAX_PAGE_SIZE));
  const json = { data: page.data };
  if (ctx.includes.includes('meta')) json.meta = { notebooks: [], pagination: page.pagination };
  return { status: 200, json };
}

function noteBody(ctx, partial) {
  const payload = ctx.json();
  const errors = noteProblems(payload, { partial });
  if (Object.keys(errors).length) throw new HttpError(422, 'The note is invalid.', { errors });
  return payload;
}

async function createNote(ctx) {
  return { status: 201, json: { data: ctx.state.notes.create(accountOf(ctx), noteBody(ctx, false)) } };
}

async function getNote(ctx) {
  return { status: 200, json: { data: existingNote(ctx) } };
}

async function updateNote(ctx) {
  const note = existingNote(ctx);
  refuseForeignLock(ctx, note);
  return { status: 200, json: { data: ctx.state.notes.update(accountOf(ctx), note.id, noteBody(ctx, true)) } };
}

// A deleted note takes its comment markings with it.
async function deleteNote(ctx) {
  const note = existingNote(ctx);
  refuseForeignLock(ctx, note);
  const account = accountOf(ctx);
  ctx.state.notes.remove(account, note.id);
  ctx.state.annotations.removeWhere(account, (a) => a.note_id === note.id);
  return { status: 204 };
}

async function lockNote(ctx) {
  const note = existingNote(ctx);
  refuseForeignLock(ctx, note);
  return { status: 200, json: { data: ctx.state.notes.lock(accountOf(ctx), note.id, ctx.auth.appId) } };
}

async function unlockNote(ctx) {
  const note = existingNote(ctx);
  refuseForeignLock(ctx, note);
  return { status: 200, json: { data: ctx.state.notes.unlock(accountOf(ctx), note.id) } };
}

async function deleteAnnotation(ctx) {
  if (!ctx.state.annotations.remove(accountOf(ctx), annotationId(ctx))) throw new HttpError(404, 'Annotation not found.');
  return { status: 204 };
}

const isPlainObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

// ---- request handling ----

function readBody(req) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    req.on('data', (chunk) => {
      size += chunk.length;
      if (size > MAX_BODY_BYTES) {
        reject(new HttpError(413, 'The request body is too large.'));
        req.resume();
        return;
      }
      chunks.push(chunk);
    });
    req.on('end', () => resolve(Buffer.concat(chunks)));
    req.on('error', reject);
  });
}

function send(res, status, headers, body) {
  if (res.headersSent || res.destroyed) return;
  res.writeHead(status, headers);
  res.end(body);
}

function sendJson(res, status, headers, value) {
  send(res, status, { ...headers, 'Content-Type': 'application/json; charset=utf-8' }, JSON.stringify(value));
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A language code as the translation header carries it; anything else is no language we know.
const translationOf = (req) => {
  const value = req.headers['x-translation'];
  return value === undefined || value === '' ? 'eng' : String(value);
};

async function handle(state, req, res) {
  const target = req.url ?? '/';
  const q = target.indexOf('?');
  const path = q === -1 ? target : target.slice(0, q);
  const query = q === -1 ? '' : target.slice(q + 1);

  if (path.startsWith('/__control/')) return control(state, req, res, path, query);

  const cors = corsHeaders(req.headers.origin, state.origins);
  const preflight = isPreflight(req);
  const route = preflight ? null : ROUTES.find((r) => r.method === req.method && r.pattern.test(path));
  const entry = state.log.open(req, { path, query, route: preflight ? 'preflight' : route?.id ?? null });
  // The status is logged when the head goes out, so a test that has the answer's head sees it.
  const writeHead = res.writeHead.bind(res);
  res.writeHead = (status, ...rest) => {
    entry.status = status;
    return writeHead(status, ...rest);
  };
  res.on('close', () => { if (!res.writableFinished) entry.dropped = true; });

  try {
    const fault = state.faults.take(preflight ? 'preflight' : route?.id ?? null);
    if (fault) {
      entry.fault = { status: fault.status, delayMs: fault.delayMs, drop: fault.drop, cutAfter: fault.cutAfter };
      if (fault.delayMs) await sleep(fault.delayMs);
      if (fault.drop) {
        req.socket.destroy();
        return;
      }
      if (fault.status !== undefined) {
        sendJson(res, fault.status, cors, fault.body ?? { message: `Injected fault ${fault.status}.` });
        return;
      }
    }

    if (preflight) {
      const answer = preflightAnswer(req, state.origins);
      send(res, answer.status, answer.headers);
      return;
    }
    if (!route) {
      const known = ROUTES.filter((r) => r.pattern.test(path));
      if (known.length) {
        throw new HttpError(405, 'Method not allowed.', {}, { Allow: known.map((r) => r.method).join(', ') });
      }
      throw new HttpError(404, 'Not found.');
    }

    const body = await readBody(req);
    const contentType = req.headers['content-type'] ?? '';
    let parsed;
    const json = () => {
      if (parsed === undefined) {
        try {
          parsed = body.length ? JSON.parse(body.toString('utf8')) : null;
        } catch {
          throw new HttpError(400, 'The request body is not JSON.');
        }
      }
      return parsed;
    };
    if (body.length && contentType.startsWith('application/json')) {
      try {
        entry.body = redact(JSON.parse(body.toString('utf8')));
      } catch {
        entry.body = '(not JSON)';
      }
    }

    let auth = { state: 'unchecked' };
    if (route.signature !== 'never') {
      auth = verifySignature({
        method: req.method,
        target,
        headers: req.headers,
        body,
        tokenFor: (appId) => state.registry.tokenFor(appId),
        maxSkewSeconds: state.maxSkewSeconds,
      });
      if (auth.state === 'unsigned' && route.signature === 'required') {
        auth = { state: 'invalid', appId: auth.appId, reason: 'the request is not signed' };
      }
    }
    entry.auth = auth.state;
    if (auth.reason) entry.authError = auth.reason;
    if (auth.state === 'invalid') throw new HttpError(401, `Unauthorized: ${auth.reason}.`);

    const params = new URLSearchParams(query);
    const ctx = {
      req,
      state,
      auth,
      match: route.pattern.exec(path),
      params,
      query,
      includes: params.getAll('include[]'),
      expands: params.getAll('expand[]'),
      translation: translationOf(req),
      json,
    };
    const answer = await route.handler(ctx);
    if (answer.stream) {
      res.writeHead(answer.status, { ...cors, ...answer.headers });
      const stream = answer.stream();
      stream.on('error', () => res.destroy());
      if (fault?.cutAfter) cutShort(stream, res, Math.floor(fault.cutAfter * Number(answer.headers?.['Content-Length'] ?? 0)));
      else stream.pipe(res);
    } else if (answer.json !== undefined) {
      sendJson(res, answer.status, cors, answer.json);
    } else if (answer.text !== undefined) {
      send(res, answer.status, { ...cors, 'Content-Type': answer.contentType ?? 'text/plain; charset=utf-8' }, answer.text);
    } else {
      send(res, answer.status, { ...cors, ...answer.headers });
    }
  } catch (error) {
    if (error instanceof HttpError) {
      sendJson(res, error.status, { ...cors, ...error.headers }, { message: error.message, ...error.extra });
    } else {
      entry.error = error.message;
      sendJson(res, 500, cors, { message: 'The stand-in failed.', detail: error.message });
    }
  }
}

// ---- control endpoints (tests only; never logged, never faulted) ----

async function control(state, req, res, path, query) {
  const reply = (status, value) => sendJson(res, status, {}, value);
  const readJson = async () => {
    try {
      return JSON.parse((await readBody(req)).toString('utf8'));
    } catch (error) {
      if (error instanceof HttpError) throw error;
      throw new HttpError(400, 'The request body is not JSON.');
    }
  };
  try {
    if (path === '/__control/log' && req.method === 'GET') return reply(200, { entries: state.log.entries() });
    if (path === '/__control/log' && req.method === 'DELETE') {
      state.log.clear();
      return reply(200, { cleared: true });
    }
    if (path === '/__control/faults' && req.method === 'GET') return reply(200, { faults: state.faults.list() });
    if (path === '/__control/faults' && req.method === 'DELETE') {
      state.faults.clear();
      return reply(200, { cleared: true });
    }
    if (path === '/__control/faults' && req.method === 'POST') {
      const body = await readBody(req);
      let fault;
      try {
        fault = JSON.parse(body.toString('utf8'));
      } catch {
        return reply(400, { message: 'The fault is not JSON.' });
      }
      const problems = state.faults.set(fault, [...ROUTE_IDS, 'preflight']);
      return problems.length ? reply(400, { message: 'Invalid fault.', problems }) : reply(200, { faults: state.faults.list() });
    }
    if (path === '/__control/annotations' && req.method === 'GET') {
      const account = registeredAccount(state, new URLSearchParams(query).get('appId'));
      return reply(200, { annotations: state.annotations.list(account) });
    }
    if (path === '/__control/annotations' && req.method === 'POST') {
      const body = await readJson();
      const account = registeredAccount(state, body?.appId);
      if (!Array.isArray(body.annotations)) return reply(400, { message: 'annotations must be a list.' });
      const problems = body.annotations.flatMap((a, i) =>
        Object.entries(annotationProblems(a)).map(([key, messages]) => `annotations[${i}].${key}: ${messages.join(' ')}`));
      if (problems.length) return reply(400, { message: 'Invalid annotations.', problems });
      state.annotations.seed(account, body.annotations);
      return reply(200, { annotations: state.annotations.list(account) });
    }
    if (path === '/__control/notes' && req.method === 'GET') {
      const account = registeredAccount(state, new URLSearchParams(query).get('appId'));
      return reply(200, { notes: state.notes.list(account) });
    }
    if (path === '/__control/notes' && req.method === 'POST') {
      const body = await readJson();
      const account = registeredAccount(state, body?.appId);
      if (!Array.isArray(body.notes)) return reply(400, { message: 'notes must be a list.' });
      const problems = body.notes.flatMap((n, i) => Object.entries(noteProblems(n, { partial: true })).flatMap(([key, messages]) => messages.map((m) => `notes[${i}].${key}: ${m}`)));
      if (problems.length) return reply(400, { message: 'Invalid notes.', problems });
      state.notes.seed(account, body.notes);
      return reply(200, { notes: state.notes.list(account) });
    }
    if (path === '/__control/sync-inject' && req.method === 'GET') return reply(200, { injections: state.syncInjections });
    if (path === '/__control/sync-inject' && req.method === 'DELETE') {
      state.syncInjections = [];
      return reply(200, { cleared: true });
    }
    if (path === '/__control/sync-inject' && req.method === 'POST') {
      const body = await readJson();
      if (!isPlainObject(body) || !Array.isArray(body.annotations)) {
        return reply(400, { message: 'The injection must be {annotations: [any JSON values], appId?}.' });
      }
      if (body.appId !== undefined && body.appId !== null) registeredAccount(state, body.appId);
      // Stored as sent, unchecked: these are meant to be malformed.
      state.syncInjections.push({ appId: body.appId ?? null, annotations: body.annotations });
      return reply(200, { injections: state.syncInjections });
    }
    if (path === '/__control/releases' && req.method === 'GET') return reply(200, { app: state.releases.app, bibles: state.releases.bibles });
    if (path === '/__control/releases' && req.method === 'POST') {
      const problems = state.releases.set(await readJson());
      return problems.length ? reply(400, { message: 'Invalid releases.', problems }) : reply(200, { app: state.releases.app, bibles: state.releases.bibles });
    }
    if (path === '/__control/reset' && req.method === 'POST') {
      state.log.clear();
      state.faults.clear();
      state.syncInjections = [];
      if (new URLSearchParams(query).get('registrations') === '1') {
        state.registry.clear();
        state.annotations.clear();
        state.notes.clear();
      }
      return reply(200, { reset: true });
    }
    if (path === '/__control/notes' && req.method === 'GET') {
      const account = registeredAccount(state, new URLSearchParams(query).get('appId'));
      return reply(200, { notes: state.notes.page(account, 1, Number.MAX_SAFE_INTEGER).data });
    }
    // A lock held by another device of the account (a device id that is not the given appId).
    if (path === '/__control/notes/lock' && req.method === 'POST') {
      const body = await readJson();
      const account = registeredAccount(state, body?.appId);
      if (!state.notes.get(account, body.id)) return reply(404, { message: 'No such note.' });
      if (typeof body.device !== 'string' || body.device === '') return reply(400, { message: 'device must be text.' });
      return reply(200, { note: state.notes.lock(account, body.id, body.device) });
    }
    return reply(404, { message: 'No such control endpoint.' });
  } catch (error) {
    return reply(error.status ?? 500, { message: error.message });
  }
}

/** The account of a registered application id; a control request naming another is refused. */
function registeredAccount(state, appId) {
  const account = typeof appId === 'string' ? state.registry.accountFor(appId) : undefined;
  if (!account) throw new HttpError(404, 'appId must be a registered application id.');
  return account;
}

/**
 * Starts a stand-in. Options: port (0 picks a free one), host, cacheDir, stateFile (keeps
 * registrations and annotations across restarts), maxSkewSeconds (signature clock window; null accepts any),
 * origins (further allowed CORS origins).
 * Answers {url, port, log(), clearLog(), setFault(fault), clearFaults(), close()}.
 */
export async function startStandin({
  port = 0,
  host = '127.0.0.1',
  cacheDir = defaultCacheDir(),
  stateFile = null,
  maxSkewSeconds = 300,
  origins = [],
} = {}) {
  const saved = new StateFile(stateFile);
  const state = {
    cacheDir,
    origins,
    maxSkewSeconds,
    registry: new Registry({ state: saved }),
    annotations: new AnnotationStore({ state: saved }),
    notes: new NoteStore({ state: saved }),
    // Raw values put before the account's annotations in /sync answers (tests of a client that
    // must skip malformed records): [{appId: id or null for every account, annotations}].
    syncInjections: [],
    log: new RequestLog(),
    faults: new FaultSwitches(),
    releases: new Releases(),
    shares: new ShareLinks(),
  };
  const server = http.createServer((req, res) => {
    handle(state, req, res).catch((error) => {
      if (!res.headersSent) sendJson(res, 500, {}, { message: error.message });
    });
  });
  server.keepAliveTimeout = 5000;
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => {
      server.off('error', reject);
      resolve();
    });
  });
  const address = server.address();
  const url = `http://${address.family === 'IPv6' ? `[${address.address}]` : address.address}:${address.port}`;
  state.baseUrl = url;
  return {
    url,
    port: address.port,
    server,
    log: () => state.log.entries(),
    clearLog: () => state.log.clear(),
    setFault: (fault) => {
      const problems = state.faults.set(fault, [...ROUTE_IDS, 'preflight']);
      if (problems.length) throw new Error(`invalid fault: ${problems.join('; ')}`);
    },
    clearFaults: () => state.faults.clear(),
    /** Newer releases: {app: {PLATFORM: semver}, bibles: {language: "YYYY-MM-DD" or null}}. */
    setReleases: (releases) => {
      const problems = state.releases.set(releases);
      if (problems.length) throw new Error(`invalid releases: ${problems.join('; ')}`);
    },
    close: () => new Promise((resolve) => {
      server.close(() => resolve());
      server.closeAllConnections();
    }),
  };
}

function parseArgs(argv) {
  const options = {
    host: process.env.SWK_STANDIN_HOST || '127.0.0.1',
    port: process.env.SWK_STANDIN_PORT !== undefined ? Number(process.env.SWK_STANDIN_PORT) : DEFAULT_PORT,
    stateFile: process.env.SWK_STANDIN_STATE || null,
    maxSkewSeconds: 300,
  };
  for (let i = 0; i < argv.length; i++) {
    const [flag, inline] = argv[i].split('=', 2);
    const value = () => inline ?? argv[++i];
    if (flag === '--host') options.host = value();
    else if (flag === '--port') options.port = Number(value());
    else if (flag === '--state') options.stateFile = value();
    else if (flag === '--max-skew') {
      const v = value();
      options.maxSkewSeconds = v === 'off' ? null : Number(v);
      if (options.maxSkewSeconds !== null && !(options.maxSkewSeconds >= 0)) throw new Error('--max-skew takes seconds or "off"');
    }
    else if (flag === '--help' || flag === '-h') options.help = true;
    else throw new Error(`unknown argument ${argv[i]}`);
  }
  if (!Number.isInteger(options.port) || options.port < 0 || options.port > 65535) {
    throw new Error('--port must be a port number (0 picks a free one)');
  }
  return options;
}

if (import.meta.url === pathToFileURL(process.argv[1] ?? '').href) {
  let options;
  try {
    options = parseArgs(process.argv.slice(2));
  } catch (error) {
    console.error(error.message);
    process.exit(2);
  }
  if (options.help) {
    console.log('usage: node standin/server.mjs [--host HOST] [--port PORT|0] [--state FILE] [--max-skew SECONDS|off]');
    process.exit(0);
  }
  const standin = await startStandin(options).catch((error) => {
    console.error(`stand-in failed to start: ${error.message}`);
    process.exit(1);
  });
  console.log(`listening on ${standin.url}`);
  const stop = () => standin.close().then(() => process.exit(0));
  process.on('SIGINT', stop);
  process.on('SIGTERM', stop);
}
