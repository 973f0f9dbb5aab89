import { describe, expect, it } from 'vitest';
import { BookNames, findBook, normalizeBookName, type Book } from './books';

const linkTo = (html: string) => [...html.matchAll(/href="([^"]*)"/g)].map((m) => m[1]);

describe('book-name table', () => {
  const entries = Object.entries(BookNames.abbreviations);

  it('holds the 66 books in canonical order', () => {
    expect(entries).toHaveLength(66);
    expect(entries[0][0]).toBe('Genesis');
    expect(entries[38][0]).toBe('Malachi');
    expect(entries[39][0]).toBe('Matthew');
    expect(entries[65][0]).toBe('Revelation');
  });

  it.each([
    [1, 'Genesis', ['Gen', 'Ge', 'Gens', 'Gensis']],
    [8, 'Ruth', ['Rut', 'Ru', 'Rths', 'Ruth']],
    [9, '1 Samuel', ['1 Sam', '1 Sa', 'I Samuel', '1S', '1Sm', '1Sa', '1 Saml', '1Sml', 'I Sam', 'I Saml', 'ISam', 'ISamuel', 'ISaml']],
    [18, 'Job', ['Jb', 'Jobe']],
    [22, 'Song of Solomon', ['Song', 'So', 'Songs', 'Song of Solomon', 'SongSol', 'SoS']],
    [43, 'John', ['Jn', 'Joh', 'Jhn']],
    [51, 'Colossians', ['Col', 'Co', 'Colos', 'Cols', 'Colosn', 'Colosians']],
    [55, '2 Timothy', ['2 Ti', '2 Tim', '2Ti', '2Tim', '2 Tm', '2Tm', '2 Timothy', '2Timothy', '2 Timo', '2 Timot', '2Timothe', '2Timoth', '2Timoty', 'II Ti', 'II Tim', 'IITi', 'IITim', 'II Tm', 'IITm', 'II Timothy', 'IITimothy', 'II Timo', 'II Timot', 'IITimothe', 'IITimoth', 'IITimoty']],
    [61, '2 Peter', ['2 Pe', '2 Pet', '2Pe', '2Pet', '2 P', '2P', '2 Pt', '2Pt', '2 Peter', '2Peter', 'II P', 'IIP', 'II Pet', 'IIPt', 'IIPetr', 'IIPet']],
    [64, '3 John', ['3 Jn', '3Jo', '3Joh', '3Jhn', '3John', 'III Jn', 'IIIJo', 'IIIJoh', 'IIIJhn', 'IIIJohn', 'III John']],
    [65, 'Jude', ['Jud', 'Jde', 'Jude']],
    [66, 'Revelation', ['Rev', 'Rv', 'Revel', 'Revl', 'Revela', 'Revelation', 'Revlation', 'Revlatn', 'Revelatn', 'Revelations']],
  ])('book %i is %s', (no, key, abbreviations) => {
    expect(entries[no - 1]).toEqual([key, abbreviations]);
  });

  it('lists no abbreviation twice within a book and counts them all', () => {
    for (const [, list] of entries) expect(new Set(list).size).toBe(list.length);
    expect(entries.reduce((n, [, list]) => n + list.length, 0)).toBe(459);
  });

  it('cannot be changed by a caller', () => {
    expect(() => {
      (BookNames.abbreviations.John as string[]).push('X');
    }).toThrow();
  });
});

describe('escape and pattern', () => {
  it('escapes every character with a meaning in an expression', () => {
    const special = '.*+?^${}()-|[]\\';
    expect(BookNames.escape(special)).toBe('\\.\\*\\+\\?\\^\\$\\{\\}\\(\\)\\-\\|\\[\\]\\\\');
    expect(new RegExp(`^${BookNames.escape(special)}$`).test(special)).toBe(true);
    expect(BookNames.escape('1 John')).toBe('1 John');
  });

  it('builds one global, case-insensitive, multi-line expression per call', () => {
    const a = BookNames.pattern();
    expect(a.flags).toBe('gim');
    expect(a).not.toBe(BookNames.pattern());
    expect(a.source.startsWith(String.raw`(?:Gen|Ge|Gens|Gensis|Genesis)\.?[\s+\n+]\d+(?::\d+)?(?:-\d+)?(?:\s+to\s+\d+`)).toBe(true);
    expect(a.source.split(String.raw`\.?[\s+\n+]`)).toHaveLength(67);
  });

  it.each([
    ['See John 3:16 and Rom 8:28.', ['John 3:16', 'Rom 8:28']],
    ['John 3:16-18, 20 and Gen. 1:1 to 2:3', ['John 3:16-18, 20', 'Gen. 1:1 to 2:3']],
    ['PSALM 23', ['PSALM 23']],
    ['John+3:16', ['John+3:16']],
    ['the truth 3 times', ['ruth 3']],
    ['Rev\n21:4', ['Rev\n21:4']],
    ['John 3 verse 16', ['John 3']],
    ['no reference here, John', []],
  ])('matches in %j', (text, matches) => {
    expect(text.match(BookNames.pattern()) ?? []).toEqual(matches);
  });
});

