// A small HTML scanner for the linkifier: it splits markup into tags and runs of text so that
// text can be rewritten without ever touching attribute values, comments, the content of raw
// text elements or the content of links. It needs no DOM, so it runs the same in every window
// and in tests.

export interface HtmlToken {
  kind: 'text' | 'markup';
  value: string;
  /** For a start tag: its lower-case name. */
  tag?: string;
  /** Text inside an `a` element, or inside a raw text element (script, style, ...). */
  inert?: boolean;
}

const RAW_TEXT = new Set(['script', 'style', 'textarea', 'title', 'xmp', 'iframe', 'noembed', 'noframes', 'noscript']);

/** Splits HTML into markup and text tokens; concatenating the values gives the input back. */
export function tokenizeHtml(html: string): HtmlToken[] {
  const tokens: HtmlToken[] = [];
  let linkDepth = 0;
  let i = 0;
  let textStart = 0;

  const flushText = (end: number) => {
    if (end > textStart) tokens.push({ kind: 'text', value: html.slice(textStart, end), inert: linkDepth > 0 });
  };

  while (i < html.length) {
    const lt = html.indexOf('<', i);
    if (lt < 0) break;
    const next = html[lt + 1] ?? '';
    let end: number;
    if (html.startsWith('<!--', lt)) {
      const close = html.indexOf('-->', lt + 4);
      end = close < 0 ? html.length : close + 3;
    } else if (/[A-Za-z/!?]/.test(next)) {
      end = tagEnd(html, lt);
    } else {
      // A lone "<" is text.
      i = lt + 1;
      continue;
    }
    flushText(lt);
    const value = html.slice(lt, end);
    const name = /^<\/?([A-Za-z][^\s/>]*)/.exec(value)?.[1]?.toLowerCase();
    const closing = value.startsWith('</');
    tokens.push({ kind: 'markup', value, tag: closing ? undefined : name });
    i = textStart = end;

    if (!name) continue;
    if (name === 'a') {
      linkDepth = closing ? Math.max(0, linkDepth - 1) : linkDepth + 1;
    } else if (!closing && RAW_TEXT.has(name)) {
      // Raw text runs to the matching end tag and is never markup nor linkable text.
      const close = html.slice(end).search(new RegExp(`</${name}[\\s/>]`, 'i'));
      const rawEnd = close < 0 ? html.length : end + close;
      if (rawEnd > end) tokens.push({ kind: 'text', value: html.slice(end, rawEnd), inert: true });
      i = textStart = rawEnd;
    }
  }
  flushText(html.length);
  return tokens;
}

// Index just past the ">" that closes the tag opened at `start`, skipping quoted attribute values.
function tagEnd(html: string, start: number): number {
  let quote = '';
  for (let i = start + 1; i < html.length; i++) {
    const c = html[i];
    if (quote) {
      if (c === quote) quote = '';
    } else if (c === '"' || c === "'") {
      quote = c;
    } else if (c === '>') {
      return i + 1;
    }
  }
  // An unterminated tag swallows the rest, as a browser would.
  return html.length;
}

/** Rewrites every run of text that is outside links and raw text elements; the rest is kept. */
export function mapLinkableText(html: string, rewrite: (text: string) => string): string {
  return tokenizeHtml(html)
    .map((t) => (t.kind === 'text' && !t.inert ? rewrite(t.value) : t.value))
    .join('');
}

/** The values of the href attributes of the HTML's `a` start tags. */
export function linkTargets(html: string): string[] {
  const targets: string[] = [];
  for (const t of tokenizeHtml(html)) {
    if (t.kind !== 'markup' || t.tag !== 'a') continue;
    const href = attributes(t.value).get('href');
    if (href !== undefined) targets.push(href);
  }
  return targets;
}

// Attributes of a start tag, read one by one so that text inside a quoted value is never taken
// for another attribute. The first of repeated names wins, as in a browser.
function attributes(tag: string): Map<string, string> {
  const found = new Map<string, string>();
  const body = tag.replace(/^<[^\s/>]*/, '');
  const attr = /([^\s"'>/=]+)(?:\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>]+)))?/g;
  for (const m of body.matchAll(attr)) {
    const name = m[1].toLowerCase();
    if (!found.has(name)) found.set(name, m[2] ?? m[3] ?? m[4] ?? '');
  }
  return found;
}
