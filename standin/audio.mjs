// Spoken chapters: each verse of a chapter is synthesised apart with espeak-ng, the verses are
// joined into one recording (MP3 through lame) and the alignment file gives every verse's word
// timings in that recording. Verse starts are exact (cumulative samples); words share their verse's
// spoken span by length. Made once per chapter and voice, cached under <cacheDir>/audio.
import { execFile } from 'node:child_process';
import fs from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { vx } from './books.mjs';
import { loadText } from './text.mjs';

const run = promisify(execFile);

// Bump when the recording or the alignment changes, so cached chapters are made again.
const CONVERTER = 1;
const SAMPLE_RATE = 22050;
// Samples of quiet between two verses.
const GAP = Math.round(SAMPLE_RATE * 0.25);

/** Which chapters have audio, per language and voice (book, chapter); everything else answers 404. */
export const RECORDINGS = Object.freeze({
  eng: { narrator_one: { espeak: 'en-us', chapters: [[1, 1], [1, 2], [1, 3], [19, 23], [43, 1], [43, 2], [43, 3]] } },
  spa: { narrator_one: { espeak: 'es', chapters: [[1, 1], [43, 3]] } },
});

function recordingOf(iso3, voice) {
  if (!Object.hasOwn(RECORDINGS, iso3)) return null;
  const voices = RECORDINGS[iso3];
  return Object.hasOwn(voices, voice) ? voices[voice] : null;
}

export function hasAudio(iso3, voice, book, chapter) {
  return !!recordingOf(iso3, voice)?.chapters.some(([b, c]) => b === book && c === chapter);
}

/** Whether any voice of the language has the chapter: such chapters carry an audio pattern. */
export function chapterHasAudio(iso3, book, chapter) {
  return Object.hasOwn(RECORDINGS, iso3) && Object.keys(RECORDINGS[iso3]).some((voice) => hasAudio(iso3, voice, book, chapter));
}

/** The pattern a chapter's answer carries: the service's address with ":language" and ":voice" to fill. */
export function audioPattern(baseUrl, book, chapter) {
  return `${baseUrl}/audio/:language/:voice/${book}/${chapter}.mp3`;
}

/** What a verse sounds like: its text without the italic asterisks and markup. */
export function spokenText(verse) {
  return String(verse.content ?? '').replace(/<[^>]*>/g, ' ').replace(/\*/g, '').replace(/\s+/g, ' ').trim();
}

/** The PCM samples of a WAV file espeak-ng wrote (16-bit mono). */
export function wavSamples(buffer) {
  let offset = 12;
  while (offset + 8 <= buffer.length) {
    const id = buffer.toString('ascii', offset, offset + 4);
    let size = buffer.readUInt32LE(offset + 4);
    if (id === 'data') {
      // espeak-ng leaves the size open when it streams; the rest of the file is the data then.
      if (size === 0 || size === 0xffffffff || offset + 8 + size > buffer.length) size = buffer.length - offset - 8;
      return buffer.subarray(offset + 8, offset + 8 + size);
    }
    offset += 8 + size + (size & 1);
  }
  throw new Error('no data chunk in the WAV file');
}

function wavFile(pcm) {
  const header = Buffer.alloc(44);
  header.write('RIFF', 0, 'ascii');
  header.writeUInt32LE(36 + pcm.length, 4);
  header.write('WAVEfmt ', 8, 'ascii');
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(1, 20); // PCM
  header.writeUInt16LE(1, 22); // mono
  header.writeUInt32LE(SAMPLE_RATE, 24);
  header.writeUInt32LE(SAMPLE_RATE * 2, 28);
  header.writeUInt16LE(2, 32);
  header.writeUInt16LE(16, 34);
  header.write('data', 36, 'ascii');
  header.writeUInt32LE(pcm.length, 40);
  return Buffer.concat([header, pcm]);
}

/** First and last sample above the noise floor: the spoken span inside a verse's recording. */
function spokenSpan(pcm) {
  const count = pcm.length / 2;
  const loud = (i) => Math.abs(pcm.readInt16LE(i * 2)) > 300;
  let first = 0;
  while (first < count && !loud(first)) first++;
  let last = count - 1;
  while (last > first && !loud(last)) last--;
  return first >= count ? [0, count] : [first, last + 1];
}

/**
 * Word timings of one verse placed at `offset` samples: the spoken span split over the words by
 * their length (a word's share counts its letters plus one for the pause after it).
 */
export function wordTimings(text, offset, pcm) {
  const words = text.split(' ').filter(Boolean);
  if (!words.length) return [];
  const [from, to] = spokenSpan(pcm);
  const weights = words.map((w) => w.length + 1);
  const total = weights.reduce((a, b) => a + b, 0);
  const round = (samples) => Math.round((samples / SAMPLE_RATE) * 1000) / 1000;
  const timings = [];
  let at = from;
  for (const weight of weights) {
    const next = at + ((to - from) * weight) / total;
    timings.push({ start: round(offset + at), end: round(offset + next) });
    at = next;
  }
  // The first word starts exactly where the verse's recording does, so a verse start is exact.
  timings[0].start = round(offset);
  return timings;
}

