/**
 * Text operations, all pure. Operations that take a pattern, search text or map take it first and
 * the subject after it (is, isMatch, match, matchAll, remove, replace, replaceArray, replaceFirst,
 * replaceLast, replaceStart, replaceEnd, replaceMatches, swap); every other operation takes the
 * subject first.
 */

import { capitalise, chars, headline, splitWords } from './words';

type Needles = string | readonly string[];

const list = (needles: Needles): readonly string[] => (typeof needles === 'string' ? [needles] : needles);
const escapeRegExp = (text: string): string => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

function toRegExp(pattern: string | RegExp, global = false): RegExp {
  if (pattern instanceof RegExp) {
    const flags = global && !pattern.flags.includes('g') ? pattern.flags + 'g' : pattern.flags;
    return new RegExp(pattern.source, flags);
  }
  const delimited = /^\/(.*)\/([a-z]*)$/s.exec(pattern);
  const [source, flags] = delimited ? [delimited[1], delimited[2]] : [pattern, ''];
  return new RegExp(source, global && !flags.includes('g') ? flags + 'g' : flags);
}

function trimChars(text: string, characters: string | undefined, side: 'both' | 'left' | 'right'): string {
  if (characters === undefined) return side === 'left' ? text.trimStart() : side === 'right' ? text.trimEnd() : text.trim();
  const set = `[${escapeRegExp(characters)}]+`;
  let result = text;
  if (side !== 'right') result = result.replace(new RegExp(`^${set}`, 'u'), '');
  if (side !== 'left') result = result.replace(new RegExp(`${set}$`, 'u'), '');
  return result;
}

const MINOR_WORDS = new Set([
  'a', 'an', 'the', 'and', 'but', 'for', 'nor', 'or', 'so', 'yet',
  'at', 'by', 'in', 'of', 'on', 'to', 'up', 'as', 'is', 'it',
]);

const ALPHANUMERIC = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789';

