// The three sheets that choose where and what to read: the passage picker "sheet-location", the
// language picker "sheet-translation" and the voice picker "sheet-voices".
import { useContext, useEffect, useMemo, useRef, useState } from 'react';
import type { Bible } from '../bible/Bible';
import type { BibleStore } from '../bible/BibleStore';
import { bookName, type Book } from '../bible/books';
import type { Language, LanguageStore } from '../bible/languages';
import { useOnlineStatus } from '../data/useOnlineStatus';
import { headline } from '../framework/words';
import { ApplicationContext, useReactiveService } from '../framework/react';
import { isNativeDesktop } from '../framework/platform';
import { FollowIcon } from '../shell/views/icons';
import { languageLabel } from '../shell/views/language';
import type { Preferences } from '../windows/Preferences';
import { CloudDownloadIcon, RemoveIcon, SpinnerIcon } from './icons';
import { afterFrames } from './utils';
import { withMinimumDelay } from '../search/delay';
import { downloadFailureReason } from '../data/download';

type Mode = 'primary' | 'secondary';

/** What every sheet receives from its frame. */
export interface SheetProps {
  minimized?: boolean;
  dirty?: boolean;
  setDirty?: (flag: boolean) => void;
  close?: (fn?: () => unknown) => void;
  setOnClose?: (fn: (() => unknown) | null) => void;
}

/** A download keeps its spinner at least this long, so it never flashes. */
export const DOWNLOAD_SPINNER_MS = 2000;
/** Books up to this id are the Old Testament. */
export const LAST_OLD_TESTAMENT_BOOK = 39;

export const testamentOf = (id: number): 'old' | 'new' => (id <= LAST_OLD_TESTAMENT_BOOK ? 'old' : 'new');

function useModel(store: BibleStore, mode: Mode | null | undefined): Bible | null {
  return store.useStore((state) => {
    const language = mode === 'secondary' ? state.secondary : state.primary;
    return language === null ? null : (state.bibles.find((m) => m.state.language === language) ?? null);
  });
}

/** Whether the passage picker limits the choice to the books both translations have. */
export function isRestricted(mode: string, sync: boolean, interleavedDistinct: boolean): boolean {
  return (mode !== 'unified' && sync) || interleavedDistinct;
}

/** Where a chosen chapter moves: one translation (its mode) or both (null). */
export function passageTarget(layoutMode: string, mode: Mode, sync: boolean, bookShared: boolean): Mode | null {
  if (layoutMode === 'unified') return mode;
  if (sync && (mode === 'secondary' || bookShared)) return null;
  return mode;
}

