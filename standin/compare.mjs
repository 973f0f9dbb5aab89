// Verse-by-verse comparison of the converted text with the module's plain rendering
// (reference.mjs). Both sides are normalised the same way: headings split off, italic asterisks
// removed, whitespace folded; on the rendering's side, Strong's numbers the renderer lets through
// are dropped and each bracketed note is removed by the same rule as the converter's (one gap
// between words, none before closing punctuation or after opening punctuation). What then
// differs must be one of the kinds below, each a known property of the module or the renderer.
import { vx } from './books.mjs';
import { parseRendering } from './reference.mjs';
import { CLITIC, gapAtNote } from './sword.mjs';

export const KINDS = Object.freeze({
  // The Spanish module gives a supplied word its own element with no space on either side;
  // the renderer runs the words together ("allítambiénbdelio"), the converter keeps them apart.
  suppliedWordGap: 'gap at a supplied word that the module leaves out',
  // The same, for a supplied pronoun that stands before its verb ("Josué los circuncidó"),
  // where it is a word of its own; a pronoun after its verb joins it, as on the rendering.
  pronounApart: 'supplied pronoun before its verb, kept apart',
  // The renderer appends raw markup of a psalm title (from another book) to these verses.
  rendererLeak: 'renderer appends raw markup',
  // The English module files its glossary in the entry of the Bible's last verse.
  matterAfterBook: 'matter after the book’s last verse',
});

const fold = (s) => s.replace(/\s+/g, ' ').trim();

/** Removes bracketed notes ("[12:6 An assarion …]", brackets nest) by the converter's gap rule. */
export function removeNotes(text) {
  const pieces = [''];
  let depth = 0;
  for (const ch of text) {
    if (ch === '[') {
      if (depth++ === 0) pieces.push('');
    } else if (ch === ']' && depth > 0) {
      depth--;
    } else if (depth === 0) {
      pieces[pieces.length - 1] += ch;
    }
  }
  return pieces.reduce((out, next) => {
    const before = out.replace(/\s+$/, '');
    const after = next.replace(/^\s+/, '');
    const gap = gapAtNote(before, after) ? ' ' : '';
    return before + gap + after;
  });
}

/** The rendering's text of a verse, normalised. */
export function normaliseRendered(text) {
  return fold(removeNotes(text.replace(/\s*<[HG]\d+[a-z]?>/g, '')));
}

/**
 * Walks our text (asterisks kept) against the rendered one. Answers null when they are equal
 * apart from spaces that ours has next to an italic span; else where they part. Each such space
 * is added to `gaps` as {before: true when it precedes the span, supplied: the span's text}.
 */
export function alignAtSpans(ours, theirs, gaps = []) {
  const opens = new Map(); // index of an opening asterisk -> its span's text
  const closes = new Map(); // index of a closing asterisk -> its span's text
  for (const m of ours.matchAll(/\*([^*]*)\*/g)) {
    opens.set(m.index, m[1]);
    closes.set(m.index + m[0].length - 1, m[1]);
  }
  let j = 0;
  for (let i = 0; i < ours.length; i++) {
    const ch = ours[i];
    if (ch === '*') continue;
    if (ch === theirs[j]) {
      j++;
    } else if (ch === ' ' && (opens.has(i + 1) || closes.has(i - 1))) {
      gaps.push(opens.has(i + 1) ? { before: true, supplied: opens.get(i + 1) } : { before: false, supplied: closes.get(i - 1) });
    } else {
      return { ours: ours.slice(Math.max(0, i - 30), i + 30), theirs: theirs.slice(Math.max(0, j - 30), j + 30) };
    }
  }
  return j === theirs.length ? null : { ours: '', theirs: theirs.slice(j, j + 60) };
}

/**
 * Compares a converted text record with the module's rendering. Answers {compared, differences}:
 * each difference {vx, kind, ours, theirs}, kind being a key of KINDS or "unexplained".
 */
export function compareWithRendering(text, rendering, moduleName) {
  const rendered = parseRendering(rendering, moduleName);
  const differences = [];
  const seen = new Set();
  let compared = 0;
  for (const book of text.books) {
    for (const chapter of book.chapters) {
      const last = chapter.verses.at(-1);
      for (const verse of chapter.verses) {
        const id = vx(book.id, chapter.number, verse.id);
        seen.add(id);
        compared++;
        const ours = fold(verse.content);
        const plainOurs = fold(ours.replace(/\*/g, ''));
        const entry = rendered.get(id);
        const theirs = entry ? normaliseRendered(entry.text) : null;
        if (plainOurs === theirs) continue;
        const kind = theirs === null ? 'unexplained' : classify(ours, plainOurs, theirs, book.id === 66 && chapter.number === 22 && verse === last);
        differences.push({ vx: id, kind, ours: plainOurs, theirs: theirs ?? '(missing)' });
      }
    }
  }
  // A verse the rendering has and the text lacks must be an empty slot (only a note, or nothing).
  for (const [id, entry] of rendered) {
    const theirs = normaliseRendered(entry.text);
    if (!seen.has(id) && theirs !== '') {
      differences.push({ vx: id, kind: theirs.startsWith('<') ? 'rendererLeak' : 'unexplained', ours: '(none)', theirs });
    }
  }
  differences.sort((a, b) => a.vx.localeCompare(b.vx));
  return { compared, differences };
}

function classify(ours, plainOurs, theirs, lastOfBible) {
  const gaps = [];
  if (!alignAtSpans(ours, theirs, gaps)) {
    const pronoun = gaps.some((g) => g.before && CLITIC.test(g.supplied.trim().toLowerCase()));
    return pronoun ? 'pronounApart' : 'suppliedWordGap';
  }
  if (theirs.startsWith(`${plainOurs} `)) {
    const after = theirs.slice(plainOurs.length + 1);
    if (after.startsWith('<')) return 'rendererLeak';
    if (lastOfBible) return 'matterAfterBook';
  }
  return 'unexplained';
}
