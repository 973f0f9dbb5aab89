import { describe, expect, it } from 'vitest';
import { Str } from './str';

describe('Str rules that carry decisions', () => {
  it.each([
    ['sheet_select-voice', 'Sheet Select Voice'],
    ['bible-language', 'Bible Language'],
    ['extraLarge', 'Extra Large'],
    ['KJV', 'Kjv'],
    ['2xl', '2xl'],
    ['version2Beta', 'Version2 Beta'],
    ['  spaced..out__name ', 'Spaced Out Name'],
    ['', ''],
  ])('headline(%j) = %j', (input, expected) => {
    expect(Str.headline(input)).toBe(expected);
  });

  it.each([
    ['a tale of two cities', 'A Tale of Two Cities'],
    ['the lord is my shepherd', 'The Lord is My Shepherd'],
    ['what it is', 'What it Is'],
    ['  of  MICE and MEN ', 'Of Mice and Men'],
  ])('apa(%j) = %j', (input, expected) => {
    expect(Str.apa(input)).toBe(expected);
  });

  it.each([
    ['Crème Brûlée!', '-', 'creme-brulee'],
    ['  Hello,  World  ', '-', 'hello-world'],
    ['Über straße', '_', 'uber_stra_e'],
    ['ﬁne print', '-', 'fine-print'],
    ['!!!', '-', ''],
  ])('slug(%j, %j) = %j', (input, separator, expected) => {
    expect(Str.slug(input, separator)).toBe(expected);
  });

  it('limit cuts at the length and keeps whole words on request', () => {
    const long = 'x'.repeat(120);
    expect(Str.limit(long)).toBe('x'.repeat(100) + '...');
    expect(Str.limit('x'.repeat(100))).toBe('x'.repeat(100));
    expect(Str.limit('The quick brown fox', 12, '…', true)).toBe('The quick…');
    expect(Str.limit(' leading space only', 5, '', true)).toBe(' lead');
  });

  it.each([
    ['01ARZ3NDEKTSV4RRFFQ69G5FAV', true],
    ['01arz3ndektsv4rrffq69g5fav', true],
    ['01ARZ3NDEKTSV4RRFFQ69G5FA', false],
    ['01ARZ3NDEKTSV4RRFFQ69G5FAVX', false],
    ['01ARZ3NDEKTSV4RRFFQ69G5FAI', false],
    ['01ARZ3NDEKTSV4RRFFQ69G5FAU', false],
    ['01ARZ3NDEKTSV4RRFFQ69G5-AV', false],
  ])('isUlid(%j) = %j', (input, expected) => {
    expect(Str.isUlid(input)).toBe(expected);
  });

  it('word split is shared by snake, kebab, studly and camel', () => {
    expect(Str.snake('fooBar baz-qux')).toBe('foo_bar_baz_qux');
    expect(Str.kebab('fooBar.baz')).toBe('foo-bar-baz');
    expect(Str.studly('foo_bar-BAZ')).toBe('FooBarBaz');
    expect(Str.camel('foo_bar')).toBe('fooBar');
  });

  it('between and betweenFirst cut at the right occurrences', () => {
    expect(Str.between('[a] [b]', '[', ']')).toBe('a] [b');
    expect(Str.betweenFirst('[a] [b]', '[', ']')).toBe('a');
    expect(Str.between(']x[', '[', ']')).toBe(']x[');
    expect(Str.between('abc', '', 'c')).toBe('abc');
  });

  it('takes the pattern first where the table says so', () => {
    expect(Str.is('screen-*', 'screen-bible')).toBe(true);
    expect(Str.is('SCREEN-*', 'screen-bible', true)).toBe(true);
    expect(Str.is('screen-*', 'sheet-note')).toBe(false);
    expect(Str.match('/(\\d+)/', 'chapter 12')).toBe('12');
    expect(Str.match('xyz', 'abc')).toBe('');
    expect(Str.matchAll(/\d/, 'a1b2')).toEqual(['1', '2']);
    expect(Str.replaceArray('?', ['a', 'b'], '? ? ?')).toBe('a b ?');
    expect(Str.swap({ a: '1', ab: '2' }, 'ab a')).toBe('2 1');
    expect(Str.remove('o', 'fOo', false)).toBe('f');
    expect(Str.replaceMatches('/o/', '0', 'foo', 1)).toBe('f0o');
  });

  it('answers false for positions and characters that do not exist', () => {
    expect(Str.position('abc', 'z')).toBe(false);
    expect(Str.charAt('abc', 5)).toBe(false);
    expect(Str.charAt('abc', -1)).toBe('c');
  });

  it('pads, masks, wraps and counts', () => {
    expect(Str.padBoth('ab', 7, '-')).toBe('--ab---');
    expect(Str.mask('secret@mail', '*', -4)).toBe('secret@****');
    expect(Str.mask('abcdef', '*', 1, 2)).toBe('a**def');
    expect(Str.wordWrap('The quick brown fox', 10)).toBe('The quick\nbrown fox');
    expect(Str.wordWrap('abcdefghijkl', 5, '\n', true)).toBe('abcde\nfghij\nkl');
    expect(Str.words('one two three', 2)).toBe('one two...');
    expect(Str.excerpt('This is my name', 'my', 3)).toBe('...is my na...');
    expect(Str.substrCount('aaaa', 'aa')).toBe(2);
    expect(Str.wordCount('   ')).toBe(0);
    expect(Str.take('abcdef', -2)).toBe('ef');
    expect(Str.title('hello   wORLD')).toBe('Hello   World');
    expect(Str.ucwords('hello wORLD')).toBe('Hello WORLD');
    expect(Str.initials('  grace and peace ', true)).toBe('GAP');
    expect(Str.deduplicate('a    b')).toBe('a b');
    expect(Str.fromBase64(Str.toBase64('Crème'))).toBe('Crème');
    expect(Str.isUuid('f47ac10b-58cc-4372-a567-0e02b2c3d479', 4)).toBe(true);
    expect(Str.isUuid('f47ac10b-58cc-4372-a567-0e02b2c3d479', 1)).toBe(false);
    expect(Str.isUrl('https://x.test/a', ['https'])).toBe(true);
    expect(Str.isUrl('/relative')).toBe(false);
    expect(Str.random(32)).toMatch(/^[A-Za-z0-9]{32}$/);
  });

  it('offers all 78 operations', () => {
    expect(Object.keys(Str)).toHaveLength(78);
  });
});