async function synthesise(text, espeakVoice, file) {
  await run('espeak-ng', ['-v', espeakVoice, '-s', '170', '-w', file, '--', text || '.']);
  return wavSamples(await fs.readFile(file));
}

async function inBatches(items, width, work) {
  const results = new Array(items.length);
  let next = 0;
  await Promise.all(Array.from({ length: Math.min(width, items.length) }, async () => {
    while (next < items.length) {
      const i = next++;
      results[i] = await work(items[i], i);
    }
  }));
  return results;
}

/** Makes one chapter's recording and alignment; answers {mp3, json}. */
async function makeChapter({ iso3, voice, book, chapter, cacheDir, files }) {
  const text = await loadText(iso3, { cacheDir });
  const found = text?.books.find((b) => b.id === book)?.chapters.find((c) => c.number === chapter);
  if (!found) throw new Error(`no text for ${iso3} ${book}:${chapter}`);
  const { espeak } = recordingOf(iso3, voice);
  const work = await fs.mkdtemp(path.join(os.tmpdir(), 'swk-audio-'));
  try {
    const spoken = found.verses.map(spokenText);
    const recordings = await inBatches(spoken, Math.max(1, Math.min(3, os.cpus().length)), (t, i) =>
      synthesise(t, espeak, path.join(work, `${i}.wav`)));
    const gap = Buffer.alloc(GAP * 2);
    const parts = [];
    const alignment = {};
    let offset = 0;
    found.verses.forEach((verse, i) => {
      alignment[vx(book, chapter, verse.id)] = wordTimings(spoken[i], offset, recordings[i]);
      parts.push(recordings[i], gap);
      offset += recordings[i].length / 2 + GAP;
    });
    const wav = path.join(work, 'chapter.wav');
    await fs.writeFile(wav, wavFile(Buffer.concat(parts)));
    await fs.mkdir(path.dirname(files.mp3), { recursive: true });
    const mp3Tmp = `${files.mp3}.${process.pid}.tmp`;
    await run('lame', ['--quiet', '-b', '64', wav, mp3Tmp]);
    await fs.rename(mp3Tmp, files.mp3);
    const jsonTmp = `${files.json}.${process.pid}.tmp`;
    await fs.writeFile(jsonTmp, JSON.stringify(alignment));
    await fs.rename(jsonTmp, files.json);
    return files;
  } finally {
    await fs.rm(work, { recursive: true, force: true });
  }
}

const pending = new Map(); // mp3 path -> Promise of {mp3, json}

/**
 * The files of a chapter's recording, made now when missing; null for a voice or chapter without
 * audio. Concurrent callers share one synthesis.
 */
export async function ensureChapterAudio(iso3, voice, book, chapter, { cacheDir }) {
  if (!hasAudio(iso3, voice, book, chapter)) return null;
  // Keyed by the text's stamp too: a new conversion of the text is spoken again.
  const text = await loadText(iso3, { cacheDir });
  const base = path.join(cacheDir, 'audio', `v${CONVERTER}-${text.stamp}`, iso3, voice, String(book), String(chapter));
  const files = { mp3: `${base}.mp3`, json: `${base}.json` };
  try {
    await Promise.all([fs.access(files.mp3), fs.access(files.json)]);
    return files;
  } catch {
    // not made yet
  }
  if (!pending.has(files.mp3)) {
    const making = makeChapter({ iso3, voice, book, chapter, cacheDir, files });
    pending.set(files.mp3, making);
    making.finally(() => pending.delete(files.mp3)).catch(() => {});
  }
  return pending.get(files.mp3);
}

/** Makes every recording the stand-in offers; answers the number of chapters. */
export async function prepareAudio({ cacheDir }) {
  const all = Object.entries(RECORDINGS).flatMap(([iso3, voices]) =>
    Object.entries(voices).flatMap(([voice, { chapters }]) => chapters.map(([book, chapter]) => ({ iso3, voice, book, chapter }))));
  const made = await inBatches(all, 2, (r) => ensureChapterAudio(r.iso3, r.voice, r.book, r.chapter, { cacheDir }));
  // Recordings of an earlier converter or text are dropped.
  const root = path.join(cacheDir, 'audio');
  const current = new Set(made.map((files) => path.relative(root, files.mp3).split(path.sep)[0]));
  for (const name of await fs.readdir(root).catch(() => [])) {
    if (!current.has(name)) await fs.rm(path.join(root, name), { recursive: true, force: true });
  }
  return all.length;
}

/**
 * A byte range from a Range header for a file of `size` bytes: {start, end} (inclusive), null when
 * there is none or it is not a single bytes range, 'unsatisfiable' when it lies past the end.
 */
export function byteRange(header, size) {
  const match = /^bytes=(\d*)-(\d*)$/.exec(String(header ?? '').trim());
  if (!match || (match[1] === '' && match[2] === '')) return null;
  let start;
  let end;
  if (match[1] === '') {
    const suffix = Number(match[2]);
    if (suffix === 0) return 'unsatisfiable';
    start = Math.max(0, size - suffix);
    end = size - 1;
  } else {
    start = Number(match[1]);
    end = match[2] === '' ? size - 1 : Math.min(Number(match[2]), size - 1);
  }
  if (start >= size || start > end) return 'unsatisfiable';
  return { start, end };
}
