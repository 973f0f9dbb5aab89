// The note sheet: one note (or a new one) in the rich-text editor. It loads the note, takes its
// edit lock, saves, shares and deletes it, and never lets unsaved text go without asking.
import { useCallback, useContext, useEffect, useRef, useState, type KeyboardEvent as KeyPress, type ReactNode } from 'react';
import { ApplicationContext } from '../framework/react';
import { ShareIcon, TrashIcon } from '../assets/icons';
import { LoadingIndicator, afterFrames } from '../reader/utils';
import { writeClipboard } from '../reader/clipboard';
import type { Stage } from '../shell/stage';
import type { TitleOverlay, WindowTitle } from '../shell/title';
import { toast } from '../shell/toasts';
import { matches, parseHotkey } from '../framework/hotkeys';
import { NoteEditor, type NoteEditorHandle } from './editor/NoteEditor';
import type { HighlightPreferences } from './editor/toolbar';
import { ClockIcon, SaveIcon } from './icons';
import type { FullNote } from './Note';
import type { NoteStore } from './NoteStore';
import { emptyNote, isNoteDirty, noteSnapshot, readingMinutes, shareText, withEdit, type NoteSnapshot, type WorkingNote } from './sheet';

export interface NoteSheetProps {
  noteId?: string | null;
  edit?: boolean;
  create?: boolean;
  initialTitle?: string | null;
  onCreate?: ((note: FullNote) => unknown) | null;
  close?: (fn?: () => unknown) => void;
  setOnDirtyCloseAttempt?: (fn: (() => unknown) | null) => void;
  setDirty?: (dirty: boolean) => void;
  popOut?: ReactNode;
}

const SAVE_KEY = parseHotkey('mod+s');

const messageOf = (error: unknown, fallback: string): string => {
  const message = error instanceof Error ? error.message : typeof error === 'string' ? error : '';
  return message.trim() !== '' ? message : fallback;
};

function ReadingTime({ minutes }: { minutes: number }) {
  const [shown, setShown] = useState(false);
  const label = `${minutes} min reading`;
  useEffect(() => {
    if (!shown) return;
    const hide = () => setShown(false);
    const key = (event: KeyboardEvent) => event.key === 'Escape' && hide();
    window.addEventListener('scroll', hide, true);
    window.addEventListener('resize', hide);
    window.addEventListener('pointerdown', hide, true);
    window.addEventListener('keydown', key);
    return () => {
      window.removeEventListener('scroll', hide, true);
      window.removeEventListener('resize', hide);
      window.removeEventListener('pointerdown', hide, true);
      window.removeEventListener('keydown', key);
    };
  }, [shown]);
  return (
    <span className="relative shrink-0">
      <button
        type="button"
        aria-label={label}
        onMouseEnter={() => setShown(true)}
        onMouseLeave={() => setShown(false)}
        onFocus={() => setShown(true)}
        onBlur={() => setShown(false)}
        className="flex h-8 items-center gap-1 rounded-full px-2 text-xs text-dark-gray"
      >
        <ClockIcon className="size-4" />
        {label}
      </button>
      {shown ? (
        <span role="tooltip" className="absolute top-full left-1/2 z-50 mt-2 -translate-x-1/2 rounded-md bg-dark px-2 py-1 text-xs whitespace-nowrap text-white">
          {label}
        </span>
      ) : null}
    </span>
  );
}

