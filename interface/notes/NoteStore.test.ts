import { describe, expect, it, vi } from 'vitest';
import { RequestFailedError } from '../data/errors';
import { deferred, requestRoad, settle, sharedStorage, type Responder } from '../markings/testing';
import { Note, UNTITLED_NOTE } from './Note';
import { createNoteStore, NOTES_KEY, type NoteWindows } from './NoteStore';
import {
  CreateNoteRequest,
  DeleteNoteRequest,
  LockNoteRequest,
  NotesRequest,
  UnlockNoteRequest,
  UpdateNoteRequest,
} from './requests';

const raw = (id: string, extra: Record<string, unknown> = {}) => ({ id, title: `Note ${id}`, plaintext: `Body ${id}`, ...extra });
const page = (ids: string[], current: number, last: number) => ({
  data: ids.map((id) => raw(id)),
  meta: { notebooks: [{ id: 'nb', title: 'Book' }], pagination: { current_page: current, last_page: last } },
});

function setup(options: { stored?: Record<string, unknown>; responder?: Responder } = {}) {
  const storage = sharedStorage(options.stored);
  const road = requestRoad(options.responder ?? (() => undefined));
  const markings = { removeByNoteId: vi.fn(async () => undefined) };
  const logger = { error: vi.fn(), warn: vi.fn() };
  const store = createNoteStore({ storage: storage.windowView(), send: road.send, markings: () => markings, logger });
  return { store, storage, road, markings, logger };
}

describe('Note', () => {
  it.each([
    [{ title: '' }, UNTITLED_NOTE],
    [{ title: '   ' }, UNTITLED_NOTE],
    [{}, UNTITLED_NOTE],
    [{ title: 7 }, UNTITLED_NOTE],
    [{ title: '  Psalm 23 ' }, 'Psalm 23'],
  ])('titles %j as %s', (fields, title) => {
    expect(Note.toMetadata(fields).title).toBe(title);
  });

  it('fills the defaults and keeps what it does not know', () => {
    const line = 'x'.repeat(200);
    const note = Note.fromApi({ id: 'n1', plaintext: `\n  \n${line}\nmore`, extra: 1, lock: 0 });
    expect(note).toMatchObject({
      id: 'n1',
      account_id: '',
      excerpt: 'x'.repeat(140),
      notebook_id: null,
      annotation_id: null,
      created_at: '1970-01-01T00:00:00.000Z',
      updated_at: '1970-01-01T00:00:00.000Z',
      deleted_at: null,
      content: '',
      extra: 1,
    });
    expect('lock' in note).toBe(false);
    expect(Note.toMetadata({ created_at: 'C', excerpt: ' given ', lock: { by: 'd' } })).toMatchObject({ updated_at: 'C', excerpt: 'given', lock: { by: 'd' } });
  });
});

