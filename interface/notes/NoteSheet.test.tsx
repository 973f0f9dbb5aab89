// @vitest-environment jsdom
import { act, createElement } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { Container } from '../framework/container';
import { ApplicationScope } from '../framework/react';
import { deferred, settle } from '../markings/testing';
import { Note, type NoteMetadata } from './Note';
import { NoteSheet } from './NoteSheet';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root | null = null;
afterEach(() => {
  act(() => root?.unmount());
  root = null;
  document.body.innerHTML = '';
});

function mount(notes: object, props: Record<string, unknown>) {
  const container = new Container();
  container.instance('notes', notes);
  const element = document.createElement('div');
  document.body.append(element);
  root = createRoot(element);
  act(() => root!.render(createElement(ApplicationScope, { container }, createElement(NoteSheet, props))));
}

function fakeNotes(lock: Promise<NoteMetadata | null>) {
  return {
    setActiveNote: vi.fn(),
    openNote: vi.fn(async (id: string) => Note.fromApi({ id, title: 'T', content: '<p>x</p>', plaintext: 'x' })),
    lockNote: vi.fn(() => lock),
    unlockNote: vi.fn(async () => null),
  };
}

describe('the note sheet and its lock', () => {
  it('gives back a lock that arrives after the sheet went away', async () => {
    const lock = deferred<NoteMetadata | null>();
    const notes = fakeNotes(lock.promise);
    mount(notes, { noteId: 'n1' });
    await act(settle);
    expect(notes.lockNote).toHaveBeenCalledWith('n1');
    act(() => root!.unmount());
    root = null;
    lock.resolve(Note.toMetadata({ id: 'n1' }));
    await settle();
    expect(notes.unlockNote).toHaveBeenCalledWith('n1');
  });

  it('closes when another window owns the note, and unlocks a held note when it goes', async () => {
    const refused = fakeNotes(Promise.resolve(null));
    const close = vi.fn();
    mount(refused, { noteId: 'n1', close });
    await act(settle);
    expect(close).toHaveBeenCalled();
    act(() => root!.unmount());
    expect(refused.unlockNote).not.toHaveBeenCalled();

    const held = fakeNotes(Promise.resolve(Note.toMetadata({ id: 'n2' })));
    mount(held, { noteId: 'n2' });
    await act(settle);
    expect(document.querySelector('[aria-label="Save note"]')).not.toBeNull();
    act(() => root!.unmount());
    root = null;
    expect(held.unlockNote).toHaveBeenCalledWith('n2');
  });

  it('stays read-only with the failure when the lock is refused', async () => {
    const notes = fakeNotes(Promise.reject(new Error('The note is being edited on another device.')));
    mount(notes, { noteId: 'n1', edit: true });
    await act(settle);
    expect(document.querySelector('[role="alert"]')?.textContent).toContain('The note is being edited on another device.');
    expect(document.querySelector('[aria-label="Save note"]')).toBeNull();
    expect((document.querySelector('[aria-label="Note title"]') as HTMLInputElement).disabled).toBe(true);
  });
});

describe('the note sheet and its keys', () => {
  const typeTitle = (text: string) => {
    const field = document.querySelector('[aria-label="Note title"]') as HTMLInputElement;
    const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
    act(() => {
      setValue.call(field, text);
      field.dispatchEvent(new Event('input', { bubbles: true }));
    });
  };
  const press = (init: KeyboardEventInit) => {
    const field = document.querySelector('[aria-label="Note title"]') as HTMLInputElement;
    const event = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init });
    act(() => void field.dispatchEvent(event));
    return event;
  };

  it('saves a changed note on Ctrl+S once, however often the key repeats, and sends nothing for a clean one', async () => {
    const notes = {
      ...fakeNotes(Promise.resolve(Note.toMetadata({ id: 'n1' }))),
      updateNote: vi.fn(async (id: string, body: { title: string }) => Note.fromApi({ id, ...body, content: '<p>x</p>', plaintext: 'x' })),
    };
    const close = vi.fn();
    mount(notes, { noteId: 'n1', close });
    await act(settle);

    expect(press({ key: 's', code: 'KeyS', ctrlKey: true }).defaultPrevented).toBe(true);
    expect(notes.updateNote).not.toHaveBeenCalled();

    typeTitle('Psalm notes');
    press({ key: 's', code: 'KeyS', ctrlKey: true });
    press({ key: 's', code: 'KeyS', ctrlKey: true, repeat: true });
    press({ key: 's', code: 'KeyS', ctrlKey: true });
    await act(settle);
    expect(notes.updateNote.mock.calls).toEqual([['n1', { title: 'Psalm notes', content: '<p>x</p>', plaintext: 'x' }]]);
    expect(close).toHaveBeenCalled();
  });

  it('keeps Enter and Tab in the title from doing anything but moving on, and lets Shift+Tab go back', async () => {
    mount(fakeNotes(Promise.resolve(null)), { create: true });
    await act(settle);
    expect(press({ key: 'Enter', code: 'Enter' }).defaultPrevented).toBe(true);
    expect(press({ key: 'Tab', code: 'Tab' }).defaultPrevented).toBe(true);
    expect(press({ key: 'Tab', code: 'Tab', shiftKey: true }).defaultPrevented).toBe(false);
  });
});
