// Reading the Debian text modules: `mod2imp` exports a module as "$$$<Book> <chapter>:<verse>"
// keys, each followed by the entry's OSIS markup, which is turned into plain verse text here.
import { spawn } from 'node:child_process';

/** Runs `mod2imp` on a module and answers its whole export as text. */
export function exportModule(moduleName, { command = 'mod2imp' } = {}) {
  return new Promise((resolve, reject) => {
    const child = spawn(command, [moduleName], { stdio: ['ignore', 'pipe', 'pipe'] });
    const out = [];
    let err = '';
    child.stdout.on('data', (c) => out.push(c));
    child.stderr.on('data', (c) => { err += c; });
    child.on('error', (e) => reject(new Error(`cannot run ${command} (install libsword-utils): ${e.message}`)));
    child.on('close', (code) => {
      const text = Buffer.concat(out).toString('utf8');
      // mod2imp exits 0 and prints nothing for a module it does not know.
      if (code !== 0 || !text.includes('$$$')) {
        reject(new Error(`${command} ${moduleName} failed (exit ${code}): ${err.trim() || 'no output'}`));
      } else resolve(text);
    });
  });
}

const KEY = /^(.+) (\d+):(\d+)$/;

/** Splits an export into entries {book, chapter, verse, markup}; keys that name no verse are skipped. */
export function* parseExport(text) {
  let current = null;
  let lines = [];
  const flush = function* () {
    if (current) yield { ...current, markup: lines.join('\n') };
  };
  for (const line of text.split('\n')) {
    if (line.startsWith('$$$')) {
      yield* flush();
      const m = KEY.exec(line.slice(3));
      current = m ? { book: m[1], chapter: Number(m[2]), verse: Number(m[3]) } : null;
      lines = [];
    } else if (current) {
      lines.push(line);
    }
  }
  yield* flush();
}

const TOKEN = /<(\/?)([A-Za-z][\w:.-]*)((?:\s+[\w:.-]+\s*=\s*"[^"]*")*)\s*(\/?)>|([^<]+)|(<)/g;
const ATTR = /([\w:.-]+)\s*=\s*"([^"]*)"/g;
const ENTITIES = { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'" };

function attrsOf(source) {
  const attrs = {};
  for (const m of source.matchAll(ATTR)) attrs[m[1]] = m[2];
  return attrs;
}

function decodeEntities(text) {
  return text.replace(/&(#x[0-9a-fA-F]+|#\d+|[a-zA-Z]+);/g, (whole, name) => {
    if (name[0] === '#') {
      const code = name[1] === 'x' ? parseInt(name.slice(2), 16) : parseInt(name.slice(1), 10);
      return Number.isFinite(code) ? String.fromCodePoint(code) : whole;
    }
    return ENTITIES[name] ?? whole;
  });
}

const tidy = (s) => s.replace(/\s+/g, ' ').trim();

/**
 * Converts one entry's OSIS markup into {content, heading, paragraph}.
 * - Notes (footnotes, cross references) are dropped with everything inside them; Strong's
 *   numbers and other word attributes vanish with the tags, only the words stay.
 * - Titles other than a book's main title, and speaker labels, become the heading.
 * - Words the translators supplied (transChange "added") are wrapped in asterisks, the italic
 *   convention of verse text; literal asterisks in the source are removed so that every asterisk
 *   left is markup.
 * - `paragraph` is true when a paragraph opens before the verse's first word.
 */
export function convertMarkup(markup) {
  let content = '';
  let heading = '';
  let skipDepth = 0; // inside a note or a book title: nothing reaches the verse
  let headingDepth = 0;
  let paragraph = false;
  // The source often has no space where a dropped note, or the edge of a supplied-word span that
  // touches another element, separated two words ("allí</w><transChange>también"). A span that
  // touches text directly is part of a word ("repartiéron<transChange>lo") and gets no gap.
  let pendingGap = false;
  let previous = 'text'; // kind of the previous token: 'text', 'tag', 'italic-open', 'italic-close'
  const closers = []; // per open element: what its closing tag ends

  const append = (text) => {
    if (headingDepth > 0) {
      heading += text;
      return;
    }
    if (text === '\u0001') {
      content += text; // a span mark leaves a pending gap for the word that follows it
      return;
    }
    if (pendingGap && /^[\p{L}\p{N}“‘(¿¡]/u.test(text)) {
      const bare = content.replace(/\u0001+$/, '');
      if (/[\p{L}\p{N}.,;:!?”’)]$/u.test(bare)) content = bare + ' ' + content.slice(bare.length);
    }
    pendingGap = false;
    content += text;
  };

  for (const m of markup.matchAll(TOKEN)) {
    const [, closing, name, attrSource, selfClosing, text, stray] = m;
    if (text !== undefined || stray !== undefined) {
      const plain = decodeEntities(text ?? stray).replace(/[*\u0001]/g, '');
      if (skipDepth === 0 && plain) {
        append(plain);
        previous = 'text';
      }
      continue;
    }
    const tag = name.toLowerCase();
    const attrs = attrsOf(attrSource || '');
    let kind = 'tag';
    if (selfClosing) {
      if (skipDepth > 0) continue;
      if (headingDepth === 0) {
        if (tag === 'div' && attrs.type === 'x-p' && attrs.sID && !tidy(content)) paragraph = true;
        // Line and paragraph milestones separate the words on either side of them.
        if ((tag === 'l' || tag === 'lb' || tag === 'div') && content && !/\s$/.test(content)) content += ' ';
      }
    } else if (closing) {
      const close = closers.pop();
      if (close === 'skip') {
        skipDepth--;
        if (skipDepth === 0) pendingGap = true;
        continue;
      }
      if (skipDepth > 0) continue;
      if (close === 'heading') {
        headingDepth--;
        heading += ' ';
      } else if (close === 'italic') {
        append('\u0001');
        kind = 'italic-close';
      }
    } else if (tag === 'note' || (tag === 'title' && (attrs.type === 'main' || attrs.type === 'x-introduction'))) {
      skipDepth++;
      closers.push('skip');
      continue;
    } else if (skipDepth > 0) {
      closers.push(null);
      continue;
    } else if (tag === 'title' || tag === 'speaker') {
      headingDepth++;
      closers.push('heading');
    } else if (tag === 'transchange' && attrs.type === 'added') {
      if (previous === 'tag') pendingGap = true;
      append('\u0001');
      closers.push('italic');
      kind = 'italic-open';
    } else {
      closers.push(null);
    }
    if (kind === 'tag' && previous === 'italic-close') pendingGap = true;
    previous = kind;
  }
  return {
    content: tidy(italicMarks(content)),
    heading: tidy(italicMarks(heading)) || null,
    paragraph,
  };
}

// Italic spans are first marked with U+0001 pairs, so that they cannot mix with asterisks of the
// source; spaces just inside a span move outside it ("\u0001word \u0001" reads "*word* ").
function italicMarks(text) {
  return text
    .replace(/\u0001(\s*)([^\u0001]*?)(\s*)\u0001/g, (_, lead, inner, trail) => (inner ? `${lead}*${inner}*${trail}` : `${lead}${trail}`))
    .replace(/\u0001/g, '');
}
