// The notebook: the recent notes in a strip and every note of the current list page, with
// filters, sorting and page buttons.
import { SegmentedTabs } from '../shell/views/SegmentedTabs';
import { useCallback, useContext, useEffect, useLayoutEffect, useRef, useState } from 'react';
import { ApplicationContext, useReactiveService } from '../framework/react';
import { PlusIcon } from '../assets/icons';
import { isNativeDesktop } from '../framework/platform';
import { Sheets } from '../shell/sheets';
import type { Stage } from '../shell/stage';
import type { WindowTitle } from '../shell/title';
import { toast } from '../shell/toasts';
import { ChevronIcon } from '../shell/views/icons';
import { ResetIcon } from './icons';
import { Note, type NoteMetadata } from './Note';
import { NoteCard } from './NoteCard';
import type { NoteStore } from './NoteStore';
import { pageNumbers } from './sheet';
import type { SearchPanelProps } from '../search/SearchPanel';

export type NoteFilter = 'all' | 'notes' | 'comments';
export type NoteSort = 'title' | 'date';

const byDate = (a: NoteMetadata, b: NoteMetadata) => (a.updated_at < b.updated_at ? 1 : a.updated_at > b.updated_at ? -1 : 0);

export function recentsOf(notes: readonly NoteMetadata[]): NoteMetadata[] {
  return [...notes].sort(byDate).slice(0, 10);
}

export function shownNotes(notes: readonly NoteMetadata[], filter: NoteFilter, sort: NoteSort): NoteMetadata[] {
  const kept = notes.filter((note) => (filter === 'all' ? true : filter === 'comments' ? Note.isComment(note) : !Note.isComment(note)));
  return sort === 'title' ? kept.sort((a, b) => a.title.localeCompare(b.title)) : kept.sort(byDate);
}

function ScrollIndicator({ strip, count }: { strip: React.RefObject<HTMLDivElement | null>; count: number }) {
  const [thumb, setThumb] = useState<{ width: number; left: number } | null>(null);
  const measure = useCallback(() => {
    const element = strip.current;
    if (!element || element.scrollWidth - element.clientWidth <= 1) return setThumb(null);
    const width = (element.clientWidth / element.scrollWidth) * 100;
    const left = (element.scrollLeft / (element.scrollWidth - element.clientWidth)) * (100 - width);
    setThumb({ width, left });
  }, [strip]);
  useLayoutEffect(() => {
    measure();
    const element = strip.current;
    element?.addEventListener('scroll', measure);
    window.addEventListener('resize', measure);
    return () => {
      element?.removeEventListener('scroll', measure);
      window.removeEventListener('resize', measure);
    };
  }, [measure, count, strip]);
  if (!thumb) return null;
  return (
    <div aria-hidden="true" className="relative mx-auto mt-2 h-1 w-24 rounded-full bg-light-gray dark:bg-darker-gray">
      <div className="absolute inset-y-0 rounded-full bg-dark-gray" style={{ width: `${thumb.width}%`, left: `${thumb.left}%` }} />
    </div>
  );
}

