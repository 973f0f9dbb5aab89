// The text of result rows: a short excerpt around the first whole-word match of the term, with
// every occurrence of the term in that word marked. Reply text is escaped as it is placed; the
// keyword span and the italics of verse text (spans between asterisks) are the only markup.

const ESCAPES: Record<string, string> = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

export function escapeHtml(text: string): string {
  return text.replace(/[&<>"']/g, (c) => ESCAPES[c]);
}

/** The term as a literal inside a pattern: characters with a meaning in patterns are escaped. */
export function escapePattern(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\/-]/g, '\\$&');
}

export const SNIPPET_CONTEXT = 4;

/**
 * The snippet markup, or null when no word holds the term as a whole word. Word boundaries are
 * those of ASCII word characters, so a term that begins or ends with an accented letter never
 * matches, and a term with a space never matches a single word.
 */
export function snippet(source: string, term: string, { italics = false } = {}): string | null {
  const trimmed = term.trim();
  if (trimmed === '' || source === '') return null;
  const whole = new RegExp(`\\b${escapePattern(trimmed)}\\b`, 'i');
  const strip = (word: string) => (italics ? word.replace(/\*/g, '') : word);
  const words = source.split(/\s+/).filter((w) => w !== '');
  const at = words.findIndex((word) => whole.test(strip(word)));
  if (at < 0) return null;
  const from = Math.max(0, at - SNIPPET_CONTEXT);
  const to = Math.min(words.length, at + SNIPPET_CONTEXT + 1);
  const italic = italics ? italicWords(words) : words.map(() => false);
  const plain = (i: number) => wrapItalic(escapeHtml(strip(words[i])), italic[i]);
  const everywhere = new RegExp(`\\b${escapePattern(trimmed)}\\b`, 'gi');
  const word = strip(words[at]);
  let marked = '';
  let copied = 0;
  for (const m of word.matchAll(everywhere)) {
    marked += escapeHtml(word.slice(copied, m.index)) + `<span class="search-keyword">${escapeHtml(m[0])}</span>`;
    copied = m.index + m[0].length;
  }
  marked = wrapItalic(marked + escapeHtml(word.slice(copied)), italic[at]);
  const before = range(from, at).map(plain).join(' ');
  const after = range(at + 1, to).map(plain).join(' ');
  return `${from > 0 ? '...' : ''}${before} ${marked} ${after}${to < words.length ? '...' : ''}`.trim();
}

const range = (from: number, to: number) => Array.from({ length: Math.max(0, to - from) }, (_, i) => from + i);
const wrapItalic = (markup: string, italic: boolean) => (italic ? `<i>${markup}</i>` : markup);

// Asterisks mark italics in verse text, so a cut may fall inside an italic span: each word is
// italic when it starts inside a span or holds an asterisk, and carries no asterisk of its own.
function italicWords(words: readonly string[]): boolean[] {
  let inside = false;
  return words.map((word) => {
    const marks = word.split('*').length - 1;
    const italic = inside || marks > 0;
    if (marks % 2 === 1) inside = !inside;
    return italic;
  });
}

/** The text of an HTML fragment, without running or loading anything in it. */
export function htmlText(html: string): string {
  if (typeof DOMParser === 'undefined') return html.replace(/<[^>]*>/g, '');
  // A parsed document that is never attached runs no script and loads no image.
  return new DOMParser().parseFromString(html, 'text/html').body.textContent ?? '';
}
