// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { proxy } from 'valtio/vanilla';
import { Container, setContainer } from '../framework/container';
import { StorageRepository } from '../framework/storage';
import { MenuState, Stage } from './stage';
import { Sheets, type MenuEntry, type PackedSheet, type SheetWindows } from './sheets';

/** The window layer as sheets see it, recording every call; host windows are given. */
function fakeWindows(hosts: { id: string; title: string }[] = [], followed: string | null = null) {
  const calls: unknown[][] = [];
  const menus: MenuEntry[][] = [];
  const windows: SheetWindows = {
    panel: async (sheet, options) => void calls.push(['panel', sheet, options]),
    invoke: async (...args) => void calls.push(['invoke', ...args]),
    pin: async (id, sheet, options) => void calls.push(['pin', id, sheet, options]),
    hosts: async () => hosts,
    close: async () => void calls.push(['close']),
    popupMenu: async (entries) => void menus.push(entries),
    followed: () => followed,
  };
  return { windows, calls, menus };
}

const settle = () => new Promise((done) => setTimeout(done, 0));
let container: Container;
let handedOff: unknown[];

beforeEach(() => {
  localStorage.clear();
  container = new Container();
  handedOff = [];
  container.instance('storage', new StorageRepository());
  container.instance('notes', { handOff: (id: unknown) => handedOff.push(id) });
  setContainer(container);
});
afterEach(() => {
  setContainer(null);
  Sheets.connect(null);
});

const makeStage = () => proxy(new Stage(proxy(new MenuState())));

describe('leaving sheets', () => {
  it('builds panel addresses from packed sheets', () => {
    expect(Sheets.url('sheet-explorer', Sheets.pack('sheet-explorer', {}))).toBe('/?panel=sheet-explorer&options=%7B%22props%22%3A%7B%7D%7D');
    expect(Sheets.pack('sheet-note', { variant: 'editor', props: { noteId: 3 } })).toEqual({ variant: 'editor', props: { noteId: 3 } });
    expect(Sheets.canLeave('sheet-preferences')).toBe(false);
    expect(Sheets.canLeave('constructor')).toBe(false);
  });

  it('pops a note out after handing its lock off; an explorer follows a Bible window only', async () => {
    const { windows, calls } = fakeWindows();
    Sheets.connect(windows);
    const verses = [{ vx: 43003016 }];
    await Sheets.popOut('sheet-note', { variant: 'editor', props: { noteId: 9 } });
    await Sheets.popOut('sheet-explorer', { props: { verses } });
    (window as { __SWK_HOST__?: unknown }).__SWK_HOST__ = { label: 'notebook', os: null };
    try {
      await Sheets.popOut('sheet-explorer', { props: { verses } });
    } finally {
      delete (window as { __SWK_HOST__?: unknown }).__SWK_HOST__;
    }
    expect(handedOff).toEqual([9]);
    expect(calls).toEqual([
      ['panel', 'sheet-note', { variant: 'editor', props: { noteId: 9 } }],
      ['panel', 'sheet-explorer', { props: { verses, follow: 'main' } }],
      ['panel', 'sheet-explorer', { props: { verses } }],
    ]);
  });

  it('moves a sheet with two answered calls to the target window', async () => {
    const { windows, calls } = fakeWindows();
    Sheets.connect(windows);
    await Sheets.moveTo('bible-x', 'sheet-note', { props: { noteId: 4 } });
    expect(handedOff).toEqual([4]);
    expect(calls).toEqual([
      ['invoke', 'bible-x', 'window', 'sheet', 'sheet-note', { props: { noteId: 4 } }],
      ['invoke', 'bible-x', 'window', 'ensureWindowIsVisible'],
    ]);
  });

  it('offers a new window and the other host windows, never panels or the tray', async () => {
    const hosts = [
      { id: 'main', title: 'Bible' },
      { id: 'notebook', title: 'Notebook' },
      { id: 'panel-note-1', title: 'Note' },
      { id: 'tray', title: 'Tray' },
    ];
    const { windows, menus } = fakeWindows(hosts);
    Sheets.connect(windows);
    await Sheets.chooseWindow('sheet-note', { props: {} });
    // This page is "main" in tests, so it is left out.
    expect(menus[0].map(({ id, text }) => [id, text])).toEqual([
      ['sheet_new_window', 'Open in New Window'],
      ['sheet_move_notebook', 'Move to Notebook'],
    ]);
  });

  it.each([
    ['sheet-explorer', [['pin_main', 'Pin to Bible'], ['pin_bible-k2', 'Pin to John 3']]],
    ['sheet-note', [['pin_main', 'Pin to Bible'], ['pin_bible-k2', 'Pin to John 3'], ['pin_notebook', 'Pin to Notebook']]],
  ])('lists the windows %s pins to', async (name, expected) => {
    const hosts = [
      { id: 'main', title: 'Bible' },
      { id: 'bible-k2', title: 'John 3' },
      { id: 'notebook', title: 'Notebook' },
      { id: 'panel-explorer-3', title: 'Explore' },
      { id: 'tray', title: '' },
    ];
    const { windows, menus, calls } = fakeWindows(hosts);
    Sheets.connect(windows);
    await Sheets.pin(name, { props: {} });
    expect(menus[0].map(({ id, text }) => [id, text])).toEqual(expected);
    await menus[0][0].action();
    expect(calls).toEqual([['pin', 'main', name, { props: {} }]]);
  });

  it('pins a following panel straight to the window it follows', async () => {
    const { windows, menus, calls } = fakeWindows([], 'bible-k2');
    Sheets.connect(windows);
    await Sheets.pin('sheet-explorer', { props: { verses: [] } });
    expect(menus).toEqual([]);
    expect(calls).toEqual([['pin', 'bible-k2', 'sheet-explorer', { props: { verses: [] } }]]);
  });
});