describe('NoteStore lists and storage', () => {
  it('refreshes page 1 into the recents; other pages leave them; last page sends nothing', async () => {
    const { store, road } = setup();
    road.answer((r) => (r instanceof NotesRequest ? page(r.page === 1 ? ['a', 'b'] : ['c'], r.page, 2) : undefined));
    await store.refresh();
    expect(store.recent().map((n) => n.id)).toEqual(['a', 'b']);
    await store.nextPage();
    expect(store.list().map((n) => n.id)).toEqual(['c']);
    expect(store.recent().map((n) => n.id)).toEqual(['a', 'b']);
    expect(store.notebooks).toEqual([{ id: 'nb', title: 'Book' }]);
    await store.nextPage();
    expect(road.names()).toEqual(['NotesRequest', 'NotesRequest']);
    expect((road.sent[0] as NotesRequest).buildQueryString()).toBe('?include%5B%5D=meta&page=1&max=10');
    road.answer(() => {
      throw new Error('offline');
    });
    expect((await store.previousPage()).map((n) => n.id)).toEqual(['c']);
  });

  it('upserts in place, or first in the recents cut to ten', () => {
    const { store } = setup();
    for (let i = 0; i < 10; i++) store.upsertNote(Note.toMetadata(raw(`n${i}`)));
    store.upsertNote(Note.toMetadata(raw('n5', { title: 'Changed' })));
    expect(store.recentNotes[4]).toMatchObject({ id: 'n5', title: 'Changed' });
    store.upsertNote(Note.toMetadata(raw('new')));
    expect(store.recentNotes.map((n) => n.id)).toEqual(['new', 'n9', 'n8', 'n7', 'n6', 'n5', 'n4', 'n3', 'n2', 'n1']);
    expect(store.notes.at(-1)?.id).toBe('new');
  });

  it('hides deleted notes from every read', () => {
    const { store } = setup();
    store.upsertNote(Note.toMetadata(raw('gone', { deleted_at: '2024-01-01T00:00:00Z' })));
    expect([store.list(), store.recent(), store.get('gone'), store.notes.length]).toEqual([[], [], null, 1]);
  });

  it.each([
    ['the versioned form', { state: { notes: [raw('a')], recentNotes: [], notebooks: [], pagination: { current_page: 2 } }, version: 1 }, ['a'], { current_page: 2 }],
    ['the older plain form', { notes: [raw('a')], recentNotes: [raw('a')] }, ['a'], null],
    ['an unknown shape', ['nonsense'], [], null],
    ['lists that are not lists', { state: { notes: 'x', pagination: null }, version: 1 }, [], null],
  ])('loads %s', async (_name, stored, ids, pagination) => {
    const { store } = setup({ stored: { [NOTES_KEY]: stored } });
    await store.load();
    expect(store.notes.map((n) => n.id)).toEqual(ids);
    expect(store.pagination).toEqual(pagination);
    expect(Array.isArray(store.notebooks)).toBe(true);
  });

  it('saves changes once loaded, and windows follow each other without echoing', async () => {
    const storage = sharedStorage();
    const road = requestRoad();
    const one = createNoteStore({ storage: storage.windowView(), send: road.send }).watch();
    const twoView = storage.windowView();
    const set = vi.spyOn(twoView, 'set');
    const two = createNoteStore({ storage: twoView, send: road.send }).watch();
    two.followStorage();
    one.upsertNote(Note.toMetadata(raw('early')));
    await settle();
    expect(storage.value(NOTES_KEY)).toBeUndefined();
    await Promise.all([one.load(), two.load()]);
    one.upsertNote(Note.toMetadata(raw('a')));
    await one.save();
    await settle();
    expect(storage.value(NOTES_KEY)).toMatchObject({ version: 1, state: { notes: [{ id: 'a' }], pagination: null } });
    expect(two.list().map((n) => n.id)).toEqual(['a']);
    expect(set).not.toHaveBeenCalled();
  });

  it('clears the account: empty lists, key removed, emptied state written back by its watch', async () => {
    const { store, storage } = setup({ stored: { [NOTES_KEY]: { state: { notes: [raw('a')] }, version: 1 } } });
    store.watch();
    await store.load();
    store.setActiveNote('a');
    await expect(store.clearLocalAccountData()).resolves.toBe(true);
    expect([store.notes, store.activeNoteId]).toEqual([[], null]);
    await settle();
    expect(storage.value(NOTES_KEY)).toEqual({ state: { notes: [], recentNotes: [], notebooks: [], pagination: null }, version: 1 });
  });
});

describe('NoteStore single notes', () => {
  it('opens a note, keeping the cached title when the service sends none', async () => {
    const { store, road } = setup();
    store.upsertNote(Note.toMetadata(raw('a', { title: 'Cached' })));
    road.answer(() => ({ data: { id: 'a', title: null, content: '<p>x</p>', plaintext: 'x' } }));
    await expect(store.openNote('a')).resolves.toMatchObject({ title: 'Cached', content: '<p>x</p>' });
    road.answer(() => ({ data: { id: 'a', title: '' } }));
    await expect(store.openNote('a')).resolves.toMatchObject({ title: UNTITLED_NOTE });
    expect(store.activeNoteId).toBe('a');
  });

  it.each([
    ['a 404 from the service', new RequestFailedError(404, { message: 'Note not found.' }), true, true],
    ['a 404 without the service body', new RequestFailedError(404, null), true, false],
    ['a 500', new RequestFailedError(500, {}), false, false],
  ])('on %s the caller sees the failure', async (_name, failure, dropped, markingsRemoved) => {
    const { store, road, markings } = setup();
    store.upsertNote(Note.toMetadata(raw('a')));
    road.answer(() => {
      throw failure;
    });
    await expect(store.openNote('a')).rejects.toBe(failure);
    expect(store.get('a') === null).toBe(dropped);
    expect(markings.removeByNoteId.mock.calls.length > 0).toBe(markingsRemoved);
  });

  it('creates and updates through the service, upserting the answer', async () => {
    const { store, road } = setup();
    road.answer((r) => {
      if (r instanceof CreateNoteRequest) return { data: { id: 'new', ...r.body } };
      if (r instanceof UpdateNoteRequest) return { data: { id: r.id, ...r.body } };
    });
    const body = { title: 'T', content: '<p>b</p>', plaintext: 'b' };
    await expect(store.createNote(body)).resolves.toMatchObject({ id: 'new', title: 'T', excerpt: 'b' });
    await store.updateNote('new', { ...body, title: 'U' });
    expect(store.recent()).toHaveLength(1);
    expect(store.get('new')?.title).toBe('U');
    expect(store.activeNoteId).toBe('new');
  });

  it('deletes only after the service agreed, then drops the note and its markings', async () => {
    const { store, road, markings, logger } = setup();
    store.upsertNote(Note.toMetadata(raw('a')));
    road.answer(() => {
      throw new RequestFailedError(403, null);
    });
    await expect(store.deleteNote('a')).rejects.toMatchObject({ status: 403 });
    expect(store.get('a')).not.toBeNull();
    expect(markings.removeByNoteId).not.toHaveBeenCalled();
    road.answer(() => undefined);
    markings.removeByNoteId.mockRejectedValueOnce(new Error('boom'));
    await expect(store.deleteNote('a')).resolves.toBe(true);
    expect(store.get('a')).toBeNull();
    expect(logger.error).toHaveBeenCalledWith('Failed to remove marking for a deleted note.', expect.any(Error));
  });
});