describe('parseContentForReferences', () => {
  it.each([
    ['See John 3:16 and Rom 8:28.', ['/43/3/16', '/45/8/28']],
    ['1 John 3:16', ['/62/3/16']],
    ['I John 1:9 and II John 1', ['/62/1/9', '/63/1/1']],
    ['Jud 5', ['/7/5/1']],
    ['Jude 1:3', ['/65/1/3']],
    ['Co 1', ['/51/1/1']],
    ['1 Co 13:4', ['/46/13/4']],
    ['Psalm 23', ['/19/23/1']],
    ['Ps. 119:105', ['/19/119/105']],
    ['Song of Solomon 2:1', ['/22/2/1']],
    ['Philemon 1:6', ['/57/1/6']],
    ['John 3:16-18, 20', ['/43/3/16']],
    ['Gen 1:1 to 2:3', ['/1/1/1']],
    ['John+3:16', []],
    ['nothing to see', []],
  ])('%j links %j', (html, targets) => {
    expect(linkTo(BookNames.parseContentForReferences(html))).toEqual(targets);
  });

  it('wraps the reference in a span and a link carrying its numbers', () => {
    expect(BookNames.parseContentForReferences('<p>Read Rom 8:28-30.</p>')).toBe(
      '<p>Read <span class="swk-ref"><a class="swk-link" data-book="45" data-chapter="8" data-verse="28" ' +
        'href="/45/8/28">Rom 8:28-30</a></span>.</p>',
    );
  });

  it('returns HTML without references unchanged', () => {
    const html = '<p class="x">Grace &amp; peace <b>to you</b></p>';
    expect(BookNames.parseContentForReferences(html)).toBe(html);
    expect(BookNames.parseContentForReferences('')).toBe('');
  });

  it('wraps every occurrence of a reference written twice, keeping each one as written', () => {
    const out = BookNames.parseContentForReferences('John 3:16 ... john 3:16');
    expect(linkTo(out)).toEqual(['/43/3/16', '/43/3/16']);
    expect(out).toContain('>John 3:16</a>');
    expect(out).toContain('>john 3:16</a>');
  });

  it('links a shorter reference that another one begins with only where it stands', () => {
    const out = BookNames.parseContentForReferences('John 3:1 then John 3:16');
    expect(linkTo(out)).toEqual(['/43/3/1', '/43/3/16']);
    expect(out).toContain('>John 3:16</a>');
  });

  it('does not link a passage that a link of the HTML already points to', () => {
    const html = '<a href="/43/3/16">here</a> and John 3:16, but John 3:1';
    expect(linkTo(BookNames.parseContentForReferences(html))).toEqual(['/43/3/16', '/43/3/1']);
  });

  it('changes nothing when run again on its own result', () => {
    const once = BookNames.parseContentForReferences('<p>John 3:16 and Jn 3:16; Rom 8:28</p>');
    expect(BookNames.parseContentForReferences(once)).toBe(once);
  });

  it('leaves text inside existing links alone', () => {
    const html = '<a href="https://example.org/read">Read John 3:16 online</a> <A HREF=/x>Rom 8:28</A>';
    expect(BookNames.parseContentForReferences(html)).toBe(html);
  });

  it.each([
    '<img alt="John 3:16" src="a.png">',
    '<a title="Rom 8:28 > all" href="/x">go</a>',
    '<p data-ref=\'Gen 1:1\'>text</p>',
    '<!-- Gen 1:1 -->',
    '<script>var s = "John 3:16";</script>',
    '<style>/* Ps 23 */</style>',
  ])('never writes into markup: %s', (html) => {
    expect(BookNames.parseContentForReferences(html)).toBe(html);
  });

  it('links the text around markup that mentions references', () => {
    const out = BookNames.parseContentForReferences('<img alt="Gen 1:1">Gen 1:1 <i title="Ex 3">Ex 3:14</i>');
    expect(linkTo(out)).toEqual(['/1/1/1', '/2/3/14']);
    expect(out.startsWith('<img alt="Gen 1:1"><span class="swk-ref">')).toBe(true);
    expect(out).toContain('<i title="Ex 3"><span');
  });

  it.each([
    ['$& John 3:16 $1', '$& ', ' $1'],
    ["$' Rom 8:28 $`", "$' ", ' $`'],
    ['$$ Ps 23 $<name>', '$$ ', ' $<name>'],
  ])('keeps "$" sequences in the text literal: %s', (html, before, after) => {
    const out = BookNames.parseContentForReferences(html);
    expect(out.startsWith(`${before}<span class="swk-ref">`)).toBe(true);
    expect(out.endsWith(`</a></span>${after}`)).toBe(true);
    expect(linkTo(out)).toHaveLength(1);
  });

  it.each([
    ['the truth 3 times', []],
    ['the 12 disciples', []],
    ['from 8 to 10', []],
    ['(John 3:16)', ['/43/3/16']],
    ['cf.Rom 8:28', ['/45/8/28']],
    ['Ruth 3 and truth 3', ['/8/3/1']],
  ])('links no abbreviation that ends a longer word: %j', (html, targets) => {
    expect(linkTo(BookNames.parseContentForReferences(html))).toEqual(targets);
  });

  it('keeps a lone "<" as text and still links after it', () => {
    expect(linkTo(BookNames.parseContentForReferences('1 < 2, see Ex 20:3'))).toEqual(['/2/20/3']);
  });
});

