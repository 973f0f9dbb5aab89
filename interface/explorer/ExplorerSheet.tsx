// The explorer sheet "sheet-explorer": for the selected verses, the cross-references from and to
// them, the user's comments and notes on them and related library resources. Popped out into a
// panel window it can follow a Bible window and explore whatever that window selects.
import { useContext, useEffect, useMemo, useRef, useState, type KeyboardEvent, type ReactNode } from 'react';
import { m } from '../framework/motion';
import { useSnapshot } from 'valtio/react';
import { proxy } from 'valtio/vanilla';
import type { Bible } from '../bible/Bible';
import type { BibleStore } from '../bible/BibleStore';
import { parseVX, rangesIntoReferenceString, verseIntoRanges, vx as vxOf, type VX } from '../bible/verses';
import { ExplorerIcon } from '../assets/icons';
import { ApplicationContext, useReactiveService } from '../framework/react';
import { optional } from '../framework/container';
import { chapterComments } from '../markings/comments';
import { highlightApi, highlightNamed, type HighlightLike } from '../markings/highlights';
import type { MarkingStore } from '../markings/MarkingStore';
import { NoteCard } from '../notes/NoteCard';
import { LoadingIndicator } from '../reader/utils';
import type { Router } from '../shell/router';
import type { Stage } from '../shell/stage';
import { ChevronIcon } from '../shell/views/icons';
import { SegmentedTabs } from '../shell/views/SegmentedTabs';
import { isNativeDesktop } from '../framework/platform';
import { AppWindow } from '../windows/AppWindow';
import { phrasePattern, type CrossrefEntry, type ExplorerReply, type ExplorerService, type LibraryEntry, type NoteEntry, type PassageVerse } from './explorer';

export const EXPLORER_FACETS = { crossrefs: 'crossref', notes: 'note', library: 'library' } as const;
type Tab = keyof typeof EXPLORER_FACETS;
const TABS = Object.keys(EXPLORER_FACETS) as Tab[];

export interface ExplorerRange {
  book: number;
  chapter: number;
  start: number;
  end: number;
  siblings: ExplorerRange[];
  heading: string | null;
  phrase: string | null;
}

export interface ExplorerSheetProps {
  minimized?: boolean;
  close?: (fn?: () => unknown) => void;
  setOnClose?: (fn: (() => unknown) | null) => void;
  dirty?: boolean;
  setDirty?: (flag: boolean) => void;
  verses?: { vx: VX; content?: string }[];
  language?: string | null;
  tab?: Tab;
  popOut?: ReactNode;
  follow?: string | null;
}

interface Follow {
  window: string | null;
  language: string | null;
  vxs: VX[];
  follow(label: string): Promise<void>;
  unfollow(): Promise<void>;
  select(vxs: VX[]): void;
  selectFollowed(vxs: VX[]): unknown;
  choose(context: { language: string; book: number; chapter: number; verse?: number | null }): Promise<void>;
}

// Stands in for the follow service in windows that have none.
const noFollow = proxy({ window: null as string | null, language: null as string | null, vxs: [] as VX[] });
const stripStars = (text: string) => text.replaceAll('*', '');

/** The reference text of ranges written with the Bible's book names; null without a Bible. */
function referenceOf(ranges: ReturnType<typeof verseIntoRanges>, bible: Bible | null): string | null {
  if (!bible || ranges.length === 0) return null;
  const text = rangesIntoReferenceString(ranges, bible.books);
  return text === '' ? null : text;
}

function rangeVerses(range: { book: number; chapter: number; start: number; end: number }): { vx: VX }[] {
  const out: { vx: VX }[] = [];
  for (let v = range.start; v <= range.end; v++) out.push({ vx: vxOf(range.book, range.chapter, v) });
  return out;
}

