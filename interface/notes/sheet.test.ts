import { describe, expect, it } from 'vitest';
import { emptyNote, isNoteDirty, noteSnapshot, normalizeNoteContent, pageNumbers, readingMinutes, shareText, withEdit } from './sheet';

describe('note sheet rules', () => {
  it.each([
    ['<p>Text </p>\n<p><br></p>', '<p>Text </p><p></p>'],
    ['<p>a</p><p class="x"> <br/> </p>', '<p>a</p><p class="x"></p>'],
    ['  <p>a<br>b</p>  ', '<p>a<br>b</p>'],
  ])('normalises %j', (html, normal) => {
    expect(normalizeNoteContent(html)).toBe(normal);
  });

  it('is clean when only empty paragraphs differ, dirty on title, text or content', () => {
    const note = { ...emptyNote('T'), content: '<p>one </p><p><br></p>', plaintext: 'one' };
    const snapshot = noteSnapshot({ ...note, content: '<p>one </p><p></p>' });
    expect(isNoteDirty(note, snapshot)).toBe(false);
    expect(isNoteDirty({ ...note, title: 'U' }, snapshot)).toBe(true);
    expect(isNoteDirty(withEdit(note, '<p>one</p>', 'one'), snapshot)).toBe(true);
    expect(withEdit(note, '<p></p><p> two </p>', '\n  two  \nthree')).toMatchObject({ excerpt: 'two' });
  });

  it.each([
    ['', 0],
    ['word', 1],
    [Array(201).fill('w').join(' '), 2],
    [Array(200).fill('w').join('\n'), 1],
  ])('reads %#-th text in %d minutes', (text, minutes) => {
    expect(readingMinutes(text)).toBe(minutes);
  });

  it.each([
    [{ title: ' T ', plaintext: ' body ' }, 'T\n\nbody'],
    [{ title: '', plaintext: 'body' }, 'body'],
    [{ title: 'T', plaintext: '  ' }, 'T'],
  ])('shares %j as %j', (note, text) => {
    expect(shareText(note)).toBe(text);
  });

  it.each([
    [1, 12, [1, 2, 3, 4, 5]],
    [7, 12, [5, 6, 7, 8, 9]],
    [12, 12, [8, 9, 10, 11, 12]],
    [2, 3, [1, 2, 3]],
  ])('page %d of %d shows %j', (current, last, numbers) => {
    expect(pageNumbers(current, last)).toEqual(numbers);
  });
});