describe('the sheet a window keeps', () => {
  it('restores the stored sheet, then stores each change, and forgets sheets that may not be kept', async () => {
    localStorage.setItem('sheet:main', JSON.stringify({ name: 'sheet-note', options: { variant: 'editor', props: { noteId: 5 } } }));
    const stage = makeStage();
    const stop = await Sheets.restore(stage);
    expect(stage.stack.sheet()).toMatchObject({ component: 'sheet-note', variant: 'editor', props: { noteId: 5 } });

    stage.popSheet().pushSheet('sheet-explorer', { props: { verses: [{ vx: 1001001 }] } });
    await settle();
    expect(JSON.parse(localStorage.getItem('sheet:main')!)).toEqual({ name: 'sheet-explorer', options: { props: { verses: [{ vx: 1001001 }] } } });

    // A note being created is never kept; nor is a sheet that cannot leave.
    stage.popSheet().pushSheet('sheet-note', { props: { create: true } });
    await settle();
    expect(localStorage.getItem('sheet:main')).toBeNull();
    stage.pushSheet('sheet-explorer', {}).pushSheet('sheet-preferences', {});
    await settle();
    expect(localStorage.getItem('sheet:main')).toBeNull();
    stop();
  });

  it('boots a panel from its address, titles it, and closes the window once its sheet is gone', async () => {
    const title: string[] = [];
    container.instance('title', { set: (text: string) => title.push(text) });
    const { windows, calls } = fakeWindows();
    Sheets.connect(windows);
    const stage = makeStage();
    const options: PackedSheet = { props: { noteId: 8 } };
    const stop = await Sheets.boot(stage, `?${new URLSearchParams({ panel: 'sheet-note', options: JSON.stringify(options) })}`);
    expect(title).toEqual(['Note']);
    expect(stage.stack.sheet()).toMatchObject({ component: 'sheet-note', props: { noteId: 8 } });
    expect(calls).toEqual([]);
    stage.popSheet();
    await settle();
    expect(calls).toEqual([['close']]);
    stop?.();
  });

  it.each([
    ['a sheet that cannot leave', '?panel=sheet-preferences'],
    ['no panel at all', ''],
  ])('a panel address naming %s opens nothing', async (_case, search) => {
    const stage = makeStage();
    expect(await Sheets.boot(stage, search)).toBeNull();
    expect(stage.stack.state).toEqual([]);
  });

  it('stops a panel boot whose options are not JSON, leaving the window open', async () => {
    const { windows, calls } = fakeWindows();
    Sheets.connect(windows);
    const stage = makeStage();
    await expect(Sheets.boot(stage, '?panel=sheet-note&options=%7Bnope')).rejects.toThrow(SyntaxError);
    expect(stage.stack.state).toEqual([]);
    expect(calls).toEqual([]);
  });
});
