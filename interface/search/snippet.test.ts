// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { fold, htmlText, markAll, markedTerms, snippet } from './snippet';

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
    ['every occurrence inside a piece is marked', 'so-so and more', 'so', `${K('so')}-${K('so')} and more`],
    ['a term without accents marks the accented word', 'de todo tu corazón, y con toda', 'corazon', `de todo tu ${K('corazón')}, y con toda`],
    ['an accented term marks the word written without them', 'Corazon de piedra', 'corazón', `${K('Corazon')} de piedra`],
    ['a term beginning with an accented letter', 'y él dijo', 'él', `y ${K('él')} dijo`],
    ['a term ending with an accented letter', 'la mujer está aquí', 'esta', `la mujer ${K('está')} aquí`],
    [
      'a phrase marks its words where they stand together, and the cut keeps the whole phrase',
      'Jesus answered and said unto her, If thou knewest the gift of God, and who it is that saith to thee, Give me to drink; thou wouldest have asked of him, and he would have given thee living water.',
      'living water',
      `...would have given thee ${K('living')} ${K('water')}.`,
    ],
    ['words of a term are each marked where they stand apart', 'water is living', 'living water', `${K('water')} is ${K('living')}`],
    ['a quoted phrase marks only where its words stand together', 'water is living water', '"living water"', `water is ${K('living')} ${K('water')}`],
    ['an excluded word is never marked', 'Adam and Eve', 'adam -eve', `${K('Adam')} and Eve`],
    ['a required word is marked', 'Adam and Eve', '+eve', `Adam and ${K('Eve')}`],
    ['words separated by a comma', 'Adam and Eve', 'adam, eve', `${K('Adam')} and ${K('Eve')}`],
    ['a blank term gives nothing', 'water', '  ', null],
    ['a term none of whose words stand in the text', 'living water flows', 'bread', null],
    ['pattern characters in the term are no pattern', 'a (b) c.* d', '(b)', `a (${K('b')}) c.* d`],
    ['a term of pattern characters cannot run away', `${'a'.repeat(40)}!`, '(a+)+$', null],
    ['reply text is escaped around the mark', 'x <img src=x onerror=alert(1)> water & "q"', 'water', `x &lt;img src=x onerror=alert(1)&gt; ${K('water')} &amp; &quot;q&quot;`],
    ['markup in the term is text', 'a <b> c', '<b>', `a &lt;${K('b')}&gt; c`],
  ])('%s', (_name, source, term, expected) => {
    expect(snippet(source, term)).toBe(expected);
  });

  it('keeps verse italics without leaving an element open at a cut', () => {
    expect(snippet('y *el* agua viva', 'agua', { italics: true })).toBe(`y <i>el</i> ${K('agua')} viva`);
    expect(snippet('a b c d e *f g h i water j', 'water', { italics: true })).toBe(`...<i>f</i> <i>g</i> <i>h</i> <i>i</i> <i>${K('water')}</i> <i>j</i>`);
    expect(snippet('el *agua* viva', 'agua viva', { italics: true })).toBe(`el <i>${K('agua')}</i> ${K('viva')}`);
    // In a note, asterisks are the user's own text.
    expect(snippet('a *water* note', 'water')).toBe(`a *${K('water')}* note`);
  });

  it('marks every searched word of a short text without cutting it', () => {
    expect(markAll('Notes on living water & <wells>', 'living water')).toBe(`Notes on ${K('living')} ${K('water')} &amp; &lt;wells&gt;`);
    expect(markAll('Plain title', 'water')).toBe('Plain title');
  });

  it('reads the text of note HTML without keeping its markup', () => {
    expect(htmlText('<p>One <b>two</b></p><script>window.ran = 1</script><img src=x onerror="window.ran = 2">')).toBe('One twowindow.ran = 1');
  });
});

describe('folding and terms', () => {
  it.each([
    ['Corazón', 'corazon'],
    ['ÉL', 'el'],
    ['Ñandú', 'nandu'],
    ['Çà', 'ca'],
  ])('folds %s to %s', (text, folded) => {
    expect(fold(text)).toBe(folded);
  });

  it.each([
    ['living water', ['living', 'water'], []],
    ['"living water"', [], [['living', 'water']]],
    ['"living water', [], [['living', 'water']]],
    ['+Adam -Eve', ['adam'], []],
    ['-"adam and eve" serpent', ['serpent'], []],
    ["don't", [], [['don', 't']]],
    ['Adam,Eve', ['adam', 'eve'], []],
    ['"  "', [], []],
  ])('%s marks the words %j and the phrases %j', (term, words, phrases) => {
    const marked = markedTerms(term);
    expect([[...marked.words], marked.phrases]).toEqual([words, phrases]);
  });
});