export function ExplorerSheet({ minimized = false, close, verses: given = [], language: languageProp = null, tab: initialTab = 'crossrefs', popOut = null, follow: followProp = null }: ExplorerSheetProps) {
  const container = useContext(ApplicationContext)!;
  const inPanel = isNativeDesktop && AppWindow.current.kind === 'panel';
  const followService = optional<Follow>(container, 'follow');
  const followed = useSnapshot((followService as object | null) ?? noFollow) as Pick<Follow, 'window' | 'language' | 'vxs'>;
  const store = container.make<BibleStore>('bible');
  const bibles = store.useStore((s) => s.bibles);
  const primaryLanguage = store.useStore((s) => s.primary);

  const [tab, setTab] = useState<Tab>(initialTab);
  const [reply, setReply] = useState<ExplorerReply['data']>({});
  const [loading, setLoading] = useState(false);
  const [current, setCurrent] = useState<VX[]>(() => given.map((v) => v.vx));
  const [opened, setOpened] = useState<ExplorerRange | null>(null);
  const run = useRef(0);

  // Following a Bible window from a panel.
  useEffect(() => {
    if (inPanel && followProp && followService) void followService.follow(followProp).catch(() => {});
    // Once, at mount.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  const followedKey = followed.window ? `${followed.window}|${followed.vxs.join(',')}` : '';
  useEffect(() => {
    if (!followed.window || followed.vxs.length === 0) return;
    setCurrent([...followed.vxs]);
    setOpened(null);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [followedKey]);

  const language = followed.window ? (followed.language ?? languageProp) : languageProp;
  const bible = bibles.find((b) => b.state.language === language) ?? bibles.find((b) => b.state.language === primaryLanguage) ?? null;
  const passageLanguage = bible?.state.language ?? 'eng';
  const ranges = useMemo(() => verseIntoRanges(current.map((vx) => ({ vx }))), [current]);
  const reference = useMemo(() => {
    if (!bible) return null;
    if (!current.every((vx) => !!bible.getBook(parseVX(vx).book))) return null;
    return referenceOf(ranges, bible);
  }, [bible, ranges, current]);

  // Keep the props current on the stage, so a restored or popped-out sheet reopens where it was.
  useEffect(() => {
    optional<Stage>(container, 'stage')?.updateSheet('sheet-explorer', { verses: current.map((vx) => ({ vx })), tab });
  }, [container, current, tab]);

  // Exploring.
  const currentKey = current.join(',');
  useEffect(() => {
    if (current.length === 0) return;
    const mine = ++run.current;
    setLoading(true);
    const others = [store.primary()?.state.language, store.secondary()?.state.language].filter((code): code is string => !!code && code !== passageLanguage);
    container
      .make<ExplorerService>('explorer')
      .explore(current, bible ? passageLanguage : 'eng', [...new Set(others)])
      .then(
        (answer) => {
          if (mine === run.current) setReply(answer?.data ?? {});
        },
        (error: unknown) => console.error('Failed to explore the verses.', error),
      )
      .finally(() => {
        if (mine === run.current) setLoading(false);
      });
    // A change of language alone does not explore again.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [currentKey]);

  const goTo = (book: number, chapter: number, verse: number) => {
    const go = () => container.make<Router>('router').push('bible', { book, chapter, verse });
    const windows = optional<{ choose(kind: string, then: () => unknown): Promise<void> }>(container, 'window');
    if (inPanel && windows) {
      void windows.choose('bible', go);
      return;
    }
    close?.();
    go();
  };
  const goToVerses = () => {
    if (current.length === 0) return;
    const first = parseVX([...current].sort()[0]);
    goTo(first.book, first.chapter, first.verse);
  };

  const changeVerses = (vxs: VX[]) => {
    setCurrent(vxs);
    if (!followService) return;
    if (inPanel) void Promise.resolve(followService.selectFollowed(vxs)).catch(() => {});
    else followService.select(vxs);
  };

  // Panel extras: the status bar's reference and follow items, and the window subtitle.
  useEffect(() => {
    if (!inPanel) return;
    const bar = optional<{ put(key: string, entry: object): () => void }>(container, 'statusbar');
    const stops: (() => void)[] = [];
    if (bar && reference) stops.push(bar.put('reference', { text: reference, link: 'bible', action: goToVerses }));
    if (bar && followService) {
      const choose = () => {
        const first = current.length > 0 ? parseVX([...current].sort()[0]) : { book: 1, chapter: 1, verse: 1 };
        void followService.choose({ language: passageLanguage, ...first });
      };
      stops.push(
        bar.put('follow', {
          icon: 'follow',
          label: 'Sync with a Bible window',
          active: !!followed.window,
          action: () => (followed.window ? void followService.unfollow() : choose()),
          menu: choose,
        }),
      );
    }
    optional<{ set(section: string | null, subtitle: string | null): void }>(container, 'title')?.set('Explore', reference);
    return () => {
      for (const stop of stops) stop();
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [inPanel, reference, followed.window, passageLanguage, currentKey]);

  if (minimized) return null;
  const list = (reply?.[EXPLORER_FACETS[tab]] ?? []) as unknown[];
  let content: ReactNode;
  if (opened) {
    content = <ReferencePassage range={opened} bible={bible} language={passageLanguage} open={setOpened} goTo={goTo} />;
  } else {
    content = (
      <>
        {tab === 'crossrefs' ? <ContextPassage verses={current} language={passageLanguage} onChange={changeVerses} /> : null}
        {loading ? (
          <LoadingIndicator className="flex justify-center py-8" />
        ) : tab === 'crossrefs' ? (
          <CrossReferencesView verses={current} entries={list as CrossrefEntry[]} bible={bible} open={setOpened} />
        ) : tab === 'notes' ? (
          <NotesResultsView verses={current} notes={list as NoteEntry[]} close={close} />
        ) : (
          <LibraryResultsView resources={list as LibraryEntry[]} close={close} />
        )}
      </>
    );
  }
  return (
    <div className="sheet" data-sheet="sheet-explorer">
      {inPanel ? null : (
        <div className="flex items-center gap-2 pb-2">
          <ExplorerIcon className="size-5" />
          <span className="font-bold">Explore</span>
          <span className="flex-1" />
          {reference ? (
            <button type="button" data-window-link="bible" data-reference-button="" className="font-bold text-accent" onClick={goToVerses}>
              {reference}
            </button>
          ) : null}
          {popOut}
        </div>
      )}
      <SegmentedTabs
        values={TABS}
        value={tab}
        label="Explorer sections"
        className="my-2"
        onChange={(value) => {
          setTab(value);
          setOpened(null);
        }}
      />
      {opened ? (
        <button type="button" data-back="" className="flex items-center gap-1 py-2 text-left font-bold" onClick={() => setOpened(null)}>
          <ChevronIcon className="size-4" />
          {opened.heading ?? (bible ? rangesIntoReferenceString(verseIntoRanges(rangeVerses(opened)), bible.books) : '')}
        </button>
      ) : null}
      <div className="hide-scrollbar min-h-0 flex-1 overflow-y-auto pb-6">{content}</div>
    </div>
  );
}

function ContextPassage({ verses, language, onChange }: { verses: VX[]; language: string; onChange: (vxs: VX[]) => void }) {
  const container = useContext(ApplicationContext)!;
  const [passage, setPassage] = useState<PassageVerse[]>([]);
  const [open, setOpen] = useState(false);
  const groups = useMemo(() => {
    const byChapter = new Map<string, { book: number; chapter: number; low: number; high: number }>();
    for (const vx of verses) {
      const { book, chapter, verse } = parseVX(vx);
      const key = `${book}:${chapter}`;
      const group = byChapter.get(key);
      if (group) {
        group.low = Math.min(group.low, verse);
        group.high = Math.max(group.high, verse);
      } else byChapter.set(key, { book, chapter, low: verse, high: verse });
    }
    return [...byChapter.values()];
  }, [verses]);
  const groupsKey = groups.map((g) => `${g.book}:${g.chapter}:${g.low}:${g.high}`).join(',');

  useEffect(() => {
    let live = true;
    const service = container.make<ExplorerService>('explorer');
    Promise.all(groups.map((g) => service.passage(language, g.book, g.chapter, g.low - 1, g.high + 1)))
      .then((lists) => live && setPassage(lists.flat().sort((a, b) => (a.vx < b.vx ? -1 : a.vx > b.vx ? 1 : 0))))
      .catch((error: unknown) => console.error('Failed to load the passage.', error));
    return () => {
      live = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [groupsKey, language]);

  if (passage.length === 0) return null;
  const toggle = (vx: VX) => {
    if (verses.includes(vx)) {
      if (verses.length === 1) return;
      onChange(verses.filter((v) => v !== vx));
    } else onChange([...verses, vx].sort());
  };
  return (
    <div data-context-passage="">
      <m.div initial={false} animate={{ height: open ? 'auto' : 72 }} className="hide-scrollbar bible-paragraph max-h-[260px] overflow-y-auto">
        {passage.map((verse) => {
          const selected = verses.includes(verse.vx);
          const only = selected && verses.length === 1;
          return (
            <span key={verse.vx}>
              <span
                role="button"
                tabIndex={only ? -1 : 0}
                aria-disabled={only || undefined}
                data-vx={verse.vx}
                className={`cursor-pointer ${selected ? '' : 'opacity-50'}`}
                onClick={() => toggle(verse.vx)}
                onKeyDown={(event: KeyboardEvent) => {
                  if (event.key === 'Enter' || event.key === ' ') {
                    event.preventDefault();
                    toggle(verse.vx);
                  }
                }}
              >
                <sup>{parseVX(verse.vx).verse}</sup>
                {stripStars(verse.content)}
              </span>{' '}
            </span>
          );
        })}
      </m.div>
      <div className="flex items-center gap-2">
        <hr className="flex-1 border-light-gray dark:border-darker-gray" />
        <button type="button" aria-expanded={open} aria-label={open ? 'Collapse passage' : 'Expand passage'} onClick={() => setOpen(!open)}>
          <ChevronIcon className={`size-4 ${open ? 'rotate-90' : '-rotate-90'}`} />
        </button>
        <hr className="flex-1 border-light-gray dark:border-darker-gray" />
      </div>
    </div>
  );
}

/** A thin rule with a small label in its middle. */
function LabelledRule({ label }: { label: string }) {
  return (
    <div className="flex items-center gap-2 text-xs uppercase text-dark-gray dark:text-gray">
      <hr className="flex-1" />
      {label}
      <hr className="flex-1" />
    </div>
  );
}

function tokens(ranges: ExplorerRange[], bible: Bible | null, open: (range: ExplorerRange) => void) {
  return ranges.map((range, i) => (
    <span key={`${range.book}:${range.chapter}:${range.start}`}>
      {i > 0 ? '; ' : ''}
      <button type="button" data-range={`${range.book}:${range.chapter}:${range.start}-${range.end}`} className="font-bold text-accent" onClick={() => open(range)}>
        {bible ? rangesIntoReferenceString(verseIntoRanges(rangeVerses(range)), bible.books) : `${range.book} ${range.chapter}:${range.start}`}
      </button>
    </span>
  ));
}

function CrossReferencesView({ verses, entries, bible, open }: { verses: VX[]; entries: CrossrefEntry[]; bible: Bible | null; open: (range: ExplorerRange) => void }) {
  const mine = entries.filter((e) => verses.includes(e.vx));
  const others = entries.filter((e) => !verses.includes(e.vx));
  return (
    <div data-crossrefs="" className="flex flex-col gap-3 pt-3">
      {mine.length === 0 ? <p className="text-sm text-dark-gray dark:text-gray">No references found</p> : null}
      {mine.map((entry) => {
        const phrase = entry.match === 'phrase' ? (entry.content ?? null) : null;
        const heading = phrase ? `"${phrase}"` : null;
        const ranges: ExplorerRange[] = [];
        for (const r of entry.references) ranges.push({ book: r.book, chapter: r.chapter, start: r.start, end: r.end, siblings: [], heading, phrase });
        for (const r of ranges) r.siblings = ranges;
        return (
          <div key={entry.id} data-entry={entry.id}>
            <p className="text-sm font-bold">{heading ?? 'Whole Verse'}</p>
            <p className="text-sm">{tokens(ranges, bible, open)}</p>
          </div>
        );
      })}
      {others.length > 0 ? (
        <>
          <LabelledRule label="Referenced by" />
          {others.map((entry) => {
            const { book, chapter, verse } = parseVX(entry.vx);
            const phrase = entry.match === 'phrase' ? (entry.content ?? null) : null;
            return (
              <button
                key={entry.id}
                type="button"
                data-referenced-by={entry.vx}
                className="text-left text-sm"
                onClick={() => open({ book, chapter, start: verse, end: verse, siblings: [], heading: phrase ? `"${phrase}"` : null, phrase })}
              >
                <i>"{entry.content ?? ''}"</i> - {entry.value}
              </button>
            );
          })}
        </>
      ) : null}
    </div>
  );
}

function ReferencePassage({ range, bible, language, open, goTo }: { range: ExplorerRange; bible: Bible | null; language: string; open: (range: ExplorerRange) => void; goTo: (book: number, chapter: number, verse: number) => void }) {
  const container = useContext(ApplicationContext)!;
  const [verses, setVerses] = useState<PassageVerse[] | null>(null);
  const body = useRef<HTMLDivElement | null>(null);
  const key = `${range.book}:${range.chapter}:${range.start}:${range.end}`;

  useEffect(() => {
    let live = true;
    setVerses(null);
    container
      .make<ExplorerService>('explorer')
      .passage(language, range.book, range.chapter, range.start, range.end)
      .then((list) => live && setVerses(list))
      .catch((error: unknown) => console.error('Failed to load the passage.', error));
    return () => {
      live = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key, language]);

  // The phrase in "mark-orange", found per text node; only this view's ranges are taken away again.
  useEffect(() => {
    const api = highlightApi();
    if (!api || !range.phrase || !verses || !body.current) return;
    const highlight: HighlightLike = highlightNamed(api, 'mark-orange');
    const added: Range[] = [];
    const walker = document.createTreeWalker(body.current, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const text = node.textContent ?? '';
      for (const m of text.matchAll(phrasePattern(range.phrase))) {
        const r = document.createRange();
        r.setStart(node, m.index);
        r.setEnd(node, m.index + m[0].length);
        highlight.add(r);
        added.push(r);
      }
    }
    return () => {
      for (const r of added) highlight.delete(r);
    };
  }, [verses, range.phrase]);

  if (!verses) return <LoadingIndicator className="flex justify-center py-8" />;
  const siblings = range.siblings.filter((s) => !(s.book === range.book && s.chapter === range.chapter && s.start === range.start && s.end === range.end));
  const referenceText = bible ? rangesIntoReferenceString(verseIntoRanges(rangeVerses(range)), bible.books) : '';
  return (
    <div data-reference-passage={key} className="flex flex-col gap-3 pt-2">
      {/* Selectable text: the system web view paints no custom highlight over text that cannot be selected. */}
      <div ref={body} data-passage-text="" className="text-sm italic select-text">
        {verses.map((v) => (
          <span key={v.vx}>
            <sup>{parseVX(v.vx).verse}</sup>
            {stripStars(v.content)}{' '}
          </span>
        ))}
      </div>
      {range.heading ? (
        <p className="text-sm">
          —{' '}
          <button type="button" data-window-link="bible" className="font-bold text-accent" onClick={() => goTo(range.book, range.chapter, range.start)}>
            {referenceText}
          </button>
        </p>
      ) : null}
      {siblings.length > 0 ? (
        <>
          <LabelledRule label="Related references" />
          <p className="text-sm">{tokens(siblings.map((s) => ({ ...s, siblings: range.siblings, heading: range.heading, phrase: range.phrase })), bible, open)}</p>
        </>
      ) : null}
    </div>
  );
}

function NotesResultsView({ verses, notes, close }: { verses: VX[]; notes: NoteEntry[]; close?: (fn?: () => unknown) => void }) {
  const container = useContext(ApplicationContext)!;
  const markings = useReactiveService<MarkingStore>('markings');
  const labels = useMemo(() => {
    const found = new Map<string, { label: string; position: number; text?: string }>();
    if (verses.length === 0) return found;
    const { book, chapter } = parseVX(verses[0]);
    const state = markings.forChapter(book, chapter);
    const ordered = Object.keys(state).sort();
    let position = 0;
    for (const [, list] of chapterComments(ordered, (vx) => (state[vx] ?? []) as never)) {
      for (const { marking, label } of list as { marking: { note_id?: string | null; text?: string }; label: string }[]) {
        if (marking.note_id) found.set(marking.note_id, { label, position: position++, text: marking.text });
      }
    }
    return found;
  }, [markings, verses]);

  const comments = notes.filter((n) => labels.has(n.id)).sort((a, b) => labels.get(a.id)!.position - labels.get(b.id)!.position);
  const notebooks = notes
    .filter((n) => !labels.has(n.id))
    .sort((a, b) => (a.title || 'Untitled note').localeCompare(b.title || 'Untitled note'));

  const openNote = (id: string) => {
    const locks = optional<{ focusOwner?(id: string): Promise<boolean> | boolean }>(container, 'notes');
    void (async () => {
      if (isNativeDesktop) {
        if (await locks?.focusOwner?.(id)) return;
        const windows = optional<{ panel(sheet: string, options: object): Promise<string> }>(container, 'window');
        if (windows) {
          await windows.panel('sheet-note', { variant: 'editor', props: { noteId: id, edit: false } });
          return;
        }
      }
      close?.();
      optional<Stage>(container, 'stage')?.pushSheet('sheet-note', { variant: 'editor', props: { noteId: id, edit: false } });
    })().catch((error: unknown) => console.error('Failed to open the note.', error));
  };

  if (comments.length === 0 && notebooks.length === 0) return <p className="pt-3 text-sm text-dark-gray dark:text-gray">No comments or notebooks found</p>;
  return (
    <div className="flex flex-col gap-4 pt-3">
      {comments.length > 0 ? (
        <section>
          <h3 className="mb-2 text-sm font-bold">Comments</h3>
          {comments.map((note) => {
            const { label, text } = labels.get(note.id)!;
            return (
              <button key={note.id} type="button" data-comment={label} className="block w-full py-1 text-left text-sm" onClick={() => openNote(note.id)}>
                <b className="text-accent">{label}</b> {text ? <i className="line-clamp-2">"{text}"</i> : null}
                <span className="line-clamp-3 block">{note.plaintext}</span>
              </button>
            );
          })}
        </section>
      ) : null}
      {notebooks.length > 0 ? (
        <section>
          <h3 className="mb-2 text-sm font-bold">Notebooks</h3>
          <div className="flex flex-wrap gap-3">
            {notebooks.map((note) => (
              <NoteCard key={note.id} title={note.title || 'Untitled note'} subtitle="" type="note" onPrimaryAction={() => openNote(note.id)} />
            ))}
          </div>
        </section>
      ) : null}
    </div>
  );
}

function LibraryResultsView({ resources, close }: { resources: LibraryEntry[]; close?: (fn?: () => unknown) => void }) {
  const container = useContext(ApplicationContext)!;
  if (resources.length === 0) return <p className="pt-3 text-sm text-dark-gray dark:text-gray">No resources found</p>;
  return (
    <div className="grid grid-cols-2 gap-3 pt-3">
      {resources.map((resource) => (
        <button
          key={`${resource.id}:${resource.iso3}`}
          type="button"
          data-window-link={resource.category === 'collection' ? undefined : 'resource'}
          className="flex flex-col gap-1 text-left"
          onClick={() => {
            if (!isNativeDesktop) close?.();
            AppWindow.current.next(AppWindow.idFor('resource', { ulid: resource.id }));
            container.make<Router>('router').push('resource', { ulid: resource.id });
          }}
        >
          {resource.cover ? <img src={resource.cover} alt="" className="aspect-[3/4] w-full rounded-lg object-cover" /> : <span className="aspect-[3/4] w-full rounded-lg bg-light-gray dark:bg-darker-gray" />}
          <b className="text-sm">{resource.title}</b>
          {resource.author ? <span className="text-xs">{resource.author}</span> : null}
        </button>
      ))}
    </div>
  );
}
