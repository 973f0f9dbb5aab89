// The library's media, made once at set-up and kept under the cache: PDFs laid out from the real
// Bible text, a station's stream of synthesised speech, and a short video clip.
import { execFile } from 'node:child_process';
import fs from 'node:fs/promises';
import path from 'node:path';
import { promisify } from 'node:util';
import { PDFDocument, StandardFonts, rgb } from 'pdf-lib';
import { writeAtomically } from './text.mjs';
import { loadText } from './text.mjs';

const run = promisify(execFile);
export const MEDIA_VERSION = 1;

/** Books laid out as PDFs: chapters of one book of a language's text. */
export const PDF_BOOKS = {
  'john-eng': { iso3: 'eng', book: 43, chapters: [1, 2, 3], title: 'The Gospel of John' },
  'john-spa': { iso3: 'spa', book: 43, chapters: [1, 2, 3], title: 'El Evangelio de Juan' },
  'psalms-eng': { iso3: 'eng', book: 19, chapters: [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23], title: 'Songs of Psalms' },
  // Long enough for fifty pages: the first chapters of Genesis.
  'genesis-eng': { iso3: 'eng', book: 1, chapters: Array.from({ length: 34 }, (_, i) => i + 1), title: 'Genesis: The Beginning', minPages: 50 },
};

export const RADIO_SCRIPT = {
  eng: 'You are listening to Scrollwick Radio. Psalm twenty three. The Lord is my shepherd; I shall lack nothing. He makes me lie down in green pastures. He leads me beside still waters. He restores my soul.',
  spa: 'Estás escuchando Radio Scrollwick. Salmo veintitrés. El Señor es mi pastor; nada me faltará. En lugares de delicados pastos me hará descansar.',
};

const mediaDir = (cacheDir) => path.join(cacheDir, `library-${MEDIA_VERSION}`);

// The standard fonts speak WinAnsi; characters outside it are written in their nearest plain form.
function winAnsi(text) {
  return text
    .replaceAll('*', '')
    .normalize('NFC')
    .replace(/[\u2018\u2019]/g, "'")
    .replace(/[\u201c\u201d]/g, '"')
    .replace(/[^\x20-\x7e\u00a0-\u00ff\u2013\u2014\u2026]/g, (c) => c.normalize('NFD').replace(/[^\x20-\x7e]/g, '') || ' ');
}

function wrap(text, font, size, width) {
  const lines = [];
  let line = '';
  for (const word of text.split(/\s+/)) {
    const next = line ? `${line} ${word}` : word;
    if (font.widthOfTextAtSize(next, size) > width && line) {
      lines.push(line);
      line = word;
    } else line = next;
  }
  if (line) lines.push(line);
  return lines;
}

/** A book's chapters as a small printed book (A5 pages, numbered). */
export async function layOutBook(text, { book, chapters, title, minPages = 0 }) {
  const source = text.books.find((b) => b.id === book);
  const pdf = await PDFDocument.create();
  pdf.setTitle(title);
  pdf.setProducer('Scrollwick stand-in');
  const body = await pdf.embedFont(StandardFonts.TimesRoman);
  const bold = await pdf.embedFont(StandardFonts.TimesRomanBold);
  const [W, H, M, SIZE, LEAD] = [420, 595, 48, 11, 15];
  let page = null;
  let y = 0;
  const newPage = () => {
    page = pdf.addPage([W, H]);
    y = H - M;
    const n = pdf.getPageCount();
    page.drawText(String(n), { x: W / 2 - 4, y: M / 2, size: 9, font: body, color: rgb(0.4, 0.4, 0.4) });
  };
  const line = (t, font = body, size = SIZE) => {
    if (!page || y < M + LEAD) newPage();
    page.drawText(t, { x: M, y, size, font, color: rgb(0.1, 0.1, 0.12) });
    y -= size === SIZE ? LEAD : size * 1.5;
  };
  newPage();
  page.drawText(winAnsi(title), { x: M, y: H / 2, size: 22, font: bold });
  page.drawText(winAnsi(source.title), { x: M, y: H / 2 - 30, size: 14, font: body });
  page = null;
  do {
    for (const number of chapters) {
      const chapter = source.chapters.find((c) => c.number === number);
      if (!chapter) continue;
      if (y < H / 3) page = null;
      line(winAnsi(`${source.title} ${number}`), bold, 16);
      for (const verse of chapter.verses) {
        for (const l of wrap(winAnsi(`${verse.id} ${verse.content}`), body, SIZE, W - 2 * M)) line(l);
      }
      y -= LEAD / 2;
    }
  } while (pdf.getPageCount() < minPages);
  return Buffer.from(await pdf.save());
}

async function exists(file) {
  try {
    return (await fs.stat(file)).size > 0;
  } catch {
    return false;
  }
}

const making = new Map(); // cache folder -> promise of its media

/**
 * Makes whatever is missing; answers {dir, files: name -> path}. Callers in one process share one
 * run; other processes write under names of their own and rename into place.
 */
export function ensureLibraryMedia({ cacheDir }) {
  if (!making.has(cacheDir)) {
    const work = makeMedia(cacheDir);
    making.set(cacheDir, work);
    work.catch(() => making.delete(cacheDir));
  }
  return making.get(cacheDir);
}

async function makeMedia(cacheDir) {
  const dir = mediaDir(cacheDir);
  await fs.mkdir(dir, { recursive: true });
  const files = {};
  for (const [name, spec] of Object.entries(PDF_BOOKS)) {
    const file = path.join(dir, `${name}.pdf`);
    if (!(await exists(file))) {
      const text = await loadText(spec.iso3, { cacheDir });
      await writeAtomically(file, await layOutBook(text, spec));
    }
    files[`${name}.pdf`] = file;
  }
  for (const [iso3, script] of Object.entries(RADIO_SCRIPT)) {
    const file = path.join(dir, `radio-${iso3}.mp3`);
    if (!(await exists(file))) {
      const wav = path.join(dir, `radio-${iso3}.${process.pid}.wav`);
      await run('espeak-ng', ['-v', iso3 === 'spa' ? 'es' : 'en', '-w', wav, script]);
      await run('lame', ['--quiet', '-b', '64', wav, `${file}.${process.pid}.tmp`]);
      await fs.rename(`${file}.${process.pid}.tmp`, file);
      await fs.rm(wav, { force: true });
    }
    files[`radio-${iso3}.mp3`] = file;
  }
  const video = path.join(dir, 'psalm-clip.mp4');
  if (!(await exists(video))) {
    await run('ffmpeg', [
      '-loglevel', 'error', '-y',
      '-f', 'lavfi', '-i', 'testsrc2=duration=6:size=640x360:rate=25',
      '-f', 'lavfi', '-i', 'sine=frequency=440:duration=6',
      '-c:v', 'libx264', '-pix_fmt', 'yuv420p', '-c:a', 'aac', '-shortest', '-movflags', '+faststart', '-f', 'mp4', `${video}.${process.pid}.tmp`,
    ]);
    await fs.rename(`${video}.${process.pid}.tmp`, video);
  }
  files['psalm-clip.mp4'] = video;
  return { dir, files };
}