/** Several windows whose note stores reach the main window's store directly, as answered calls would. */
function windows(open = new Set(['main', 'A', 'B'])) {
  const road = requestRoad((r) => (r instanceof LockNoteRequest || r instanceof UnlockNoteRequest ? { data: raw(r.id) } : undefined));
  const shown: string[] = [];
  const stores = new Map<string, ReturnType<typeof createNoteStore>>();
  const portFor = (label: string): NoteWindows => ({
    label,
    invoke: async (target, service, method, ...args) => {
      expect([target, service]).toEqual(['main', 'notes']);
      const main = stores.get('main')!;
      return (main[method as 'claim'] as (...a: unknown[]) => unknown).apply(main, args);
    },
    ensureVisible: async (target) => void shown.push(target),
    isOpen: async (target) => open.has(target),
  });
  for (const label of open) {
    stores.set(label, createNoteStore({ storage: sharedStorage().windowView(), send: road.send, windows: portFor(label) }));
  }
  return { road, shown, open, store: (label: string) => stores.get(label)! };
}

describe('note locks across windows', () => {
  it('lets one of two windows claiming at once own the note; the other brings it forward', async () => {
    const w = windows();
    const [a, b] = await Promise.all([w.store('A').lockNote('n'), w.store('B').lockNote('n')]);
    expect([a?.id ?? null, b]).toEqual(['n', null]);
    expect(w.shown).toEqual(['A']);
    expect(w.road.names()).toEqual(['LockNoteRequest']);
    await expect(w.store('B').focusOwner('n')).resolves.toBe(true);
    await expect(w.store('A').focusOwner('n')).resolves.toBe(false);
  });

  it('gives a stale owner’s note to the next claim', async () => {
    const w = windows();
    await w.store('A').lockNote('n');
    w.open.delete('A');
    await expect(w.store('B').focusOwner('n')).resolves.toBe(false);
    await expect(w.store('B').lockNote('n')).resolves.toMatchObject({ id: 'n' });
    expect(w.store('main').owners.get('n')).toBe('B');
  });

  it('releases the claim of a refused lock, so another window may try at once', async () => {
    const w = windows();
    w.road.answer(() => {
      throw new RequestFailedError(409, { message: 'Locked by another device.' });
    });
    await expect(w.store('A').lockNote('n')).rejects.toMatchObject({ status: 409 });
    expect(w.store('main').owners.has('n')).toBe(false);
    expect(w.store('A').locked.has('n')).toBe(false);
  });

  it('unlocks only what it holds; a hand-off sends no unlock and the receiver locks again', async () => {
    const w = windows();
    await expect(w.store('A').unlockNote('n')).resolves.toBeNull();
    await w.store('A').lockNote('n');
    w.store('A').handOff('n');
    await settle();
    await w.store('B').lockNote('n');
    await expect(w.store('A').unlockNote('n')).resolves.toBeNull();
    await w.store('B').unlockAll();
    await settle();
    expect(w.road.names()).toEqual(['LockNoteRequest', 'LockNoteRequest', 'UnlockNoteRequest']);
    expect(w.store('main').owners.size).toBe(0);
  });

  it('drops the hold of a note it deletes', async () => {
    const w = windows();
    await w.store('A').lockNote('n');
    await w.store('A').deleteNote('n');
    await settle();
    expect([w.store('A').locked.size, w.store('main').owners.size]).toEqual([0, 0]);
    expect(w.road.sent.at(-1)).toBeInstanceOf(DeleteNoteRequest);
  });

  it('decides a claim only after the one before it recorded its owner', async () => {
    const w = windows();
    const main = w.store('main');
    await main.claim('n', 'A');
    w.open.delete('A');
    // A slow check of the stale owner: without claims in turn, both would replace it.
    const gate = deferred<void>();
    const port = (main as unknown as { windows: NoteWindows }).windows;
    port.isOpen = async (label) => (await gate.promise, w.open.has(label));
    const both = Promise.all([main.claim('n', 'B'), main.claim('n', 'main')]);
    gate.resolve();
    await expect(both).resolves.toEqual(['B', 'B']);
  });
});