export function NoteSheet({
  noteId = null,
  edit = false,
  create = false,
  initialTitle = null,
  onCreate = null,
  close = () => {},
  setOnDirtyCloseAttempt = () => {},
  setDirty = () => {},
  popOut = null,
}: NoteSheetProps) {
  const container = useContext(ApplicationContext);
  const store = container?.bound('notes') ? container.make<NoteStore>('notes') : null;
  const stage = container?.bound('stage') ? container.make<Stage>('stage') : null;
  const title = container?.bound('title') ? container.make<WindowTitle>('title') : null;
  const preferences = container?.bound('preferences') ? container.make<HighlightPreferences>('preferences') : null;

  const [note, setNote] = useState<WorkingNote>(() => emptyNote(initialTitle));
  const [snapshot, setSnapshot] = useState<NoteSnapshot>(() => noteSnapshot(emptyNote(initialTitle)));
  const [loading, setLoading] = useState(false);
  const [busy, setBusy] = useState(false);
  const [editable, setEditable] = useState(create || edit);
  const [message, setMessage] = useState<string | null>(null);
  const [focusEditor, setFocusEditor] = useState(() => create && !!initialTitle);
  const titleField = useRef<HTMLInputElement>(null);
  const body = useRef<NoteEditorHandle>(null);
  // Set at once, so a held or repeated save key sends one request.
  const saving = useRef(false);
  /** The note whose lock this sheet holds, if any. */
  const holding = useRef<string | null>(null);
  const dirty = isNoteDirty(note, snapshot);
  const dirtyRef = useRef(dirty);
  dirtyRef.current = dirty;
  const noteRef = useRef(note);
  noteRef.current = note;

  const adopt = useCallback((next: WorkingNote) => {
    setNote(next);
    setSnapshot(noteSnapshot(next));
  }, []);

  // Load: a new note, a missing id, or the note from the service and then its lock.
  useEffect(() => {
    let current = true;
    setDirty(false);
    if (create) {
      store?.setActiveNote(null);
      adopt(emptyNote(initialTitle));
      setEditable(true);
      setLoading(false);
      setMessage(null);
      if (initialTitle) setFocusEditor(true);
      else afterFrames(() => titleField.current?.focus({ preventScroll: true }));
      return () => {
        current = false;
      };
    }
    if (!noteId || !store) {
      setEditable(false);
      setMessage('A note id is required.');
      setLoading(false);
      return () => {
        current = false;
      };
    }
    setLoading(true);
    setEditable(edit);
    setMessage(null);
    void (async () => {
      let loaded: FullNote;
      try {
        loaded = await store.openNote(noteId);
      } catch (error) {
        if (!current) return;
        setEditable(false);
        setMessage(messageOf(error, 'Failed to load note.'));
        setLoading(false);
        return;
      }
      if (!current) return;
      adopt(loaded);
      setEditable(false);
      try {
        const locked = await store.lockNote(noteId);
        if (!current) {
          // The sheet went away while the lock was on its way: give it straight back.
          if (locked) void store.unlockNote(noteId).catch(() => undefined);
          return;
        }
        if (locked === null) {
          setLoading(false);
          close();
          return;
        }
        holding.current = noteId;
        setEditable(true);
      } catch (error) {
        if (!current) return;
        setMessage(messageOf(error, 'This note could not be locked for editing.'));
      }
      setLoading(false);
    })();
    return () => {
      current = false;
      setDirty(false);
      const held = holding.current;
      holding.current = null;
      if (held && store) void store.unlockNote(held).catch(() => undefined);
    };
    // The opener's callbacks and title are read once per note.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [create, noteId, store]);

  useEffect(() => {
    setDirty(dirty);
  }, [dirty, setDirty]);

  // The window's subtitle follows the working title while the sheet is open; closed, the screen's
  // own subtitle (the passage read beneath) shows again.
  const overlay = useRef<TitleOverlay | null>(null);
  useEffect(() => {
    const laid = title?.overlay() ?? null;
    overlay.current = laid;
    return () => {
      laid?.release();
      overlay.current = null;
    };
  }, [title]);
  useEffect(() => {
    const trimmed = (note.title ?? '').trim();
    overlay.current?.set(trimmed === '' ? null : trimmed);
  }, [note.title, title]);

  const save = useCallback(async (): Promise<boolean> => {
    const working = noteRef.current;
    const body = { title: (working.title ?? '').trim(), content: working.content, plaintext: working.plaintext };
    if (body.title === '' || body.plaintext.trim() === '') {
      setMessage('A title and note content are required.');
      toast.error('A title and note content are required.');
      return false;
    }
    if (!store || saving.current) return false;
    saving.current = true;
    setBusy(true);
    try {
      const wasNew = !working.id;
      const saved = wasNew ? await store.createNote(body) : await store.updateNote(working.id as string, body);
      adopt(saved);
      dirtyRef.current = false;
      setDirty(false);
      if (wasNew && saved.id && onCreate) {
        try {
          await onCreate(saved);
        } catch {
          // The note is saved; attaching it is the opener's business.
        }
      }
      toast.success('Note saved.');
      close();
      return true;
    } catch (error) {
      toast.error(messageOf(error, 'Failed to save note.'));
      return false;
    } finally {
      saving.current = false;
      setBusy(false);
    }
  }, [adopt, close, onCreate, setDirty, store]);

  // Closing a dirty sheet asks first.
  useEffect(() => {
    setOnDirtyCloseAttempt(() => {
      if (!dirtyRef.current) return close();
      stage?.pushModal('modal-confirm', {
        props: {
          title: 'Unsaved Changes',
          text: 'Do you want to save your changes?',
          yesLabel: 'Save changes',
          noLabel: 'Discard',
          yesAction: () => save(),
          noAction: () => {
            dirtyRef.current = false;
            setDirty(false);
            close();
          },
        },
      });
    });
    return () => setOnDirtyCloseAttempt(null);
  }, [close, save, setDirty, setOnDirtyCloseAttempt, stage]);

  const remove = () => {
    const id = note.id;
    if (!id || !store) return;
    stage?.pushModal('modal-delete', {
      props: {
        title: 'Delete this note',
        text: 'You are about to delete this note. This action cannot be undone.',
        label: 'Delete',
        action: async () => {
          setBusy(true);
          try {
            await store.deleteNote(id);
            holding.current = null;
            dirtyRef.current = false;
            setDirty(false);
            toast.success('Note deleted.');
            close();
          } catch (error) {
            toast.error(messageOf(error, 'Failed to delete note.'));
          } finally {
            setBusy(false);
          }
        },
      },
    });
  };

  const share = async () => {
    const text = shareText(note);
    try {
      if (typeof navigator !== 'undefined' && typeof navigator.share === 'function') {
        await navigator.share({ text });
        toast.success('Note shared.');
      } else {
        await writeClipboard(text);
        toast.success('Note copied.');
      }
    } catch {
      // A cancelled share or a refused clipboard ends here.
    }
  };

  const readOnly = !editable;

  // The save key anywhere in the sheet saves a changed note; a clean one has nothing to send.
  const onKeyDown = (event: KeyPress) => {
    if (!matches(event.nativeEvent, SAVE_KEY)) return;
    event.preventDefault();
    if (!event.repeat && !readOnly && !loading && dirtyRef.current) void save();
  };

  // Enter or Tab in the title goes on to the body, where the next keys are typed.
  const onTitleKeyDown = (event: KeyPress<HTMLInputElement>) => {
    if (event.nativeEvent.isComposing || event.ctrlKey || event.altKey || event.metaKey) return;
    if (event.key !== 'Enter' && !(event.key === 'Tab' && !event.shiftKey)) return;
    event.preventDefault();
    body.current?.focusAt('start');
  };
  const tools = [
    { key: 'share', label: 'Share note', icon: <ShareIcon className="size-4 fill-current" title="" />, disabled: loading || busy, onClick: () => void share() },
    {
      key: 'delete',
      label: 'Delete note',
      icon: <TrashIcon className="size-4" title="" />,
      disabled: loading || busy || !note.id,
      className: loading || busy || !note.id ? 'opacity-40' : '',
      onClick: remove,
    },
  ];

  return (
    <div className="relative flex h-full min-h-0 flex-col gap-3 px-4 pb-4 text-dark dark:text-light" data-note-sheet={note.id ?? 'new'} onKeyDown={onKeyDown}>
      <div className="flex shrink-0 items-center gap-2">
        <input
          ref={titleField}
          value={note.title ?? ''}
          disabled={readOnly}
          placeholder="Title"
          aria-label="Note title"
          onChange={(event) => setNote((was) => ({ ...was, title: event.target.value }))}
          onKeyDown={onTitleKeyDown}
          className="min-w-0 flex-1 bg-transparent text-2xl font-bold outline-none placeholder:text-dark-gray disabled:opacity-100"
        />
        <ReadingTime minutes={readingMinutes(note.plaintext)} />
        {readOnly ? null : (
          <button
            type="button"
            aria-label="Save note"
            disabled={loading || busy}
            onClick={() => void save()}
            className="flex h-8 shrink-0 items-center gap-1 rounded-full bg-orange px-3 text-sm font-bold text-white disabled:opacity-50"
          >
            <SaveIcon className="size-4" />
            Save
          </button>
        )}
        {popOut}
      </div>
      <div className="min-h-0 flex-1">
        <NoteEditor
          ref={body}
          content={note.content}
          editable={!readOnly}
          autofocus={focusEditor}
          preferences={preferences}
          toolbarToolsEnd={tools}
          onUpdate={({ content, plaintext }) => setNote((was) => withEdit(was, content, plaintext))}
        />
      </div>
      {readOnly && message ? (
        <div role="alert" className="absolute inset-x-4 top-14 z-10 flex items-center gap-3 rounded-xl bg-light-gray p-4 text-sm shadow-lg dark:bg-darker-gray">
          <span aria-hidden="true" className="flex size-6 shrink-0 items-center justify-center rounded-full bg-red font-bold text-white">!</span>
          <span>{message}</span>
        </div>
      ) : null}
      {loading || busy ? (
        <div className="absolute inset-0 z-20 flex items-center justify-center bg-white/60 dark:bg-dark/60">
          <LoadingIndicator />
        </div>
      ) : null}
    </div>
  );
}