export const Str = {
  after(text: string, search?: string | null): string {
    if (!search) return text;
    const index = text.indexOf(search);
    return index === -1 ? text : text.slice(index + search.length);
  },

  afterLast(text: string, search?: string | null): string {
    if (!search) return text;
    const index = text.lastIndexOf(search);
    return index === -1 ? text : text.slice(index + search.length);
  },

  apa(text: string): string {
    const words = text.split(/\s+/).filter((word) => word !== '');
    return words
      .map((word, index) => {
        const edge = index === 0 || index === words.length - 1;
        return !edge && MINOR_WORDS.has(word.toLowerCase()) ? word.toLowerCase() : capitalise(word);
      })
      .join(' ');
  },

  before(text: string, search?: string | null): string {
    if (!search) return text;
    const index = text.indexOf(search);
    return index === -1 ? text : text.slice(0, index);
  },

  beforeLast(text: string, search?: string | null): string {
    if (!search) return text;
    const index = text.lastIndexOf(search);
    return index === -1 ? text : text.slice(0, index);
  },

  between(text: string, from?: string | null, to?: string | null): string {
    if (!from || !to) return text;
    const start = text.indexOf(from);
    if (start === -1) return text;
    const end = text.lastIndexOf(to);
    const after = start + from.length;
    if (end === -1 || end < after) return text;
    return text.slice(after, end);
  },

  betweenFirst(text: string, from?: string | null, to?: string | null): string {
    if (!from || !to) return text;
    const start = text.indexOf(from);
    if (start === -1) return text;
    const after = start + from.length;
    const end = text.indexOf(to, after);
    return end === -1 ? text : text.slice(after, end);
  },

  camel(text: string): string {
    const studly = Str.studly(text);
    return Str.lcfirst(studly);
  },

  charAt(text: string, index: number): string | false {
    const all = chars(text);
    const at = index < 0 ? all.length + index : index;
    return at >= 0 && at < all.length ? all[at] : false;
  },

  chopEnd(text: string, needles: Needles): string {
    for (const needle of list(needles)) {
      if (needle !== '' && text.endsWith(needle)) return text.slice(0, -needle.length);
    }
    return text;
  },

  chopStart(text: string, needles: Needles): string {
    for (const needle of list(needles)) {
      if (needle !== '' && text.startsWith(needle)) return text.slice(needle.length);
    }
    return text;
  },

  contains(text: string, needles: Needles, ignoreCase = false): boolean {
    const haystack = ignoreCase ? text.toLowerCase() : text;
    return list(needles).some((needle) => needle !== '' && haystack.includes(ignoreCase ? needle.toLowerCase() : needle));
  },

  containsAll(text: string, needles: readonly string[], ignoreCase = false): boolean {
    return needles.every((needle) => Str.contains(text, needle, ignoreCase));
  },

  deduplicate(text: string, character = ' '): string {
    return text.replace(new RegExp(`(?:${escapeRegExp(character)})+`, 'gu'), character);
  },

  doesntContain(text: string, needles: Needles, ignoreCase = false): boolean {
    return !Str.contains(text, needles, ignoreCase);
  },

  doesntEndWith(text: string, needles: Needles): boolean {
    return !Str.endsWith(text, needles);
  },

  doesntStartWith(text: string, needles: Needles): boolean {
    return !Str.startsWith(text, needles);
  },

  endsWith(text: string, needles: Needles): boolean {
    return list(needles).some((needle) => needle !== '' && text.endsWith(needle));
  },

  excerpt(text: string, phrase = '', radius = 100, omission = '...'): string {
    const index = text.indexOf(phrase);
    if (index === -1) return text;
    const start = Math.max(0, index - radius);
    const end = Math.min(text.length, index + phrase.length + radius);
    return (start > 0 ? omission : '') + text.slice(start, end) + (end < text.length ? omission : '');
  },

  finish(text: string, cap: string): string {
    return text.endsWith(cap) ? text : text + cap;
  },

  fromBase64(text: string): string {
    const binary = atob(text);
    return new TextDecoder().decode(Uint8Array.from(binary, (c) => c.charCodeAt(0)));
  },

  headline,

  initials(text: string, upper = false): string {
    const trimmed = text.trim();
    if (trimmed === '') return '';
    const result = trimmed
      .split(/\s+/)
      .map((word) => chars(word)[0])
      .join('');
    return upper ? result.toUpperCase() : result.toLowerCase();
  },

  is(pattern: string | readonly string[], text: string, ignoreCase = false): boolean {
    return list(pattern).some((each) => {
      if (each === text) return true;
      const source = each.split('*').map(escapeRegExp).join('.*');
      return new RegExp(`^${source}$`, ignoreCase ? 'isu' : 'su').test(text);
    });
  },

  isAscii(text: string): boolean {
    return /^[\x00-\x7F]*$/.test(text);
  },

  isJson(text: unknown): boolean {
    if (typeof text !== 'string') return false;
    try {
      JSON.parse(text);
      return true;
    } catch {
      return false;
    }
  },

  isMatch(pattern: string | RegExp | readonly (string | RegExp)[], text: string): boolean {
    const patterns = Array.isArray(pattern) ? pattern : [pattern as string | RegExp];
    return patterns.some((each) => toRegExp(each).test(text));
  },

  isUlid(text: unknown): boolean {
    return typeof text === 'string' && /^[0-9A-HJKMNP-TV-Z]{26}$/i.test(text);
  },

  isUrl(text: string, protocols: readonly string[] = []): boolean {
    let url: URL;
    try {
      url = new URL(text);
    } catch {
      return false;
    }
    return protocols.length === 0 || protocols.includes(url.protocol.replace(/:$/, ''));
  },

  isUuid(text: unknown, version?: number): boolean {
    if (typeof text !== 'string') return false;
    const match = /^[0-9a-f]{8}-[0-9a-f]{4}-([0-9a-f])[0-9a-f]{3}-[0-9a-f]{4}-[0-9a-f]{12}$/i.exec(text);
    if (!match) return false;
    return version === undefined || match[1].toLowerCase() === version.toString(16);
  },

  kebab(text: string): string {
    return Str.snake(text, '-');
  },

  lcfirst(text: string): string {
    const [first = '', ...rest] = chars(text);
    return first.toLowerCase() + rest.join('');
  },

  length(text: string): number {
    return chars(text).length;
  },

  limit(text: string, length = 100, ending = '...', keepWords = false): string {
    const all = chars(text);
    if (all.length <= length) return text;
    let cut = all.slice(0, length).join('');
    if (keepWords) {
      const space = cut.lastIndexOf(' ');
      if (space > 0) cut = cut.slice(0, space);
    }
    return cut + ending;
  },

  lower(text: string): string {
    return text.toLowerCase();
  },

  ltrim(text: string, characters?: string): string {
    return trimChars(text, characters, 'left');
  },

  mask(text: string, character: string, index: number, length?: number): string {
    if (character === '') return text;
    const all = chars(text);
    const start = index < 0 ? Math.max(0, all.length + index) : index;
    if (start >= all.length) return text;
    const end = length === undefined ? all.length : Math.min(all.length, start + Math.max(0, length));
    const mask = chars(character)[0];
    return all.map((each, at) => (at >= start && at < end ? mask : each)).join('');
  },

  match(pattern: string | RegExp, text: string): string {
    const found = toRegExp(pattern).exec(text);
    if (!found) return '';
    return found.length > 1 ? (found[1] ?? '') : found[0];
  },

  matchAll(pattern: string | RegExp, text: string): string[] {
    return [...text.matchAll(toRegExp(pattern, true))].map((found) => (found.length > 1 ? (found[1] ?? '') : found[0]));
  },

  padBoth(text: string, length: number, pad = ' '): string {
    const missing = Math.max(0, length - chars(text).length);
    const left = Math.floor(missing / 2);
    return ''.padStart(left, pad) + text + ''.padStart(missing - left, pad);
  },

  padLeft(text: string, length: number, pad = ' '): string {
    return text.padStart(length, pad);
  },

  padRight(text: string, length: number, pad = ' '): string {
    return text.padEnd(length, pad);
  },

  position(text: string, needle: string, offset = 0): number | false {
    if (needle === '') return false;
    const index = text.indexOf(needle, offset < 0 ? Math.max(0, text.length + offset) : offset);
    return index === -1 ? false : index;
  },

  random(length = 16): string {
    const crypto = (globalThis as { crypto?: Crypto }).crypto;
    if (crypto?.getRandomValues) {
      const bytes = crypto.getRandomValues(new Uint8Array(length));
      return Array.from(bytes, (byte) => ALPHANUMERIC[byte % 62]).join('');
    }
    let result = '';
    for (let i = 0; i < length; i++) result += ALPHANUMERIC[Math.floor(Math.random() * 62)];
    return result;
  },

  remove(search: Needles, text: string, caseSensitive = true): string {
    let result = text;
    for (const needle of list(search)) {
      if (needle === '') continue;
      result = result.replace(new RegExp(escapeRegExp(needle), caseSensitive ? 'gu' : 'giu'), '');
    }
    return result;
  },

  repeat(text: string, times: number): string {
    return text.repeat(Math.max(0, times));
  },

  replace(search: Needles, replacement: string | readonly string[], text: string, caseSensitive = true): string {
    const searches = list(search);
    let result = text;
    searches.forEach((needle, index) => {
      if (needle === '') return;
      const by = typeof replacement === 'string' ? replacement : (replacement[index] ?? '');
      result = result.replace(new RegExp(escapeRegExp(needle), caseSensitive ? 'gu' : 'giu'), () => by);
    });
    return result;
  },

  replaceArray(search: string, replacements: readonly string[], text: string): string {
    if (search === '') return text;
    const parts = text.split(search);
    let result = parts[0];
    for (let index = 1; index < parts.length; index++) {
      result += (index - 1 < replacements.length ? replacements[index - 1] : search) + parts[index];
    }
    return result;
  },

  replaceEnd(search: string, replacement: string, text: string): string {
    if (search === '' || !text.endsWith(search)) return text;
    return text.slice(0, text.length - search.length) + replacement;
  },

  replaceFirst(search: string, replacement: string, text: string): string {
    if (search === '') return text;
    const index = text.indexOf(search);
    return index === -1 ? text : text.slice(0, index) + replacement + text.slice(index + search.length);
  },

  replaceLast(search: string, replacement: string, text: string): string {
    if (search === '') return text;
    const index = text.lastIndexOf(search);
    return index === -1 ? text : text.slice(0, index) + replacement + text.slice(index + search.length);
  },

  replaceMatches(
    pattern: string | RegExp,
    replacement: string | ((match: string, ...groups: string[]) => string),
    text: string,
    limit = -1,
  ): string {
    let count = 0;
    return text.replace(toRegExp(pattern, true), (found: string, ...rest: unknown[]) => {
      if (limit >= 0 && count >= limit) return found;
      count++;
      const groups = rest.slice(0, -2) as string[];
      if (typeof replacement === 'function') return replacement(found, ...groups);
      return replacement.replace(/\$(\d+)|\$&/g, (token, group) => (group === undefined ? found : (groups[Number(group) - 1] ?? (group === '0' ? found : ''))));
    });
  },

  replaceStart(search: string, replacement: string, text: string): string {
    if (search === '' || !text.startsWith(search)) return text;
    return replacement + text.slice(search.length);
  },

  reverse(text: string): string {
    return chars(text).reverse().join('');
  },

  rtrim(text: string, characters?: string): string {
    return trimChars(text, characters, 'right');
  },

  slug(text: string, separator = '-'): string {
    const slug = text
      .normalize('NFKD')
      .replace(/[\u0300-\u036f]/g, '')
      .toLowerCase()
      .replace(/[^a-z0-9]+/g, '-')
      .replace(/^-+|-+$/g, '');
    return separator === '-' ? slug : slug.split('-').join(separator);
  },

  snake(text: string, separator = '_'): string {
    return splitWords(text)
      .map((word) => word.toLowerCase())
      .join(separator);
  },

  squish(text: string): string {
    return text.trim().replace(/\s+/g, ' ');
  },

  start(text: string, prefix: string): string {
    return text.startsWith(prefix) ? text : prefix + text;
  },

  startsWith(text: string, needles: Needles): boolean {
    return list(needles).some((needle) => needle !== '' && text.startsWith(needle));
  },

  studly(text: string): string {
    return splitWords(text).map(capitalise).join('');
  },

  substr(text: string, start: number, length?: number): string {
    const all = chars(text);
    const from = start < 0 ? Math.max(0, all.length + start) : start;
    const to = length === undefined ? all.length : length < 0 ? all.length + length : from + length;
    return all.slice(from, Math.max(from, to)).join('');
  },

  substrCount(text: string, needle: string): number {
    if (needle === '') return 0;
    return text.split(needle).length - 1;
  },

  substrReplace(text: string, replacement: string, offset = 0, length?: number): string {
    const all = chars(text);
    const from = offset < 0 ? Math.max(0, all.length + offset) : Math.min(offset, all.length);
    const to = length === undefined ? all.length : length < 0 ? Math.max(from, all.length + length) : Math.min(all.length, from + length);
    return all.slice(0, from).join('') + replacement + all.slice(to).join('');
  },

  swap(map: Record<string, string>, text: string): string {
    const keys = Object.keys(map)
      .filter((key) => key !== '')
      .sort((a, b) => b.length - a.length);
    if (keys.length === 0) return text;
    const pattern = new RegExp(keys.map(escapeRegExp).join('|'), 'gu');
    return text.replace(pattern, (found) => map[found]);
  },

  take(text: string, count: number): string {
    const all = chars(text);
    return (count < 0 ? all.slice(Math.max(0, all.length + count)) : all.slice(0, count)).join('');
  },

  title(text: string): string {
    return text.replace(/\S+/g, (word) => capitalise(word));
  },

  toBase64(text: string): string {
    const bytes = new TextEncoder().encode(text);
    let binary = '';
    for (const byte of bytes) binary += String.fromCharCode(byte);
    return btoa(binary);
  },

  trim(text: string, characters?: string): string {
    return trimChars(text, characters, 'both');
  },

  ucfirst(text: string): string {
    const [first = '', ...rest] = chars(text);
    return first.toUpperCase() + rest.join('');
  },

  ucsplit(text: string): string[] {
    return text.split(/(?=\p{Lu})/u).filter((part) => part !== '');
  },

  ucwords(text: string): string {
    return text.replace(/(^|\s)(\S)/g, (_, space: string, first: string) => space + first.toUpperCase());
  },

  unwrap(text: string, before: string, after: string = before): string {
    let result = text;
    if (before !== '' && result.startsWith(before)) result = result.slice(before.length);
    if (after !== '' && result.endsWith(after)) result = result.slice(0, result.length - after.length);
    return result;
  },

  upper(text: string): string {
    return text.toUpperCase();
  },

  wordCount(text: string): number {
    const trimmed = text.trim();
    return trimmed === '' ? 0 : trimmed.split(/\s+/).length;
  },

  wordWrap(text: string, width = 75, lineBreak = '\n', cutLongWords = false): string {
    if (text.length <= width) return text;
    const lines: string[] = [];
    let line = '';
    for (let word of text.split(' ')) {
      if (cutLongWords) {
        while (word.length > width) {
          if (line !== '') {
            lines.push(line);
            line = '';
          }
          lines.push(word.slice(0, width));
          word = word.slice(width);
        }
      }
      if (line === '') line = word;
      else if (line.length + 1 + word.length <= width) line += ' ' + word;
      else {
        lines.push(line);
        line = word;
      }
    }
    if (line !== '') lines.push(line);
    return lines.join(lineBreak);
  },

  words(text: string, count = 100, ending = '...'): string {
    const words = text.trim().split(/\s+/);
    if (words.length <= count) return text;
    return words.slice(0, count).join(' ') + ending;
  },

  wrap(text: string, before: string, after: string = before): string {
    return before + text + after;
  },
};

export type StrOperations = typeof Str;

export { headline };
