// One pane of the Bible screen: the current chapter of one translation as verse rows, paragraphs or
// interleaved with a second translation, with the pane's selections, locating a verse, swipe
// paging, the offline and loading states, the attribution and the floating buttons.
import { markStarted } from '../framework/later';
import { useCallback, useContext, useEffect, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { proxy, ref } from 'valtio/vanilla';
import { useSnapshot } from 'valtio/react';
import { useDrag } from './gestures';
import type { Bible } from '../bible/Bible';
import type { BibleStore } from '../bible/BibleStore';
import {
  interleaveVerses,
  locationOf,
  next as nextVx,
  previous as previousVx,
  toHtml,
  vx as makeVx,
  type Location,
  type Verse,
  type VX,
} from '../bible/verses';
import type { ChapterReply, Distributor } from '../bible/requests';
import { RequestFailedError } from '../data/errors';
import { ApplicationContext, useReactiveService } from '../framework/react';
import { chapterComments, commentEntry, type CommentEntry, type Marking, type MarkingStore } from '../markings';
import type { Router } from '../shell/router';
import type { Stage } from '../shell/stage';
import { useOptional } from '../shell/views/services';
import type { Preferences } from '../windows/Preferences';
import { ChapterAudioButton, useAudioHandOver, useCurrentVerseMark } from './ChapterAudio';
import { OfflineIcon } from './offlineIcon';
import { loadPaneActions, withPaneActions } from './deferred';
import type { FollowLike } from './paneActions';
import { useVerseSelection } from './useVerseSelection';
import { afterFrames, afterPaint, LoadingIndicator } from './utils';
import { bringIntoBand, clearOfBottom, verseAtTop } from './band';
import { BibleAttribution, NONE, VerseHeading, VerseView, type ShareRecord } from './VerseView';
import type { PaneName, SelectRow, ShownVerse } from './shapes';

export interface ChapterViewProps {
  bible: Bible;
  showOffline: boolean;
  setShowOffline: (flag: boolean) => void;
  primary?: boolean;
  /** Which pane of the screen this is (what the follow service hears). */
  pane?: PaneName;
  verse?: number | null;
  visit?: number | null;
  secondaryBible?: Bible | null;
  onLocation?: (location: Location | null) => void;
  onSecondaryLocation?: (location: Location | null) => void;
}

interface Loaded {
  key: string;
  verses: ShownVerse[];
  paragraphs: VX[];
  attribution: string | null;
  distributor: Distributor | null;
  complete: boolean;
}

interface Second {
  key: string;
  verses: ShownVerse[];
  attribution: string | null;
  distributor: Distributor | null;
  complete: boolean;
}

const noop = () => {};
/** A pane's scroll counts as at rest after this long without another scroll event. */
const SCROLL_REST_MS = 150;
/** How long a chapter stays on show before its neighbours are asked for. */
export const HOLD_AFTER_MS = 250;
const EMPTY_SET: ReadonlySet<VX> = new Set();

/**
 * The verse read at the top of each pane, noted once a scroll comes to rest: a change of
 * translation (or of paragraph mode) on the same chapter shows the new text from that verse. Kept
 * by pane rather than by view, since a change of translation may build the pane's view anew.
 */
const readingAt = new Map<PaneName, { at: string; vx: string }>();

/**
 * The verse each pane last located, with the visit that asked for it: the same visit never scrolls
 * there again, also after a change of translation builds the pane's view anew.
 */
const locatedIn = new Map<PaneName, string>();
const locatedKey = (vx: VX, visit: number | null | undefined) => `${vx}@${visit ?? ''}`;
const EXPANDS = ['bible.distributor'];

/** The verses of a reply with their plain text and markup. */
export function shownVerses(reply: ChapterReply | null | undefined): ShownVerse[] {
  const data = Array.isArray(reply?.data) ? reply.data : [];
  return data.map((verse: Verse) => {
    const content = typeof verse.content === 'string' ? verse.content : '';
    return { ...verse, content, text: content.replace(/\*/g, ''), html: toHtml(content) };
  });
}

/** Characters a row adds besides its text, for the number, the gap and a last line's rest. */
const ROW_CHARS = 60;

/** A heading above a row takes about two rows' room of its own. */
function rowChars(verse: { text: string; heading?: string | null }): number {
  return verse.text.length + (verse.heading ? 3 * ROW_CHARS : ROW_CHARS);
}

/**
 * How many rows to put on screen first: enough to fill `height` one and a half times over at
 * `density` (characters per pixel of the verse list, learnt from the chapter shown before), or
 * all of them when the rest would be a few rows or nothing has been learnt yet.
 */
export function firstRows(verses: readonly { text: string; heading?: string | null }[], density: number | null, height: number): number {
  if (!density || !(density > 0) || !(height > 0)) return verses.length;
  const wanted = 1.2 * height * density;
  let chars = 0;
  let count = 0;
  while (count < verses.length && chars < wanted) chars += rowChars(verses[count++]);
  return verses.length - (count + 1) <= 2 ? verses.length : count + 1;
}

/** What a pane asks of a chapter: the paragraph starts only in the paragraph layout. */
export function chapterIncludes(paragraph: boolean): string[] {
  return paragraph ? ['meta', 'links', 'paragraph'] : ['meta', 'links'];
}

/** The language code rows are named by: the language record's, else the translation's own. */
export function languageCode(bible: Bible | null | undefined): string {
  return bible?.language?.iso3 || bible?.state.language || 'eng';
}

/**
 * Groups of the paragraph layout: a new group at the first verse, at every listed paragraph start
 * (only the first verse when none are listed) and at every verse with a heading.
 */
export function paragraphGroups<V extends { vx: VX; heading?: string | null }>(verses: readonly V[], starts: readonly VX[]): V[][] {
  const opening = new Set(starts);
  const groups: V[][] = [];
  verses.forEach((verse, index) => {
    if (index === 0 || opening.has(verse.vx) || verse.heading) groups.push([verse]);
    else groups[groups.length - 1].push(verse);
  });
  return groups;
}

/** Share records for the verses, reusing each previous record whose values are unchanged. */
export function shareRecords(verses: readonly ShownVerse[], selected: ReadonlySet<VX>, previous: ReadonlyMap<VX, ShareRecord>): Map<VX, ShareRecord> {
  const records = new Map<VX, ShareRecord>();
  for (const verse of verses) {
    const on = selected.has(verse.vx);
    const isBeginning = on && !selected.has(previousVx(verse.vx));
    const isEnd = on && !selected.has(nextVx(verse.vx));
    const old = previous.get(verse.vx);
    records.set(
      verse.vx,
      old && old.selected === on && old.isBeginning === isBeginning && old.isEnd === isEnd && old.content === verse.text
        ? old
        : { vx: verse.vx, selected: on, isBeginning, isEnd, content: verse.text },
    );
  }
  return records;
}

/** Whether a gesture's event came from a finger. */
export function byTouch(event: Event | null | undefined): boolean {
  if (!event) return false;
  if (typeof TouchEvent !== 'undefined' && event instanceof TouchEvent) return true;
  return (event as PointerEvent).pointerType === 'touch';
}

function hasRange(): boolean {
  const selection = document.getSelection();
  return !!selection && selection.rangeCount > 0 && !selection.isCollapsed;
}

function scrollParent(element: HTMLElement | null): HTMLElement | null {
  return element?.closest<HTMLElement>('[data-scroll]') ?? null;
}

/** Characters per pixel of the verse list as the chapter on screen is laid out, or null. */
function listDensity(list: HTMLElement | null, rows: readonly ShownVerse[]): number | null {
  if (!list || rows.length === 0) return null;
  const height = list.offsetHeight;
  if (!(height > 0)) return null;
  let chars = 0;
  for (const verse of rows) chars += rowChars(verse);
  return chars / height;
}

const NO_FOLLOWERS: FollowLike = proxy({ followers: [] });

export function ChapterView({
  bible,
  showOffline,
  setShowOffline,
  primary = false,
  pane = primary ? 'primary' : 'secondary',
  verse = null,
  visit = null,
  secondaryBible = null,
  onLocation = noop,
  onSecondaryLocation = noop,
}: ChapterViewProps) {
  const container = useContext(ApplicationContext)!;
  const store = container.make<BibleStore>('bible');
  const preferences = useReactiveService<Preferences>('preferences');
  const markings = useReactiveService<MarkingStore>('markings');
  const syncing = store.useStore((state) => state.sync);

  const bibleRef = useRef(bible);
  bibleRef.current = bible;
  const secondRef = useRef(secondaryBible);
  secondRef.current = secondaryBible;
  const reports = useRef({ onLocation, onSecondaryLocation, setShowOffline });
  reports.current = { onLocation, onSecondaryLocation, setShowOffline };

  const language = bible.state.language;
  const book = bible.state.book;
  const chapter = bible.state.chapter;
  const L = languageCode(bible);
  const paragraphMode = !!preferences.text.paragraph;
  const column = preferences.layout.column;
  const mode = preferences.layout.mode;
  const study = !preferences.focus;
  const otherLanguage = secondaryBible !== null && secondaryBible.state.language !== language;
  const interleaved = column === 'interleaved' && otherLanguage;
  const sharedPaging = (interleaved || syncing) && otherLanguage;
  const twoColumns = column === 'multiple';
  const paragraph = paragraphMode && !interleaved;
  const chapterKey = `${language}:${book}:${chapter}`;

  const [loaded, setLoaded] = useState<Loaded | null>(null);
  // Rows put on screen while the rest of a long chapter waits for the next task; null for all.
  const [partial, setPartial] = useState<number | null>(null);
  const versesElement = useRef<HTMLDivElement | null>(null);
  const locating = useRef(verse);
  locating.current = verse;
  const [second, setSecond] = useState<Second | null>(null);
  const [loading, setLoading] = useState(true);
  // The chapter whose load failed (not for want of a network), and how often the reader asked again.
  const [failed, setFailed] = useState<string | null>(null);
  const [attempt, setAttempt] = useState(0);
  const [clicked, setClicked] = useState<string | null>(null);
  const [paneElement, setPaneElement] = useState<HTMLDivElement | null>(null);
  // Taken up after the commit, not from a ref callback: a state update made while React attaches
  // refs makes it run every pending effect of the page in that same task, which kept the first
  // screen's effects (and the answers waiting behind them) ahead of its first frame.
  const paneNode = useRef<HTMLDivElement | null>(null);
  useEffect(() => {
    if (paneNode.current !== paneElement) setPaneElement(paneNode.current);
  });
  const text = useVerseSelection(paneElement);
  useAudioHandOver(bible, primary);
  useCurrentVerseMark(bible, languageCode(bible), paneElement);

  // ---- loading ----
  const paneElementRef = useRef<HTMLDivElement | null>(null);
  paneElementRef.current = paneElement;
  const onScreen = useRef<ShownVerse[]>([]);
  // Characters per pixel of the list, learnt while a chapter rests on screen: reading it while a
  // page turn is under way would force a layout of the half-changed page.
  const density = useRef<number | null>(null);
  const includes = useMemo(() => chapterIncludes(paragraphMode), [paragraphMode]);
  // Whether the pane's scroller has left the top, followed by its scroll events: setting (or even
  // reading) the position while a page turn is under way forces a layout of the new rows.
  const awayFromTop = useRef(true);
  useEffect(() => {
    const scroller = scrollParent(paneElement);
    if (!scroller) return;
    let resting: ReturnType<typeof setTimeout> | undefined;
    const follow = () => {
      awayFromTop.current = scroller.scrollTop > 0;
      clearTimeout(resting);
      resting = setTimeout(() => {
        // A pane emptied while it loads snaps to its top: that is no reading position.
        if (!scroller.querySelector('[data-vx]')) return;
        const model = bibleRef.current;
        const vx = verseAtTop(scroller);
        if (vx) readingAt.set(pane, { at: `${model.book()}:${model.chapter()}`, vx });
        else readingAt.delete(pane);
      }, SCROLL_REST_MS);
    };
    scroller.addEventListener('scroll', follow, { passive: true });
    return () => {
      clearTimeout(resting);
      scroller.removeEventListener('scroll', follow);
    };
  }, [paneElement]);
  /**
   * The verse to show the chapter from when only its translation or layout changed, else null. A
   * verse the route asks for and that is still to be located comes first.
   */
  const keptVerse = () => {
    const kept = readingAt.get(pane);
    const asked = locating.current;
    const pending = asked !== null && asked !== undefined && locatedIn.get(pane) !== locatedKey(makeVx(book, chapter, asked), visit);
    return kept && !pending && kept.at === `${book}:${chapter}` ? kept.vx : null;
  };

  /** How many of a chapter's rows go on screen first; null for all of them. */
  const firstOf = (verses: readonly ShownVerse[]): number | null => {
    const first = locating.current === null && keptVerse() === null && !interleaved ? firstRows(verses, density.current, window.innerHeight) : verses.length;
    return first < verses.length ? first : null;
  };
  const loadedOf = (reply: ChapterReply, verses: ShownVerse[], previous: Loaded | null): Loaded => {
    const meta = reply.meta ?? null;
    return {
      key: chapterKey,
      verses,
      paragraphs: Array.isArray(meta?.paragraphs) ? meta.paragraphs : [],
      attribution: meta?.bible && 'attribution' in meta.bible ? (meta.bible.attribution ?? null) : (previous?.attribution ?? null),
      distributor: meta?.bible?.distributor ?? previous?.distributor ?? null,
      complete: meta?.bible?.isComplete ?? false,
    };
  };

  // An answer the model already holds goes into the page turn's own render: the old rows are not
  // rendered again for the move, and the new ones are committed with it.
  if (loaded?.key !== chapterKey) {
    const held = bible.heldChapter(includes, EXPANDS);
    if (held) {
      const verses = shownVerses(held);
      setLoaded(loadedOf(held, verses, loaded));
      setPartial(firstOf(verses));
      setLoading(true);
    }
  }

  // A layout effect: what follows from the answer shown is done before the frame that shows it.
  useLayoutEffect(() => {
    const model = bibleRef.current;
    const controller = new AbortController();
    let holding: ReturnType<typeof setTimeout> | undefined;
    const held = model.heldChapter(includes, EXPANDS);
    const renderedWithMove = held !== null && loaded?.key === chapterKey;
    if (!renderedWithMove) setLoading(true);
    setFailed(null);
    let split = false;
    let location: Location | null = null;
    const shown = (reply: ChapterReply, verses: ShownVerse[], first: number | null) => {
      split = first !== null;
      location = locationOf(verses, reply.meta ?? null);
      if (reply.links?.audio) model.audio(reply.links.audio);
      const scroller = scrollParent(paneElementRef.current);
      const kept = keptVerse();
      if (kept !== null) {
        afterFrames(() => {
          const row = paneElementRef.current?.querySelector<HTMLElement>(`[id="${languageCode(model)}-${kept}"]`);
          if (row) bringIntoBand(row, 'top', 'instant');
        }, 2);
      } else if (scroller && awayFromTop.current) {
        scroller.scrollTop = 0;
        awayFromTop.current = false;
      }
      reports.current.setShowOffline(false);
      // Once the reader stays on the chapter, its neighbours are asked for; paging past quickly asks nothing.
      holding = setTimeout(() => {
        density.current = listDensity(versesElement.current, onScreen.current) ?? density.current;
        model.holdAround(reply, includes, EXPANDS);
      }, HOLD_AFTER_MS);
    };
    const show = (reply: ChapterReply) => {
      const verses = shownVerses(reply);
      const first = firstOf(verses);
      setLoaded((previous) => loadedOf(reply, verses, previous));
      setPartial(first);
      shown(reply, verses, first);
    };
    const settle = () => {
      if (controller.signal.aborted) return;
      // The address and the reported location follow once the rows are painted: the screen's
      // label falls back to the same book name and chapter until then.
      const route = () => {
        if (location) reports.current.onLocation(location);
        if (primary) replaceRoute(container, model.book(), model.chapter());
        // The services the first chapter did not need load from here on.
        if (primary) markStarted();
      };
      if (!split) {
        setTimeout(() => {
          setLoading(false);
          route();
        });
        return;
      }
      // The rest of the rows follow once the first screenful is painted.
      afterPaint(() => {
        if (controller.signal.aborted) return;
        setPartial(null);
        setLoading(false);
        route();
      });
    };
    if (held && renderedWithMove) {
      // Already rendered with the move.
      shown(held, loaded.verses, partial);
      settle();
    } else if (held) {
      show(held);
      settle();
    } else {
      model
        .verses(includes, EXPANDS, { recover: !sharedPaging, signal: controller.signal })
        .then(
          (reply) => {
            if (!controller.signal.aborted) show(reply);
          },
          (error: unknown) => {
            if (controller.signal.aborted) return;
            // Nothing of another chapter stays under this chapter's title: the pane says that the
            // chapter failed (a move to another book, if any, loads that one instead).
            setPartial(null);
            setLoaded(null);
            const other = secondRef.current;
            if (sharedPaging && other && error instanceof RequestFailedError) {
              setFailed(chapterKey);
              void model.goToLowestSharedBook(other).catch(() => {});
              return;
            }
            if (!model.isDownloaded && !(error instanceof RequestFailedError)) reports.current.setShowOffline(true);
            else setFailed(chapterKey);
            if (store.isSyncing) store.sync(false);
          },
        )
        .finally(settle);
    }
    return () => {
      controller.abort();
      clearTimeout(holding);
    };
    // The model object is replaced on every report; only these values start a new load.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [chapterKey, paragraphMode, sharedPaging, attempt]);

  // ---- interleaved second translation ----
  const secondLanguage = secondaryBible?.state.language ?? null;
  useEffect(() => {
    const other = secondRef.current;
    if (!interleaved || !other) {
      setSecond(null);
      return;
    }
    let cancelled = false;
    const model = bibleRef.current;
    other.book(model.book(), true).chapter(model.chapter(), true);
    other.verses(['meta', 'links'], ['bible.distributor'], { recover: false }).then(
      (reply) => {
        if (cancelled) return;
        const verses = shownVerses(reply);
        reports.current.onSecondaryLocation(locationOf(verses, reply.meta));
        setSecond({
          key: `${other.state.language}:${chapterKey}`,
          verses,
          attribution: reply.meta?.bible?.attribution ?? null,
          distributor: reply.meta?.bible?.distributor ?? null,
          complete: reply.meta?.bible?.isComplete ?? false,
        });
      },
      (error: unknown) => {
        if (cancelled) return;
        setSecond(null);
        if (error instanceof RequestFailedError) void model.goToLowestSharedBook(other).catch(() => {});
      },
    );
    return () => {
      cancelled = true;
    };
  }, [interleaved, secondLanguage, chapterKey]);

  // ---- selections ----
  const selected = useSnapshot(bible.selection).current as ReadonlySet<VX>;
  const secondSelected = useSnapshot(secondaryBible?.selection ?? EMPTY_SELECTION).current as ReadonlySet<VX>;
  // Only this chapter's own rows: while another chapter's are all there is, the pane shows it loads.
  const verses = loaded && loaded.key === chapterKey ? loaded.verses : [];
  const shownRows = useMemo(() => (partial === null ? verses : verses.slice(0, partial)), [verses, partial]);
  onScreen.current = interleaved ? [] : shownRows;
  const secondVerses = interleaved && second && second.key === `${secondaryBible?.state.language}:${chapterKey}` ? second.verses : [];

  const recordsRef = useRef(new Map<VX, ShareRecord>());
  const records = useMemo(() => (recordsRef.current = shareRecords(verses, selected, recordsRef.current)), [verses, selected]);
  const secondRecordsRef = useRef(new Map<VX, ShareRecord>());
  const secondRecords = useMemo(
    () => (secondRecordsRef.current = shareRecords(secondVerses, secondSelected, secondRecordsRef.current)),
    [secondVerses, secondSelected],
  );

  const clearText = text.clear;
  const select: SelectRow = useCallback(
    (_event, id) => {
      if (id === null) document.getSelection()?.removeAllRanges();
      if (id === null || !hasRange()) {
        setClicked(id);
        clearText();
      }
    },
    [clearText],
  );
  const share = useCallback((vx: VX) => void bibleRef.current.select(vx), []);
  const shareSecond = useCallback((vx: VX) => void secondRef.current?.select(vx), []);

  useEffect(() => {
    setClicked(null);
    clearText();
  }, [chapterKey, mode, paragraphMode, column, clearText]);

  // A row clicked near the bottom would sit under the floating buttons that its selection brings.
  useEffect(() => {
    if (clicked === null) return;
    afterFrames(() => {
      const row = document.getElementById(clicked);
      if (row) clearOfBottom(row);
    });
  }, [clicked]);

  const parts = text.selected?.parts ?? null;
  const lastPart = parts && parts.length > 0 ? parts[parts.length - 1] : null;
  const activeRow = text.adjusting ? null : !text.selected ? clicked : (lastPart?.row ?? null);
  const draggedRows = useMemo(() => new Set((parts ?? []).map((part) => part.row)), [parts]);

  // ---- markings and comments ----
  const markingState = markings.state as Record<VX, Marking[]>;
  const chapterVxs = useMemo(() => verses.map((v) => v.vx), [verses]);
  const markingsOf = useMemo(() => {
    const found = new Map<VX, readonly Marking[]>();
    for (const vx of chapterVxs) {
      const list = markingState[vx];
      if (list && list.length > 0) found.set(vx, list);
    }
    return found;
  }, [markingState, chapterVxs]);
  const commentsOf = useMemo(() => {
    const found = new Map<VX, CommentEntry[]>();
    for (const [vx, list] of chapterComments(chapterVxs, (v) => (markingsOf.get(v) ?? NONE) as Marking[])) {
      found.set(
        vx,
        list.map(({ marking, label }) => commentEntry(marking, label)),
      );
    }
    return found;
  }, [markingsOf, chapterVxs]);

  // ---- locating a verse ----
  const rowsAreCurrent = loaded?.key === chapterKey;
  useEffect(() => {
    if (verse === null || verse === undefined || verses.length === 0 || !rowsAreCurrent) return;
    const vx = makeVx(book, chapter, verse);
    const key = locatedKey(vx, visit);
    if (locatedIn.get(pane) === key) return;
    if (!verses.some((v) => v.vx === vx)) return;
    locatedIn.set(pane, key);
    const id = `${L}-${vx}`;
    afterFrames(
      () =>
        void loadPaneActions().then((actions) => {
          if (actions.locate(id) && primary) replaceRoute(container, book, chapter);
        }),
      2,
    );
  }, [verse, visit, verses, rowsAreCurrent, L, book, chapter, primary, pane, container]);

  // ---- swipe paging (touch) ----
  const swipe = useDrag(
    ({ swipe: [direction], event }) => {
      // Where the device has no touch screen the gesture library falls back to pointer events,
      // and a quick mouse drag over the text (selecting it) would page.
      if (direction === 0 || !byTouch(event)) return;
      const model = bibleRef.current;
      const ids = interleaved ? store.sharedBookIds() : null;
      if (direction > 0) model.previousChapter(ids);
      else model.nextChapter(ids);
      const other = secondRef.current;
      if (interleaved && other) other.book(model.book()).chapter(model.chapter());
    },
    { axis: 'x', pointer: { touch: true }, swipe: { distance: 100, duration: 250 }, filterTaps: true },
  );

  // ---- publishing the selection ----
  const textVerses = useMemo(() => [...new Set((parts ?? []).map((part) => part.vx))], [parts]);
  useEffect(() => {
    if (!container.bound('follow')) return;
    const follow = container.make('follow') as { drag?: (key: string, vxs: VX[]) => unknown };
    follow.drag?.(pane, textVerses);
  }, [container, pane, textVerses]);
  useEffect(
    () => () => {
      if (container.bound('follow')) (container.make('follow') as { drag?: (key: string, vxs: VX[]) => unknown }).drag?.(pane, []);
    },
    [container, pane],
  );

  const chapterSelected = useMemo(() => verses.filter((v) => selected.has(v.vx)).map((v) => v.vx), [verses, selected]);
  const focusVerses = textVerses.length > 0 ? textVerses : chapterSelected.length > 0 ? [...selected].sort() : [];
  const referenceVerses = focusVerses.length > 0 ? focusVerses : verses.length > 0 ? [verses[0].vx] : [];
  const referenceKey = referenceVerses.join(',');
  const followers = useSnapshot(useOptional<FollowLike>('follow', NO_FOLLOWERS)).followers;
  const following = (followers?.length ?? 0) > 0;
  const focusKey = focusVerses.join(',');

  const barShows = container.bound('statusbar') && referenceVerses.length > 0 && (focusVerses.length > 0 || following);
  useEffect(() => {
    if (!barShows) return;
    const withText = referenceVerses.map((vx) => ({ vx, content: verses.find((v) => v.vx === vx)?.text ?? '' }));
    return withPaneActions((actions) => actions.putReference(container, bibleRef.current, withText, L));
    // The keys stand for the lists.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [container, barShows, referenceKey, focusKey, following, L]);
  useEffect(() => {
    if (!barShows) return;
    return withPaneActions((actions) => actions.putFollow(container, following));
    // The keys stand for the lists.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [container, barShows, referenceKey, focusKey, following]);

  const canShare = container.bound('share');
  const shareVerses = useCallback(
    (vxs: VX[]) => void loadPaneActions().then((actions) => actions.shareVerses(container, bibleRef.current, vxs, findText, L)),
    // findText reads the latest verses through the ref below.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [container, L],
  );
  const versesRef = useRef(verses);
  versesRef.current = verses;
  // While verses show, the pane offers them to the share service: the verses in focus, else the first.
  const offerKey = verses.length > 0 ? (focusVerses.length > 0 ? focusVerses : [verses[0].vx]).join(',') : '';
  useEffect(() => {
    if (!container.bound('share') || offerKey === '') return;
    const service = container.make('share') as ShareServiceLike & { item?: unknown };
    const model = bibleRef.current;
    const selections = offerKey.split(',').map((vx) => ({ vx, content: findText(vx) }));
    const item = ref(service.sharable?.(() => ({ selections, books: model.books, language: L, onNext: () => model.clearSelections() })) ?? {});
    service.item = item;
    return () => {
      if (service.item === item) service.item = null;
    };
    // findText reads the latest verses through its ref.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [container, offerKey, L]);

  const findText = (vx: VX) => versesRef.current.find((v) => v.vx === vx)?.text ?? '';

  // ---- rendering ----
  // Built once per chapter pair: new row objects on every render would re-render every row.
  const interleavedRows = useMemo(
    () => (interleaved && secondaryBible ? interleaveVerses(verses, secondVerses, secondaryBible) : []),
    // The partner model is replaced on every report; its language is what the rows depend on.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [interleaved, verses, secondVerses, secondaryBible?.state.language],
  );
  const anySelected = chapterSelected.length > 0;
  let body: ReactNode;
  if (showOffline) {
    body = (
      <div data-offline="" className="flex h-64 items-center justify-center text-dark-gray">
        <OfflineIcon className="size-12" />
      </div>
    );
  } else if (failed === chapterKey && verses.length === 0) {
    body = (
      <div data-failed="" role="alert" className="flex h-64 flex-col items-center justify-center gap-4 text-center text-darker-gray dark:text-mid-gray">
        <p>This chapter could not be loaded.</p>
        <button
          type="button"
          className="button"
          onClick={() => {
            setFailed(null);
            setAttempt((n) => n + 1);
          }}
        >
          Try again
        </button>
      </div>
    );
  } else if (verses.length === 0 && (loading || loaded?.key !== chapterKey)) {
    body = (
      <div className="flex h-64 items-center justify-center">
        <LoadingIndicator />
      </div>
    );
  } else if (paragraph) {
    const rtl = bible.isRTL;
    body = paragraphGroups(shownRows, loaded?.paragraphs ?? []).map((group) => (
      <div key={`${L}-${group[0].vx}`} className="break-inside-avoid">
        <VerseHeading heading={group[0].heading} />
        <p className={`bible-paragraph ${rtl ? 'text-rtl' : 'text-ltr'}`} dir={rtl ? 'rtl' : undefined}>
          {group.map((v) => {
            const id = `${L}-${v.vx}`;
            return (
              <VerseView
                key={id}
                verse={v}
                idx={0}
                paragraph
                number={typeof v.id === 'number' ? v.id : null}
                sharing={records.get(v.vx)!}
                dragged={draggedRows.has(id)}
                markings={markingsOf.get(v.vx) ?? NONE}
                comments={commentsOf.get(v.vx) ?? NONE}
                select={select}
                share={share}
                shareVerses={canShare ? shareVerses : null}
                rtl={rtl}
                isSelected={activeRow === id}
                bible={bible}
                language={language}
                selectionId={id}
                elementId={id}
                selection={activeRow === id ? text.selected : null}
                study={study}
              />
            );
          })}
        </p>
      </div>
    ));
  } else {
    const rows = interleaved && secondaryBible ? interleavedRows : shownRows;
    body = rows.map((row, position) => {
      const secondRow = 'secondary' in row && row.secondary === true;
      const model = secondRow ? (row as unknown as { model: Bible }).model : bible;
      const id = `${languageCode(model)}-${row.vx}${secondRow ? '-b' : ''}`;
      const shown = row as ShownVerse & { displayIdx?: number };
      return (
        <VerseView
          key={id}
          verse={shown}
          idx={shown.displayIdx ?? position}
          showNumber={!secondRow}
          sharing={(secondRow ? secondRecords : records).get(row.vx)!}
          dragged={draggedRows.has(id)}
          markings={markingsOf.get(row.vx) ?? NONE}
          comments={secondRow ? NONE : (commentsOf.get(row.vx) ?? NONE)}
          select={select}
          share={secondRow ? shareSecond : share}
          shareVerses={canShare ? shareVerses : null}
          rtl={model.isRTL}
          isSelected={activeRow === id}
          bible={model}
          language={language}
          selectionId={id}
          elementId={id}
          selection={activeRow === id ? text.selected : null}
          bookmarkable={clicked === id}
          study={study}
        />
      );
    });
  }

  const attributionShown = !showOffline && verses.length > 0 && partial === null && (loaded?.attribution || loaded?.distributor?.name || (interleaved && mode === 'unified' && (second?.attribution || second?.distributor?.name)));
  const voice = preferences.audio?.voice;
  const license = bible.language?.voices?.find((v) => v.name === voice)?.license ?? null;

  return (
    <div
      ref={paneNode}
      data-pane={pane}
      data-chapter={`${book}:${chapter}`}
      data-loading={loading ? '' : undefined}
      className="relative mx-auto w-full max-w-3xl px-10 pb-24"
      style={{ touchAction: 'pan-y' }}
      {...swipe()}
    >
      <div
        ref={versesElement}
        id="verses"
        lang={language}
        dir={bible.isRTL && !interleaved ? 'rtl' : undefined}
        className={`${twoColumns ? 'columns-2 gap-10' : ''} ${anySelected ? '[&_[data-reference]:not([data-shared]):not([data-audio-current])]:opacity-50' : ''} [&_[data-shared]_[data-vx]]:underline [&_[data-shared]_[data-vx]]:decoration-orange [&_[data-shared]_[data-vx]]:decoration-dotted`}
      >
        {body}
      </div>
      {attributionShown ? (
        <div id="distributor" className="mt-6 border-t border-light-gray pt-4 text-darker-gray dark:border-darker-gray dark:text-mid-gray">
          <BibleAttribution
            languageName={bible.languageName}
            attribution={loaded?.attribution}
            distributor={loaded?.distributor}
            isComplete={loaded?.complete ?? true}
            audioLicense={license}
          />
          {interleaved && mode === 'unified' && second && secondaryBible ? (
            <BibleAttribution languageName={secondaryBible.languageName} attribution={second.attribution} distributor={second.distributor} isComplete={second.complete} />
          ) : null}
        </div>
      ) : null}
      <FloatingButtons
        hidden={study && text.selected !== null}
        audio={!showOffline ? <ChapterAudioButton bible={bible} voice={String(voice ?? '')} /> : null}
        explore={anySelected && container.make<Stage>('stage').registry.components.has('sheet-explorer')}
        onExplore={() => {
          const chosen = chapterSelected.map((vx) => ({ vx, content: records.get(vx)?.content ?? '' }));
          void loadPaneActions().then((actions) => actions.openExplorer(container, chosen, L));
        }}
        share={canShare && verses.length > 0}
        onShare={() => {
          const model = bibleRef.current;
          if (chapterSelected.length === 0 && verses.length > 0) model.addSelection(verses[0].vx);
          const chosen = chapterSelected.length > 0 ? chapterSelected : [verses[0].vx];
          // As the pane's own sharable: going on to the link clears the translation's selection.
          void loadPaneActions().then((actions) => actions.shareVerses(container, model, chosen, findText, L, () => model.clearSelections()));
        }}
      />
    </div>
  );
}

const EMPTY_SELECTION = proxy({ current: EMPTY_SET as Set<VX> });

interface ShareServiceLike {
  sharable?: (props: () => object) => unknown;
}

/** In the screen "screen-bible", the address becomes the passage's, without its verse. */
function replaceRoute(container: { bound(id: string): boolean; make<T>(id: string): T }, book: number, chapter: number): void {
  if (!container.bound('router') || !container.bound('stage')) return;
  if (container.make<Stage>('stage').getCurrentScreenName() !== 'screen-bible') return;
  try {
    container.make<Router>('router').replace('bible', { book, chapter });
  } catch (error) {
    console.error('Failed to rewrite the address.', error);
  }
}

function FloatingButtons({ hidden, audio, explore, onExplore, share, onShare }: { hidden: boolean; audio: ReactNode; explore: boolean; onExplore: () => void; share: boolean; onShare: () => void }) {
  if (!audio && !explore && !share) return null;
  return (
    <div
      data-toolbar=""
      data-floating=""
      inert={hidden || undefined}
      // The bar spans the pane; only its buttons take the pointer, so the text beneath stays usable.
      className={`pointer-events-none sticky bottom-[calc(var(--status-bar-height,0px)+1rem)] z-20 mt-4 flex items-center justify-end gap-2 transition-opacity ${hidden ? 'opacity-0' : 'opacity-100 [&>*]:pointer-events-auto'}`}
    >
      {audio}
      {explore ? (
        <button type="button" data-explore="" className="button" onClick={onExplore}>
          Explore
        </button>
      ) : null}
      {share ? (
        <button type="button" data-share="" className="button" onClick={onShare}>
          Share
        </button>
      ) : null}
    </div>
  );
}
