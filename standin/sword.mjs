// Reading the Debian text modules: `mod2imp` exports a module as "$$$<Book> <chapter>:<verse>"
// keys, each followed by the entry's OSIS markup, which is turned into plain verse text here.
import { spawn } from 'node:child_process';

/**
 * Runs a SWORD tool and answers its standard output as text. `expect` is a piece of text that
 * real output always holds: the tools exit 0 and print nothing much for a module they do not know.
 */
export function runTool(command, args, { expect, debianPackage }) {
  return new Promise((resolve, reject) => {
    const child = spawn(command, args, { stdio: ['ignore', 'pipe', 'pipe'] });
    const out = [];
    let err = '';
    child.stdout.on('data', (c) => out.push(c));
    child.stderr.on('data', (c) => { err += c; });
    child.on('error', (e) => reject(new Error(`cannot run ${command} (install ${debianPackage}): ${e.message}`)));
    child.on('close', (code) => {
      const text = Buffer.concat(out).toString('utf8');
      if (code !== 0 || !text.includes(expect)) {
        reject(new Error(`${command} ${args.join(' ')} failed (exit ${code}): ${err.trim() || 'no output'}`));
      } else resolve(text);
    });
  });
}

/** Runs `mod2imp` on a module and answers its whole export as text. */
export function exportModule(moduleName, { command = 'mod2imp' } = {}) {
  return runTool(command, [moduleName], { expect: '$$$', debianPackage: 'libsword-utils' });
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

// Characters that take no space on their inner side: a gap never follows an opening one or
// precedes a closing one.
const OPENING = /[“‘(\[¿¡«—–]$/u;
const CLOSING = /^[.,;:!?”’)\]»…—–]/u;

/** Whether the text on either side of a dropped note needs a gap between them. */
export function gapAtNote(before, after) {
  return Boolean(before) && Boolean(after) && !OPENING.test(before) && !CLOSING.test(after);
}
const WORD_START = /^[\p{L}\p{N}“‘(¿¡]/u;
const WORD_END = /[\p{L}\p{N}.,;:!?”’)]$/u;

// Spanish writes an object pronoun joined to the verb it follows ("sácalo", "díjole"); the
// Spanish module wraps such a supplied pronoun in its own element right after the verb's, with
// nothing between them, exactly as it does for a supplied word that stands alone ("Porque
// pasados aún"). The pronoun joins when the word before it has the shape of a verb that takes
// one: an infinitive or plural imperative (-r, -d), a short imperative, or a written accent,
// which the old spelling keeps on such verbs; a capitalised word inside a sentence is a name.
export const CLITIC = /^(?:(?:me|te|se|nos|os)?(?:lo|la|los|las|le|les)|me|te|se|nos|os)$/u;
const SHORT_IMPERATIVES = new Set(['di', 'vi', 'da', 'haz', 've', 'ten', 'pon', 'sal', 'ven']);
const NOT_VERBS = new Set(['cuánto', 'cuánta', 'cuántos', 'cuántas', 'cuán', 'cómo', 'qué', 'quién', 'dónde',
  'cuándo', 'más', 'aún', 'así', 'también', 'después', 'además', 'allí', 'aquí', 'allá', 'acá', 'ahí', 'él',
  'jamás', 'según']);

/**
 * Whether a supplied span that follows the text `before` with nothing between them begins with a
 * pronoun joined to its last word. In a span of several words the pronoun may still be the verb's
 * ("manifestaré*lo aún*"), but only when the word after it is one that no verb can be: a pronoun
 * that stands before its verb is followed by that verb ("ejército *se llamaba*").
 */
export function joinsAsPronoun(before, supplied) {
  const [pronoun, next] = supplied.trim().toLowerCase().split(/\s+/);
  if (!CLITIC.test(pronoun)) return false;
  if (next !== undefined && !NOT_VERBS.has(next.replace(/\P{L}+/gu, ''))) return false;
  const m = /(\p{L}+)$/u.exec(before);
  if (!m) return false;
  const word = m[1];
  const lower = word.toLowerCase();
  if (NOT_VERBS.has(lower)) return false;
  const lead = before.slice(0, m.index).trimEnd();
  if (word[0] !== lower[0] && lead && !/[.:;?!¿¡“‘(—]$/u.test(lead)) return false;
  return /[rd]$/u.test(lower) || SHORT_IMPERATIVES.has(lower) || /[áéíóú]/u.test(lower);
}

/**
 * Converts one entry's OSIS markup into {content, heading, paragraph}.
 * - The entry ends where its chapter or book ends: matter the module files after a book's last
 *   verse (a glossary) is not verse text.
 * - Notes (footnotes, cross references) are dropped with everything inside them; the whitespace
 *   around a note folds into one gap between words, none before closing punctuation. Strong's
 *   numbers and other word attributes vanish with the tags, only the words stay.
 * - Titles other than a book's main title, and speaker labels before the verse's first word, become
 *   the heading, one part each; a speaker label inside the verse stays there, in italics.
 * - Words the translators supplied (transChange "added") are wrapped in asterisks, the italic
 *   convention of verse text; literal asterisks in the source are removed so that every asterisk
 *   left is markup. Where a span meets a neighbouring element with no whitespace, it is a word of
 *   its own, except a pronoun joined to its verb (see joinsAsPronoun).
 * - `paragraph` is true when a paragraph opens before the verse's first word.
 */
export function convertMarkup(markup) {
  // Two outputs, the verse text and its heading; each keeps its own pending gaps.
  const sinks = { content: { text: '', note: false, edge: false }, heading: { text: '', note: false, edge: false } };
  const headingParts = [];
  let skipDepth = 0; // inside a note or a book title: nothing reaches the verse
  let headingDepth = 0;
  let paragraph = false;
  let previous = 'text'; // kind of the previous token: 'text', 'tag', 'italic-open', 'italic-close'
  const closers = []; // per open element: what its closing tag ends
  const sink = () => (headingDepth > 0 ? sinks.heading : sinks.content);

  const append = (text) => {
    const out = sink();
    if (text === '\u0001') {
      out.text += text; // a span mark is invisible to the gap rules
      return;
    }
    if (out.note) {
      // Whitespace on either side of a dropped note counts once, as decided here.
      const rest = text.replace(/^\s+/, '');
      if (!rest) return;
      const tail = /[\s\u0001]*$/.exec(out.text)[0];
      out.text = out.text.slice(0, out.text.length - tail.length) + tail.replace(/\s/g, '');
      const before = out.text.replace(/\u0001+$/, '');
      if (!/\s$/.test(before) && gapAtNote(before, rest)) out.text += ' ';
      out.note = false;
      out.edge = false;
      out.text += rest;
      return;
    }
    if (out.edge && WORD_START.test(text)) {
      const bare = out.text.replace(/\u0001+$/, '');
      if (WORD_END.test(bare)) out.text = bare + ' ' + out.text.slice(bare.length);
    }
    out.edge = false;
    out.text += text;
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
      if (attrs.eID && (tag === 'chapter' || (tag === 'div' && attrs.type === 'book'))) break;
      if (skipDepth > 0) continue;
      if (headingDepth === 0) {
        const { content } = sinks;
        if (tag === 'div' && attrs.type === 'x-p' && attrs.sID && !tidy(content.text)) paragraph = true;
        // Line and paragraph milestones separate the words on either side of them.
        if ((tag === 'l' || tag === 'lb' || tag === 'div') && content.text && !/\s$/.test(content.text)) content.text += ' ';
      }
    } else if (closing) {
      const close = closers.pop();
      if (close === 'skip') {
        skipDepth--;
        if (skipDepth === 0) sink().note = true;
        continue;
      }
      if (skipDepth > 0) continue;
      if (close === 'heading') {
        headingDepth--;
        if (headingDepth === 0) {
          headingParts.push(sinks.heading.text);
          sinks.heading = { text: '', note: false, edge: false };
        }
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
    } else if (tag === 'speaker' && headingDepth === 0 && tidy(sinks.content.text.replace(/\u0001/g, ''))) {
      // A speaker who takes over inside a verse is labelled where they begin, in italics, as a
      // word of the verse: moved above it, the label would stand over the previous speaker's words.
      append('\u0001');
      closers.push('italic');
      kind = 'italic-open';
    } else if (tag === 'title' || tag === 'speaker') {
      headingDepth++;
      closers.push('heading');
    } else if (tag === 'transchange' && attrs.type === 'added') {
      if (previous === 'tag') {
        const supplied = /^([^<]*)<\/transChange>/.exec(markup.slice(m.index + m[0].length))?.[1] ?? '';
        const out = sink();
        if (!joinsAsPronoun(out.text.replace(/\u0001/g, ''), decodeEntities(supplied))) out.edge = true;
      }
      append('\u0001');
      closers.push('italic');
      kind = 'italic-open';
    } else {
      closers.push(null);
    }
    if (kind === 'tag' && previous === 'italic-close') sink().edge = true;
    previous = kind;
  }
  if (sinks.heading.text.trim()) headingParts.push(sinks.heading.text);
  return {
    content: tidy(italicMarks(sinks.content.text)),
    heading: joinHeadings(headingParts.map((h) => italicMarks(h))),
    paragraph,
  };
}

/**
 * Joins the separate titles of one verse (a psalm book's title, the psalm's own, a speaker)
 * into one heading: each part keeps its own closing punctuation and a part without any is
 * closed with a full stop, so that two titles never run together. Null when there are none.
 */
export function joinHeadings(parts) {
  const kept = parts.filter(Boolean).map(tidy).filter(Boolean);
  if (kept.length === 0) return null;
  return kept.map((p, i) => (i < kept.length - 1 && !/[.!?:;”’…)*]$/u.test(p) ? `${p}.` : p)).join(' ');
}

// Italic spans are first marked with U+0001 pairs, so that they cannot mix with asterisks of the
// source; spaces just inside a span move outside it ("\u0001word \u0001" reads "*word* ").
function italicMarks(text) {
  return text
    .replace(/\u0001(\s*)([^\u0001]*?)(\s*)\u0001/g, (_, lead, inner, trail) => (inner ? `${lead}*${inner}*${trail}` : `${lead}${trail}`))
    .replace(/\u0001/g, '');
}
