// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { htmlText, snippet } from './snippet';

const K = (word: string) => `<span class="search-keyword">${word}</span>`;

describe('snippet', () => {
  it.each([
    [
      'cuts four words either side of the first whole-word match, skipping a word that only begins with the term',
      'waters a b c d e f g h i j k l m water p q',
      'water',
      `...j k l m ${K('water')} p q`,
    ],
    ['an apostrophe is a boundary: only the term is marked', "He drank the Lord's cup", 'lord', `He drank the ${K('Lord')}&#39;s cup`],
    ['letter case is kept in the mark', 'WATER of life', 'water', `${K('WATER')} of life`],
    ['every occurrence inside the matched word is marked', 'so-so and more', 'so', `${K('so')}-${K('so')} and more`],
    ['a term beginning with an accented letter finds no boundary', 'y él dijo', 'él', null],
    ['a term ending with an accented letter finds no boundary', 'la mujer está aquí', 'está', null],
    ['a term of two words matches no single word', 'living water flows', 'living water', null],
    ['a blank term gives nothing', 'water', '  ', null],
    ['pattern characters in the term are taken literally', 'a (b) c.* d', '(b)', null],
    ['a term of pattern characters cannot run away', `${'a'.repeat(40)}!`, '(a+)+$', null],
    ['reply text is escaped around the mark', 'x <img src=x onerror=alert(1)> water & "q"', 'water', `x &lt;img src=x onerror=alert(1)&gt; ${K('water')} &amp; &quot;q&quot;`],
  ])('%s', (_name, source, term, expected) => {
    expect(snippet(source, term)).toBe(expected);
  });

  it('keeps verse italics without leaving an element open at a cut', () => {
    expect(snippet('y *el* agua viva', 'agua', { italics: true })).toBe(`y <i>el</i> ${K('agua')} viva`);
    expect(snippet('a b c d e *f g h i water j', 'water', { italics: true })).toBe(`...<i>f</i> <i>g</i> <i>h</i> <i>i</i> <i>${K('water')}</i> <i>j</i>`);
    // In a note, asterisks are the user's own text.
    expect(snippet('a *water* note', 'water')).toBe(`a *${K('water')}* note`);
  });

  it('reads the text of note HTML without keeping its markup', () => {
    expect(htmlText('<p>One <b>two</b></p><script>window.ran = 1</script><img src=x onerror="window.ran = 2">')).toBe('One twowindow.ran = 1');
  });
});
