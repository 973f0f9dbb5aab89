// A second reading of the text modules, through the SWORD library's own renderer (`diatheke`,
// plain text, notes shown in brackets) rather than through our export parser, so that the
// converted text can be checked against it verse by verse. The rendering takes several seconds
// per module, so it is cached beside the converted text, keyed by the module's version.
import { createHash } from 'node:crypto';
import fs from 'node:fs/promises';
import path from 'node:path';
import { bookByModuleKey, vx } from './books.mjs';
import { defaultCacheDir } from './paths.mjs';
import { runTool } from './sword.mjs';
import { moduleInfo, removeStale, writeAtomically } from './text.mjs';

const RENDERING_VERSION = 1;
const RANGE = 'Gen 1:1-Rev 22:21';

/** The module rendered as plain text with footnotes, from the cache when its version matches. */
export async function referenceRendering(moduleName, { cacheDir = defaultCacheDir(), command = 'diatheke' } = {}) {
  const info = await moduleInfo(moduleName);
  if (!info) throw new Error(`text module ${moduleName} is not installed`);
  const stamp = createHash('sha256')
    .update(JSON.stringify([RENDERING_VERSION, moduleName, info.version, info.date]))
    .digest('hex')
    .slice(0, 16);
  const file = path.join(cacheDir, `reference-${moduleName}-${stamp}.txt`);
  try {
    return await fs.readFile(file, 'utf8');
  } catch {
    // not rendered yet
  }
  // The rendering ends with the module's name in brackets; an unknown module renders nothing.
  const text = await runTool(command, ['-b', moduleName, '-f', 'plain', '-o', 'fs', '-k', RANGE], {
    expect: `(${moduleName})`,
    debianPackage: 'diatheke',
  });
  await writeAtomically(file, text);
  await removeStale(cacheDir, `reference-${moduleName}-`, path.basename(file));
  return text;
}

const KEY_LINE = /^( *)(.+?) (\d+):(\d+): ?(.*)$/;

/**
 * Splits a plain rendering into verses: Map of verse id -> {text, heading}. A verse starts on a
 * line "<Book> <chapter>:<verse>: ", which the renderer indents when a heading line stands above
 * it. Verses of books outside the 66 are left out.
 */
export function parseRendering(rendering, moduleName) {
  const verses = new Map();
  const lines = rendering.split('\n');
  let current = null;
  const finish = () => {
    if (current) verses.set(current.id, { text: current.lines.join('\n'), heading: current.heading });
  };
  for (const line of lines) {
    if (line === `(${moduleName})`) break;
    const m = KEY_LINE.exec(line);
    const book = m && bookByModuleKey(m[2]);
    if (!m || (!book && !KNOWN_OTHER_BOOK.test(m[2]))) {
      current?.lines.push(line);
      continue;
    }
    // A heading is the one line above the indented key line (the renderer repeats stale psalm
    // titles there too, so headings are only split off, never compared).
    const heading = m[1] && current && current.lines.length > 1 ? current.lines.pop() : null;
    finish();
    current = book
      ? { id: vx(book.id, Number(m[3]), Number(m[4])), lines: [m[5]], heading }
      : null;
  }
  finish();
  return verses;
}

// Books of the module's wider canon, which the range passes through but the stand-in does not serve.
const KNOWN_OTHER_BOOK = /^(Tobit|Judith|Esther \(Greek\)|Wisdom|Sirach|Baruch|Prayer of Azariah|Susanna|Bel and the Dragon|I Maccabees|II Maccabees|I Esdras|Prayer of Manasses|Additional Psalm|III Maccabees|II Esdras|IV Maccabees)$/;