describe('shortName', () => {
  it.each([
    ['John', 'Jn'],
    ['Genesis', 'Gen'],
    ['1 Samuel', '1 Sam'],
    ['Job', 'Jb'],
    ['Juan', 'Juan'],
    ['', ''],
  ])('%s is %s', (name, short) => {
    expect(BookNames.shortName(name)).toBe(short);
  });
});

describe('findBook', () => {
  const book = (id: number, canonical: string, abbreviations: string[] = [], title?: string): Book => ({
    id,
    canonical,
    title,
    abbreviations,
    chapters: 1,
  });
  const books: Book[] = [
    book(1, 'Genesis', ['Gen']),
    book(2, 'Éxodo', ['Éx'], 'Segundo libro de Moisés'),
    book(22, 'Song of Solomon', ['Song'], 'Song of Songs'),
    book(43, 'John', ['Jn', 'Joh']),
    book(52, '1 Thessalonians', ['1 Th']),
    book(53, '2 Thessalonians', ['2 Th']),
    book(62, '1 John', ['1 Jn']),
    book(66, 'Revelation', ['Rev']),
  ];

  it.each([
    ['genesis', 1],
    ['GENESIS', 1],
    ['exodo', 2],
    ['Éxodo', 2],
    ['Segundo libro de Moisés', 2],
    ['songofsongs', 22],
    ['1john', 62],
    ['1 John', 62],
    ['1-John!', 62],
    ['john', 43],
    ['jn', 43],
    ['1 th', 52],
    ['thessalonians', 52],
    ['revel', 66],
    // An exact abbreviation wins over a canonical name that merely contains the text.
    ['Joh', 43],
  ])('%s is book %i', (name, id) => {
    expect(findBook(books, name)?.id).toBe(id);
  });

  it('prefers an exact name of a later book to a substring of an earlier one', () => {
    const list = [book(62, '1 John', []), book(43, 'John', [])];
    expect(findBook(list, 'john')?.id).toBe(43);
  });

  it.each(['Hezekiah', '', '   ', '!!', null, undefined])('finds nothing for %j', (name) => {
    expect(findBook(books, name)).toBeUndefined();
  });

  it('finds nothing in an empty list', () => {
    expect(findBook([], 'John')).toBeUndefined();
  });

  it.each([
    ['1 John', '1john'],
    ['Éxodo', 'exodo'],
    ['Song of Solomon', 'songofsolomon'],
    ['Ésaïe', 'esaie'],
    ['', ''],
  ])('normalizeBookName(%s) is %s', (text, form) => {
    expect(normalizeBookName(text)).toBe(form);
  });
});