export function NotebookScreen() {
  const container = useContext(ApplicationContext);
  const store = useReactiveService<NoteStore>('notes');
  const stage = useReactiveService<Stage>('stage');
  const [loading, setLoading] = useState(false);
  const [filter, setFilter] = useState<NoteFilter>('all');
  const [sort, setSort] = useState<NoteSort>('title');
  const strip = useRef<HTMLDivElement>(null);
  const live = useCallback(() => container!.make<NoteStore>('notes'), [container]);
  const liveStage = useCallback(() => container!.make<Stage>('stage'), [container]);

  useEffect(() => {
    liveStage().setTitle('Notebook');
    if (container?.bound('title')) container.make<WindowTitle>('title').set('Notebook');
    void live().refresh().catch(() => undefined);
  }, [container, live, liveStage]);

  const withLoading = async (work: () => Promise<unknown>) => {
    setLoading(true);
    try {
      await work();
    } catch {
      // The cached lists stay.
    } finally {
      setLoading(false);
    }
  };

  const openSheet = (props: Record<string, unknown>) => liveStage().pushSheet('sheet-note', { variant: 'editor', props });
  const guarded = (id: string, then: () => unknown) => async () => {
    if (await live().focusOwner(id).catch(() => false)) return;
    await then();
  };
  const canPopOut = isNativeDesktop && Sheets.windows !== null;

  const recents = recentsOf(store.recent());
  const notes = shownNotes(store.list(), filter, sort);
  const notebooks = store.notebooks ?? [];
  const pagination = store.pagination;
  const current = pagination?.current_page ?? 1;
  const last = pagination?.last_page ?? 1;

  const goTo = (page: number) => {
    if (loading || page === current || page < 1 || page > last) return;
    void withLoading(() => live().page(page));
  };

  const remove = (note: NoteMetadata) => {
    const kind = Note.isComment(note) ? 'comment' : 'note';
    const Kind = kind === 'comment' ? 'Comment' : 'Note';
    liveStage().pushModal('modal-delete', {
      props: {
        title: `Delete ${kind}`,
        text: `You are about to delete this ${kind}. This action cannot be undone.`,
        label: 'Delete',
        action: async () => {
          try {
            await live().deleteNote(note.id);
            toast.success(`${Kind} deleted.`);
          } catch (error) {
            const message = error instanceof Error && error.message.trim() !== '' ? error.message : `Failed to delete ${kind}.`;
            toast.error(message);
          }
        },
      },
    });
  };

  const card = (note: NoteMetadata) => {
    const open = guarded(note.id, () => openSheet({ noteId: note.id, edit: false }));
    const notebook = note.notebook_id ? (notebooks.find((each) => each.id === note.notebook_id)?.title ?? '') : '';
    return (
      <NoteCard
        key={note.id}
        title={note.title}
        subtitle={notebook}
        type={Note.isComment(note) ? 'comment' : 'note'}
        onPrimaryAction={open}
        onOpenWindow={canPopOut ? guarded(note.id, () => Sheets.popOut('sheet-note', { variant: 'editor', props: { noteId: note.id, edit: false } })) : null}
        secondaryActions={[
          { id: 'open', label: 'Open', onClick: open },
          { id: 'edit', label: 'Edit', onClick: guarded(note.id, () => openSheet({ noteId: note.id, edit: true })) },
          { id: 'delete', label: 'Delete', tone: 'danger', onClick: () => remove(note) },
        ]}
      />
    );
  };

  const newNote = () => openSheet({ create: true, edit: true });
  const header = stage.getHeader({
    title: 'Notebook',
    showSearch: true,
    searchProps: { lockedFacet: 'note', allowLockedFacetBack: true, autoFocus: false } satisfies SearchPanelProps,
  });
  const footer = stage.showFooter ? stage.getFooter({}) : null;

  return (
    <div className="relative flex h-full flex-col bg-white text-dark dark:bg-dark dark:text-light">
      {header}
      <main id="notebook" className="min-h-0 flex-1 overflow-y-auto px-4 pt-32 pb-24 sm:pt-28">
        <section aria-label="Recents" className="mx-auto max-w-5xl">
          <div className="mb-3 flex items-center gap-2">
            <h2 className="text-lg font-bold">Recents</h2>
            <button
              type="button"
              aria-label="Refresh notes"
              disabled={loading}
              onClick={() => void withLoading(() => live().refresh())}
              className="flex size-8 items-center justify-center rounded-full text-dark hover:bg-light-gray disabled:text-dark-gray dark:text-light dark:hover:bg-darker-gray"
            >
              <ResetIcon className={`size-5 -scale-x-100 ${loading ? 'animate-[spin_1s_linear_infinite_reverse]' : ''}`} />
            </button>
            <span className="flex-1" />
            <button type="button" onClick={newNote} className="rounded-full bg-orange px-4 py-1.5 text-sm font-bold text-white">
              New Note
            </button>
          </div>
          <div ref={strip} className="hide-scrollbar flex gap-4 overflow-x-auto pb-1">
            {recents.length > 0 ? (
              recents.map(card)
            ) : (
              <button
                type="button"
                aria-label="New Note"
                onClick={newNote}
                className="flex aspect-[0.84] w-34 shrink-0 items-center justify-center rounded-xl border-2 border-dashed border-mid-gray text-dark-gray hover:text-orange sm:w-44 md:w-47 dark:border-dark-gray"
              >
                <PlusIcon className="size-10 fill-current" />
              </button>
            )}
          </div>
          <ScrollIndicator strip={strip} count={recents.length} />
        </section>
        <section aria-label="All notes" className="mx-auto mt-8 max-w-5xl">
          <div className="mb-3 flex flex-wrap items-center gap-2">
            <SegmentedTabs<NoteFilter> values={['all', 'notes', 'comments']} value={filter} onChange={setFilter} label="Filter notes and comments" />
            <span className="flex-1" />
            <button
              type="button"
              aria-label={`Sort by ${sort === 'title' ? 'date' : 'title'}`}
              onClick={() => setSort((was) => (was === 'title' ? 'date' : 'title'))}
              className="rounded-full bg-light-gray px-3 py-1 text-xs font-bold uppercase dark:bg-darker-gray"
            >
              {sort}
            </button>
          </div>
          {notes.length === 0 ? (
            <p className="py-8 text-center text-dark-gray">{filter === 'comments' ? 'No comments were found' : 'No notes were found'}</p>
          ) : (
            <div className="flex flex-wrap gap-4">{notes.map(card)}</div>
          )}
          {pagination && last > 1 ? (
            <nav aria-label="Notes pages" className="mt-6 flex items-center justify-center gap-1">
              <button type="button" aria-label="Previous page" disabled={loading || current <= 1} onClick={() => goTo(current - 1)} className="flex size-8 items-center justify-center rounded-full disabled:opacity-40">
                <ChevronIcon className="size-4" />
              </button>
              {pageNumbers(current, last).map((n) => (
                <button
                  key={n}
                  type="button"
                  aria-current={n === current ? 'page' : undefined}
                  disabled={n === current}
                  onClick={() => goTo(n)}
                  className={`size-8 rounded-full text-sm font-bold ${n === current ? 'bg-orange text-white' : 'hover:bg-light-gray dark:hover:bg-darker-gray'}`}
                >
                  {n}
                </button>
              ))}
              <button type="button" aria-label="Next page" disabled={loading || current >= last} onClick={() => goTo(current + 1)} className="flex size-8 items-center justify-center rounded-full disabled:opacity-40">
                <ChevronIcon className="size-4 rotate-180" />
              </button>
            </nav>
          ) : null}
        </section>
      </main>
      {footer}
    </div>
  );
}