export function SelectPassageSheet({ title = 'Select Passage', mode = 'primary', minimized = false, setDirty, close }: SheetProps & { title?: string; mode?: Mode }) {
  const container = useContext(ApplicationContext)!;
  const store = container.make<BibleStore>('bible');
  const preferences = useReactiveService<Preferences>('preferences');
  const model = useModel(store, mode);
  const primary = store.usePrimary();
  const secondary = store.useSecondary();
  const layoutMode = preferences.layout.mode;
  const distinct = !!secondary && !!primary && secondary.state.language !== primary.state.language;
  const interleavedDistinct = preferences.layout.column === 'interleaved' && distinct;

  const [books, setBooks] = useState<Book[]>(() => model?.booksCache ?? []);
  const [shared, setShared] = useState<number[]>([]);
  const [chosen, setChosen] = useState<{ book: number; chapter: number | null }>(() => ({ book: model?.book() ?? 1, chapter: model?.chapter() ?? 1 }));
  const [testament, setTestament] = useState<'old' | 'new'>(() => testamentOf(model?.book() ?? 1));
  const [sync, setSync] = useState(() => layoutMode === 'stacked' || interleavedDistinct || store.isSyncing);
  const bookList = useRef<HTMLUListElement>(null);
  const chapterGrid = useRef<HTMLDivElement>(null);

  const language = model?.state.language;
  useEffect(() => {
    if (!model) return;
    let live = true;
    model.getBooks().then(
      (list) => live && setBooks([...list]),
      () => {},
    );
    return () => {
      live = false;
    };
    // The list is the translation's; the model object is replaced on every report.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [language, chosen.book, chosen.chapter]);

  const primaryLanguage = primary?.state.language;
  const secondaryLanguage = secondary?.state.language;
  useEffect(() => {
    if (!primary || !secondary) {
      setShared([]);
      return;
    }
    let live = true;
    Promise.all([primary.getBooks(), secondary.getBooks()]).then(
      ([mine, theirs]) => {
        if (!live) return;
        const ids = new Set(theirs.map((b) => b.id));
        setShared(mine.map((b) => b.id).filter((id) => ids.has(id)));
      },
      () => live && setShared([]),
    );
    return () => {
      live = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [primaryLanguage, secondaryLanguage]);

  const restricted = isRestricted(layoutMode, sync, interleavedDistinct) && shared.length > 0;
  const allowed = (id: number) => !restricted || shared.includes(id);
  const bookShared = shared.length === 0 || shared.includes(chosen.book);
  const testamentAllowed = (t: 'old' | 'new') => !restricted || shared.some((id) => testamentOf(id) === t);

  useEffect(() => {
    afterFrames(() => {
      const list = bookList.current;
      const item = list?.querySelector<HTMLElement>(`#book-${chosen.book}`);
      list?.scrollTo({ top: item ? item.offsetTop - list.offsetTop : 0, behavior: 'smooth' });
      const grid = chapterGrid.current;
      const cell = grid?.querySelector<HTMLElement>(`#chapter-${chosen.chapter}`);
      grid?.scrollTo({ top: cell ? cell.offsetTop - grid.offsetTop : 0, behavior: 'smooth' });
    }, 3);
  }, [testament, chosen.book, chosen.chapter]);

  if (minimized) return null;

  const chooseChapter = (book: number, chapter: number) => {
    setChosen({ book, chapter });
    setDirty?.(true);
    void store.remember(book, chapter).catch(() => {});
    const shares = shared.length === 0 || shared.includes(book);
    store.changeLocation(book, chapter, passageTarget(layoutMode, mode, sync, shares));
    close?.();
  };
  const toggleSync = () => {
    const next = !sync;
    setSync(next);
    store.sync(next);
    if (next && bookShared) setDirty?.(true);
  };

  const shown = books.filter((b) => testamentOf(b.id) === testament);
  const current = books.find((b) => b.id === chosen.book);
  const rtl = !!model?.isRTL;
  const syncUsable = !interleavedDistinct && bookShared;

  return (
    <div className="sheet" data-sheet="sheet-location">
      <div className="title flex items-center justify-center gap-3">
        <span>{title}</span>
        {layoutMode !== 'unified' ? (
          <button
            type="button"
            data-sync={sync ? 'on' : 'off'}
            aria-pressed={sync}
            aria-disabled={!syncUsable}
            aria-label="Move both Bibles"
            className={`rounded-full p-1 ${sync ? 'bg-green/20 text-green' : 'text-dark-gray'} ${syncUsable ? '' : 'cursor-not-allowed'} ${bookShared ? '' : 'opacity-40'}`}
            onClick={() => syncUsable && toggleSync()}
          >
            <FollowIcon className="size-5" />
          </button>
        ) : null}
      </div>
      <div className="relative mb-3 grid grid-cols-2 rounded-full bg-light-gray p-1 text-sm font-bold dark:bg-darker-gray">
        <span aria-hidden className={`absolute inset-y-1 w-[calc(50%-0.25rem)] rounded-full bg-white transition-transform dark:bg-dark ${testament === 'new' ? 'translate-x-[calc(100%+0.5rem)]' : 'translate-x-0'}`} style={{ left: '0.25rem' }} />
        {(['old', 'new'] as const).map((t) => (
          <button key={t} type="button" data-testament={t} disabled={!testamentAllowed(t)} className="relative z-10 py-1.5 disabled:opacity-40" onClick={() => setTestament(t)}>
            {t === 'old' ? 'Old Testament' : 'New Testament'}
          </button>
        ))}
      </div>
      <div className="grid min-h-0 flex-1 grid-cols-2 gap-3 @container">
        <ul ref={bookList} className="hide-scrollbar min-h-0 overflow-y-auto pb-8">
          {shown.map((b) => (
            <li key={b.id}>
              <button
                type="button"
                id={`book-${b.id}`}
                dir={rtl ? 'rtl' : undefined}
                disabled={!allowed(b.id)}
                aria-current={b.id === chosen.book ? 'true' : undefined}
                className={`w-full rounded-lg px-3 py-1.5 text-left disabled:opacity-40 ${b.id === chosen.book ? 'bg-orange font-bold text-dark' : ''}`}
                onClick={() => setChosen({ book: b.id, chapter: null })}
              >
                {bookName(b)}
              </button>
            </li>
          ))}
        </ul>
        <div ref={chapterGrid} className="hide-scrollbar min-h-0 overflow-y-auto pb-8">
          {current && testamentOf(current.id) === testament ? (
            <div className="grid grid-cols-3 gap-2 @sm:grid-cols-4" data-chapters={current.id}>
              {Array.from({ length: current.chapters }, (_, i) => i + 1).map((n) => (
                <button
                  key={n}
                  type="button"
                  id={`chapter-${n}`}
                  disabled={!allowed(current.id)}
                  aria-current={n === chosen.chapter ? 'true' : undefined}
                  className={`rounded-lg py-2 font-bold disabled:opacity-40 ${n === chosen.chapter ? 'bg-orange text-dark' : 'bg-light-gray dark:bg-darker-gray'}`}
                  onClick={() => chooseChapter(current.id, n)}
                >
                  {n}
                </button>
              ))}
            </div>
          ) : null}
        </div>
      </div>
    </div>
  );
}

export interface LanguageRow {
  language: Language;
  downloaded: boolean;
}

/** The row's label: its own name with the English one, else the English name in headline case. */
function rowLabel(language: Language): string {
  return languageLabel(language, headline(language.name ?? language.iso3));
}

export function SelectLanguageSheet({ title = 'Select Language', mode = 'primary', minimized = false, dirty = false, setDirty, close, setOnClose }: SheetProps & { title?: string; mode?: Mode }) {
  const container = useContext(ApplicationContext)!;
  const store = container.make<BibleStore>('bible');
  const languages = useReactiveService<LanguageStore>('languages');
  const list = languages.state as Language[];
  const pair = store.useStore((state) => `${state.primary}|${state.secondary ?? ''}`);
  const bibles = store.useStore((state) => state.bibles);
  const status = useOnlineStatus();
  const online = (typeof navigator === 'undefined' || navigator.onLine !== false) && status.online;

  const initial = () => ({ primary: store.data().primary || 'eng', secondary: store.data().secondary });
  const [choice, setChoice] = useState(initial);
  const [busy, setBusy] = useState<string | null>(null);
  // The last failed download, said under its row until the next one starts.
  const [failure, setFailure] = useState<{ code: string; text: string } | null>(null);
  const choiceRef = useRef(choice);
  choiceRef.current = choice;
  const listRef = useRef<HTMLUListElement>(null);

  useEffect(() => setChoice(initial()), [pair]); // eslint-disable-line react-hooks/exhaustive-deps

  useEffect(() => {
    setOnClose?.(() => store.changeLanguage(choiceRef.current.primary, choiceRef.current.secondary));
    return () => setOnClose?.(null);
  }, [setOnClose, store]);

  useEffect(() => {
    afterFrames(() => {
      const element = listRef.current;
      const row = element?.querySelector<HTMLElement>(`[id="${choiceRef.current.primary}"]`);
      if (element && row) element.scrollTo({ top: row.offsetTop - element.offsetTop - 50, behavior: 'smooth' });
    }, 3);
  }, []);

  const rows: LanguageRow[] = useMemo(
    () => list.map((language) => ({ language, downloaded: !!bibles.find((m) => m.state.language === language.iso3)?.isDownloaded })),
    // The busy language changes the rows too.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [list, bibles, busy],
  );

  if (minimized) return null;

  const download = async (code: string) => {
    setBusy(code);
    setFailure(null);
    try {
      if (!store.has(code)) store.add(code);
      await withMinimumDelay(store.get(code)!.download(), DOWNLOAD_SPINNER_MS);
    } catch (error) {
      console.error('Failed to download the Bible.', error);
      setFailure({ code, text: `Couldn't download this Bible: ${downloadFailureReason(error)}.` });
    } finally {
      setBusy(null);
    }
  };
  const remove = async (code: string) => {
    setBusy(code);
    try {
      await store.get(code)?.removeDownload();
    } catch (error) {
      console.error('Failed to remove the Bible.', error);
    } finally {
      setBusy(null);
    }
  };

  return (
    <div className="sheet" data-sheet="sheet-translation">
      <div className="title">{title}</div>
      <ul ref={listRef} className="hide-scrollbar min-h-0 flex-1 overflow-y-auto pb-16">
        {rows.map(({ language, downloaded }) => {
          const code = language.iso3;
          const current = choice[mode] === code;
          const selectable = !current && (online || downloaded);
          const isBusy = busy === code;
          let cell = null;
          if (isNativeDesktop && current) {
            if (isBusy) cell = <SpinnerIcon data-cell="busy" className="size-5 animate-spin text-orange" />;
            else if (downloaded) cell = <RemoveIcon data-cell="remove" className="size-5" />;
            else if (online) cell = <CloudDownloadIcon data-cell="download" className="size-5 pointer-fine:opacity-0 pointer-fine:group-hover:opacity-100" />;
          }
          return (
            <li key={code} id={code} data-current={current ? '' : undefined} data-downloaded={downloaded ? '' : undefined} className="group flex flex-wrap items-center gap-2">
              {isNativeDesktop ? (
                <button
                  type="button"
                  aria-label={downloaded ? 'Remove download' : 'Download'}
                  className="flex size-8 shrink-0 items-center justify-center"
                  disabled={!current || isBusy}
                  onClick={() => {
                    if (!current || busy !== null) return;
                    if (downloaded) void remove(code);
                    else if (online) void download(code);
                  }}
                >
                  {cell}
                </button>
              ) : null}
              <button
                type="button"
                data-language={code}
                aria-disabled={!selectable && !current}
                // Offline, what cannot be downloaded is dimmed; the current row stays readable.
                className={`flex flex-1 items-center gap-2 rounded-lg px-3 py-2 text-left ${current ? 'bg-orange font-bold text-dark' : ''} ${!current && !online && !downloaded ? 'opacity-40' : ''}`}
                onClick={() => {
                  if (!selectable) return;
                  setChoice((c) => ({ ...c, [mode]: code }));
                  setDirty?.(true);
                }}
              >
                <span>{rowLabel(language)}</span>
                {downloaded ? <span data-downloaded-dot="" aria-label="Downloaded" className="size-2 rounded-full bg-green" /> : null}
              </button>
              {failure?.code === code && !isBusy ? (
                <div data-download-failed="" role="alert" className="basis-full pl-10 text-sm">
                  <span>{failure.text}</span>{' '}
                  <button type="button" className="font-bold text-orange underline" onClick={() => void download(code)}>
                    Try again
                  </button>
                </div>
              ) : null}
            </li>
          );
        })}
      </ul>
      {dirty ? (
        <div className="absolute inset-x-0 bottom-6 z-10 flex justify-center">
          <button type="button" className="button" data-use-selection="" onClick={() => close?.()}>
            Use Selection
          </button>
        </div>
      ) : null}
    </div>
  );
}

/** `sheet` and `chosenClass` let the preferences' voice sheet reuse this one under its own name and look. */
export function SelectVoiceSheet({
  mode = null,
  minimized = false,
  setDirty,
  close,
  setOnClose,
  sheet = 'sheet-voices',
  chosenClass = 'bg-orange font-bold text-white',
}: SheetProps & { mode?: Mode | null; sheet?: string; chosenClass?: string }) {
  const container = useContext(ApplicationContext)!;
  const store = container.make<BibleStore>('bible');
  const languages = useReactiveService<LanguageStore>('languages');
  const model = useModel(store, mode ?? 'primary');
  const [chosen, setChosen] = useState(() => container.make<Preferences>('preferences').voice);
  const chosenRef = useRef(chosen);
  chosenRef.current = chosen;
  const voices = (languages.state as Language[]).find((l) => l.iso3 === model?.state.language)?.voices ?? [];

  useEffect(() => {
    setOnClose?.(() => {
      container.make<Preferences>('preferences').voice = chosenRef.current;
    });
    return () => setOnClose?.(null);
  }, [container, setOnClose]);

  if (minimized) return null;
  return (
    <div className="sheet" data-sheet={sheet}>
      <div className="title">Select Voice</div>
      <ul className="hide-scrollbar min-h-0 flex-1 overflow-y-auto">
        {voices.map((voice) => (
          <li key={voice.name}>
            <button
              type="button"
              data-voice={voice.name}
              aria-current={voice.name === chosen ? 'true' : undefined}
              className={`w-full rounded-lg px-3 py-2 text-left ${voice.name === chosen ? 'bg-orange font-bold text-dark' : ''}`}
              onClick={() => {
                setChosen(voice.name);
                setDirty?.(true);
              }}
            >
              {voice.displayName}
            </button>
          </li>
        ))}
      </ul>
      <div className="flex justify-center py-4">
        <button type="button" className="button" onClick={() => close?.()}>
          Select Voice
        </button>
      </div>
    </div>
  );
}
