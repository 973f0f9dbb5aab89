// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { composeTitles, WindowTitle } from './title';

describe('window titles', () => {
  it.each([
    ['main', 'Bible', '  ', 'Scrollwick \u2013 Bible', 'Bible'],
    ['main', 'Bible', 'John 3', 'Scrollwick \u2013 Bible \u2013 John 3', 'Bible \u2013 John 3'],
    ['main', null, null, 'Scrollwick', 'Scrollwick'],
    ['bible-m1abc', '', 'John 3', 'Scrollwick \u2013 John 3', 'John 3'],
    ['panel-note-7', null, null, '', 'Scrollwick'],
    ['panel-explorer-lx2', 'Explore', null, 'Explore', 'Explore'],
    ['notebook', 'Notebook', 42, 'Scrollwick \u2013 Notebook', 'Notebook'],
  ])('in %s, %j and %j give the page title %j and the host title %j', (kind, title, subtitle, page, host) => {
    expect(composeTitles('Scrollwick', title, subtitle, kind === 'main' ? 'bible' : kind.split('-')[0])).toEqual({ page, host });
  });

  it('writes the page title and hands the host title to the host window', async () => {
    const hostTitles: string[] = [];
    const title = new WindowTitle('Scrollwick', 'panel-note-7', async (text) => void hostTitles.push(text));
    title.set('Note', 'Draft');
    expect(document.title).toBe('Note \u2013 Draft');
    title.setSubtitle(null);
    expect(document.title).toBe('Note');
    expect(hostTitles).toEqual(['Note \u2013 Draft', 'Note']);
  });

  it('lays a sheet\'s subtitle over the screen\'s and gives the screen\'s back when the sheet closes', () => {
    const title = new WindowTitle('Scrollwick', 'main', null);
    title.set('Bible', 'Genesis 1');
    const note = title.overlay();
    note.set('Draft');
    expect(document.title).toBe('Scrollwick \u2013 Bible \u2013 Draft');
    // The reader moves on beneath the open sheet.
    title.set('Bible', 'Genesis 2');
    expect(title.subtitle).toBe('Draft');
    const second = title.overlay('Other');
    note.release();
    expect(title.subtitle).toBe('Other');
    second.release();
    second.release();
    expect(document.title).toBe('Scrollwick \u2013 Bible \u2013 Genesis 2');
    note.set('Late');
    expect(title.subtitle).toBe('Genesis 2');
  });
});
