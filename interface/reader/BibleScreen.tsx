// The main reading screen "screen-bible": the primary and secondary translations in a unified,
// stacked or split layout, their page arrows and arrow keys, the window title, the header's
// wiring to the pickers, and a layout kept to what the window's size allows.
import { useCallback, useContext, useEffect, useLayoutEffect, useRef, useState, type CSSProperties, type ReactNode } from 'react';
import { useHotkeys } from '../framework/hotkeys';
import type { Bible } from '../bible/Bible';
import { bookName } from '../bible/books';
import type { BibleStore } from '../bible/BibleStore';
import type { Location } from '../bible/verses';
import { ApplicationContext, useReactiveService } from '../framework/react';
import type { Router } from '../shell/router';
import type { Stage } from '../shell/stage';
import type { WindowTitle } from '../shell/title';
import { HeaderTab } from '../shell/views/Header';
import { languageLabel } from '../shell/views/language';
import { PageArrow } from '../shell/views/PageArrow';
import { isNativeDesktop } from '../framework/platform';
import type { LayoutManager } from '../windows/LayoutManager';
import type { LayoutMode, Preferences } from '../windows/Preferences';
import { ChapterView } from './ChapterView';
import type { PaneName, Paging } from './shapes';
import { loadScreenKeys, preloadReaderViews, PRELOAD_DELAY_MS } from './deferred';

export interface BibleScreenProps {
  book?: number | null;
  chapter?: number | null;
  verse?: number | null;
  visit?: number | null;
}

export const ARROW_KEYS = ['arrowleft', 'arrowright', 'arrowup', 'arrowdown'] as const;
export const SCREEN_KEYS = ARROW_KEYS.flatMap((key) => [key, `shift+${key}`, `alt+${key}`]);
/** Scrolling this far in one direction sets or clears the scrolled state. */
export const SCROLL_STEP = 100;
export const IDLE_MS = 10_000;

/** The pane's label: its reported one while current, else the book's name (as the translation has it) and chapter. */
export function paneLabel(reported: Location | null, model: Bible | null, at: { book: number; chapter: number } | null = null): string {
  if (!model) return '';
  const book = at?.book ?? model.book();
  const chapter = at?.chapter ?? model.chapter();
  if (!at && reported && reported.book === book && reported.chapter === chapter) return reported.label;
  const found = model.getBook(book);
  return found ? `${bookName(found)} ${chapter}` : '';
}

/** The mode a window's size allows for the chosen one. */
export function allowedMode(mode: LayoutMode, canStack: boolean, canSplit: boolean): LayoutMode {
  if (mode === 'unified') return mode;
  if (canStack && !canSplit) return 'stacked';
  if (canSplit && !canStack) return 'split';
  if (!canSplit && !canStack) return 'unified';
  return mode;
}

/** Below the header's bar: the tab (24 px) and the fade (40 px) hang there. */
export const HEADER_HANG = 40;

/** How far from the screen's top a pane's text starts: under the header's bar and what hangs from it. */
export function headerRoom(header: HTMLElement): number {
  return Math.max(0, header.offsetTop + header.offsetHeight) + HEADER_HANG;
}

/**
 * The inner arrows of the split layout stand back from the divider, as wide as the outer ones
 * show: flush against it, the two half ellipses would read as one shape.
 */
const INNER = { left: { left: 6, width: 30 }, right: { right: 6, width: 30 } } as const;

function queryParameter(name: string): string | null {
  if (typeof location === 'undefined') return null;
  return new URLSearchParams(location.search).get(name);
}

export function BibleScreen({ book = null, chapter = null, verse = null, visit = null }: BibleScreenProps) {
  const container = useContext(ApplicationContext)!;
  const store = container.make<BibleStore>('bible');
  const stage = useReactiveService<Stage>('stage');
  const preferences = useReactiveService<Preferences>('preferences');
  const layout = useReactiveService<LayoutManager>('layout');
  const primary = store.usePrimary();
  const secondary = store.useSecondary();
  const syncing = store.useStore((state) => state.sync);

  const mode = preferences.layout.mode;
  const column = preferences.layout.column;
  const swapped = mode === 'unified' && preferences.layout.unified === 'secondary' && secondary !== null;
  const V: PaneName = swapped ? 'secondary' : 'primary';
  const distinct = secondary !== null && primary !== null && secondary.state.language !== primary.state.language;
  const interleaved = column === 'interleaved' && distinct;

  const [reported, setReported] = useState<{ primary: Location | null; secondary: Location | null }>({ primary: null, secondary: null });
  const [offline, setOffline] = useState(false);
  const [scrolled, setScrolled] = useState(false);
  const offlineRef = useRef(offline);
  offlineRef.current = offline;
  // Every pane reports the offline state with each chapter it shows. Set again to the value last
  // asked for, the state would still render the screen once more inside the page turn's task,
  // before its frame. Only this setter changes the state, so it ends at the last value asked for.
  const offlineAsked = useRef(offline);
  const showOffline = useCallback((flag: boolean) => {
    if (offlineAsked.current === flag) return;
    offlineAsked.current = flag;
    setOffline(flag);
  }, []);
  const interleavedRef = useRef(interleaved);
  interleavedRef.current = interleaved;
  // Paging's code comes with the screen's keys; a press before it is in acts once it has loaded.
  const page = (step: (paging: Paging) => void) =>
    void loadScreenKeys().then(({ paging }) => step(paging(store, () => interleavedRef.current, () => offlineRef.current)));
  const pager = useRef<Paging>({ next: (pane) => page((p) => p.next(pane)), previous: (pane) => page((p) => p.previous(pane)) }).current;

  const reportPrimary = useCallback((location: Location | null) => setReported((r) => (r.primary === location ? r : { ...r, primary: location })), []);
  const reportSecondary = useCallback((location: Location | null) => setReported((r) => (r.secondary === location ? r : { ...r, secondary: location })), []);

  const primaryLabel = paneLabel(reported.primary, primary);
  const secondaryLabel = interleaved && primary ? paneLabel(null, secondary, { book: primary.book(), chapter: primary.chapter() }) : paneLabel(reported.secondary, secondary);
  const visibleLabel = V === 'primary' ? primaryLabel : secondaryLabel;
  const visible = V === 'primary' ? primary : secondary;

  const visibleModel = store.bible();
  const locate = verse !== null && visibleModel && visibleModel.book() === book && visibleModel.chapter() === chapter ? verse : null;

  // ---- views shown on interaction ----
  const painted = reported.primary !== null || reported.secondary !== null;
  useEffect(() => {
    if (!painted) return;
    const timer = setTimeout(preloadReaderViews, PRELOAD_DELAY_MS);
    return () => clearTimeout(timer);
  }, [painted]);

  // ---- window title ----
  useEffect(() => {
    if (!container.bound('title')) return;
    container.make<WindowTitle>('title').set('Bible', visibleLabel === '' ? null : visibleLabel);
  }, [container, visibleLabel]);

  // ---- tab action ----
  useEffect(() => {
    const live = container.make<Stage>('stage');
    live.setTabAction(() => openSheet(live, 'sheet-translation', { mode: V, title: 'Select Language' }));
    return () => {
      live.setTabAction(null);
    };
  }, [container, V]);

  // ---- missing secondary ----
  useEffect(() => {
    if (!primary || secondary || mode === 'unified') return;
    const live = container.make<Stage>('stage');
    if (live.stack.sheet()?.component === 'sheet-translation') return;
    openSheet(live, 'sheet-translation', { mode: 'secondary', title: 'Select Language' });
  }, [container, primary, secondary, mode]);

  // ---- layout consistency ----
  const canStack = layout.canStack();
  const canSplit = layout.canSplit();
  const canMulti = layout.canMultiColumn();
  useEffect(() => {
    const live = container.make<Preferences>('preferences');
    const manager = container.make<LayoutManager>('layout');
    const flag = distinct || (mode === 'unified' && !secondary);
    if (!manager.columnOptions(flag).includes(column)) live.setLayoutColumn('single');
    const allowed = allowedMode(mode, canStack, canSplit);
    if (allowed !== mode) live.setLayoutMode(allowed);
  }, [container, canStack, canSplit, canMulti, mode, column, distinct, secondary]);

  // ---- keys ----
  useHotkeys(
    SCREEN_KEYS,
    (event, hotkey) => {
      event.preventDefault();
      const key = { key: (hotkey.keys ?? [])[0] ?? event.key.toLowerCase(), alt: !!hotkey.alt, shift: !!hotkey.shift };
      // A press made before the code is there acts once it has loaded, on the screen as it is then.
      void loadScreenKeys().then(({ screenKey }) => screenKey(store, pager, V, interleavedRef.current, key));
    },
  );

  // Escape lets go of the verses chosen in either translation (and the dimming of the rest), and of
  // the text selected in the page; while a sheet or modal is open the key is theirs.
  useHotkeys('escape', () => {
    const live = container.make<Stage>('stage');
    if (live.stack.sheet() || live.stack.modal()) return;
    store.primary()?.clearSelections();
    store.secondary()?.clearSelections();
    const selection = document.getSelection();
    if (selection && !selection.isCollapsed) selection.removeAllRanges();
  });

  // ---- scrolled state ----
  const root = useRef<HTMLDivElement | null>(null);
  useEffect(() => {
    const element = root.current;
    if (!element) return;
    const scrollers = [...element.querySelectorAll<HTMLElement>('[data-scroll]')];
    const stops = scrollers.map((scroller) => {
      let reference = scroller.scrollTop;
      const onScroll = () => {
        const top = scroller.scrollTop;
        if (top - reference > SCROLL_STEP) {
          setScrolled(true);
          reference = top;
        } else if (reference - top > SCROLL_STEP) {
          setScrolled(false);
          reference = top;
        }
      };
      scroller.addEventListener('scroll', onScroll, { passive: true });
      return () => scroller.removeEventListener('scroll', onScroll);
    });
    let idle: ReturnType<typeof setTimeout> | null = null;
    const restart = () => {
      if (idle !== null) clearTimeout(idle);
      idle = setTimeout(() => setScrolled(true), IDLE_MS);
    };
    const activity = ['pointermove', 'pointerdown', 'keydown', 'touchstart', 'wheel'] as const;
    for (const name of activity) window.addEventListener(name, restart, { passive: true });
    window.addEventListener('resize', restart);
    restart();
    return () => {
      for (const stop of stops) stop();
      if (idle !== null) clearTimeout(idle);
      for (const name of activity) window.removeEventListener(name, restart);
      window.removeEventListener('resize', restart);
    };
  }, [mode, secondary !== null]);

  // ---- room for the header ----
  // Panes under the header start below it, its hanging tab and its fade; the header's height
  // changes with the window's width and the text size.
  useLayoutEffect(() => {
    const element = root.current;
    const header = element?.querySelector<HTMLElement>('#header');
    if (!element || !header) return;
    const measure = () => element.style.setProperty('--header-room', `${headerRoom(header)}px`);
    // The observer's first report comes after the frame's layout and before its paint: measuring
    // here as well would force a layout of the half-built page.
    const observer = new ResizeObserver(measure);
    observer.observe(header);
    return () => observer.disconnect();
  }, []);

  // ---- header ----
  const referrer = queryParameter('referrer');
  const back = referrer
    ? () => {
        const router = container.make<Router>('router');
        router.clearSearch();
        router.match(referrer);
      }
    : null;
  const live = () => container.make<Stage>('stage');
  const header = stage.getHeader({
    scrolled,
    title: visibleLabel,
    subtitle: languageLabel(visible?.language ?? null),
    alignment: visible?.alignment ?? 'ltr',
    showSearch: true,
    secondaryTitle: secondaryLabel,
    back,
    onClick: () => openSheet(live(), 'sheet-location', { mode: V, title: 'Select Passage' }),
    secondaryOnClick: () => openSheet(live(), 'sheet-location', { mode: 'secondary', title: 'Select Passage' }),
    showLayout: true,
    showSync: true,
  });
  const footer = stage.showFooter ? stage.getFooter({ scrolled }) : null;

  // ---- panes ----
  const pane = (name: PaneName, model: Bible | null, partner: Bible | null, report: (l: Location | null) => void, reportSecond: (l: Location | null) => void) =>
    model ? (
      <ChapterView
        bible={model}
        pane={name}
        primary={name === 'primary'}
        showOffline={offline}
        setShowOffline={showOffline}
        verse={locate}
        visit={visit}
        secondaryBible={partner}
        onLocation={report}
        onSecondaryLocation={reportSecond}
      />
    ) : null;

  const arrow = (direction: 'left' | 'right', action: () => void, style?: CSSProperties) => (
    <PageArrow
      direction={direction}
      scrolled={scrolled}
      aria-label={direction === 'left' ? 'Previous chapter' : 'Next chapter'}
      style={style}
      onClick={(event) => {
        event.stopPropagation();
        action();
      }}
    />
  );
  const pageOf = (pane: PaneName | null) => ({
    previous: () => pager.previous(interleaved ? null : pane),
    next: () => pager.next(interleaved ? null : pane),
  });

  const chooseSecondary = () => openSheet(live(), 'sheet-translation', { mode: 'secondary', title: 'Select Language' });
  // Stacked or split without a second translation: its half stays, with a tab that leads to the
  // language picker, so dismissing the picker that opened by itself does not strand the user.
  const missingSecondary = (
    <div data-missing-secondary="" className="relative z-10 h-0">
      <HeaderTab title="Select Bible" position="center" className="top-0!" onClick={chooseSecondary} />
    </div>
  );

  let content: ReactNode;
  if (mode === 'unified') {
    const target = interleaved ? null : V;
    content = (
      <div className="absolute inset-0">
        <Scroller>
          {swapped
            ? pane('secondary', secondary, primary, reportSecondary, reportPrimary)
            : pane('primary', primary, secondary, reportPrimary, reportSecondary)}
        </Scroller>
        <div data-arrows="unified" className="pointer-events-none absolute inset-0 overflow-hidden [&>*]:pointer-events-auto">
          {arrow('left', () => pager.previous(target))}
          {arrow('right', () => pager.next(target))}
        </div>
      </div>
    );
  } else if (mode === 'stacked' && !secondary) {
    content = (
      <div className="absolute inset-0 flex flex-col">
        <div className="relative min-h-0 flex-1">
          <Scroller>{pane('primary', primary, secondary, reportPrimary, reportSecondary)}</Scroller>
          <div data-arrows="primary" className="pointer-events-none absolute inset-0 overflow-hidden [&>*]:pointer-events-auto">
            {arrow('left', pageOf('primary').previous)}
            {arrow('right', pageOf('primary').next)}
          </div>
        </div>
        <div className="relative min-h-0 flex-1 border-t border-light-gray dark:border-darker-gray">{missingSecondary}</div>
      </div>
    );
  } else if (mode === 'stacked') {
    const together = pageOf(null);
    content = (
      <div className="absolute inset-0 flex flex-col">
        <div className="relative min-h-0 flex-1">
          <Scroller>{pane('primary', primary, secondary, reportPrimary, reportSecondary)}</Scroller>
          {syncing ? null : (
            <div data-arrows="primary" className="pointer-events-none absolute inset-0 overflow-hidden [&>*]:pointer-events-auto">
              {arrow('left', pageOf('primary').previous)}
              {arrow('right', pageOf('primary').next)}
            </div>
          )}
        </div>
        <div className="relative min-h-0 flex-1 border-t border-light-gray dark:border-darker-gray">
          <div className="relative z-10 h-0">
            <HeaderTab
              title={languageLabel(secondary?.language ?? null)}
              position="center"
              showSync
              className="top-0!"
              onClick={() => openSheet(live(), 'sheet-translation', { mode: 'secondary', title: 'Select Language' })}
              onContextMenu={isNativeDesktop && container.bound('window') ? () => (container.make('window') as { secondaryMenu?: () => unknown }).secondaryMenu?.() : null}
            />
          </div>
          <Scroller below="tab">{pane('secondary', secondary, primary, reportSecondary, reportPrimary)}</Scroller>
          {syncing ? null : (
            <div data-arrows="secondary" className="pointer-events-none absolute inset-0 overflow-hidden [&>*]:pointer-events-auto">
              {arrow('left', pageOf('secondary').previous)}
              {arrow('right', pageOf('secondary').next)}
            </div>
          )}
        </div>
        {syncing ? (
          <div data-arrows="both" className="pointer-events-none absolute inset-0 overflow-hidden [&>*]:pointer-events-auto">
            {arrow('left', together.previous)}
            {arrow('right', together.next)}
          </div>
        ) : null}
      </div>
    );
  } else {
    content = (
      <div className="absolute inset-0 flex">
        <div className="relative min-w-0 flex-1">
          <Scroller>{pane('primary', primary, secondary, reportPrimary, reportSecondary)}</Scroller>
          <div data-arrows="primary" className="pointer-events-none absolute inset-0 overflow-hidden [&>*]:pointer-events-auto">
            {arrow('left', () => pager.previous(interleaved || syncing ? null : 'primary'))}
            {syncing ? null : arrow('right', pageOf('primary').next, INNER.right)}
          </div>
        </div>
        {secondary ? (
          <div className="relative min-w-0 flex-1 border-l border-light-gray dark:border-darker-gray">
            <Scroller>{pane('secondary', secondary, primary, reportSecondary, reportPrimary)}</Scroller>
            <div data-arrows="secondary" className="pointer-events-none absolute inset-0 overflow-hidden [&>*]:pointer-events-auto">
              {syncing ? null : arrow('left', pageOf('secondary').previous, INNER.left)}
              {arrow('right', () => pager.next(interleaved || syncing ? null : 'secondary'))}
            </div>
          </div>
        ) : (
          <div className="relative min-w-0 flex-1 border-l border-light-gray dark:border-darker-gray" style={{ paddingTop: 'var(--header-room, 6rem)' }}>
            {missingSecondary}
          </div>
        )}
      </div>
    );
  }

  return (
    <div
      ref={root}
      data-screen="bible"
      data-mode={mode}
      data-scrolled={scrolled ? '' : undefined}
      className="relative h-full w-full overflow-hidden bg-default font-default"
      onPointerOver={preloadReaderViews}
      onFocusCapture={preloadReaderViews}
    >
      {header}
      <div className="absolute inset-0">{content}</div>
      {footer}
    </div>
  );
}

/** A pane's scroll container; its text starts below the header, or below the tab of a lower pane. */
function Scroller({ children, below = 'header' }: { children: ReactNode; below?: 'header' | 'tab' }) {
  return (
    <div data-scroll="" tabIndex={-1} className={`absolute inset-0 overflow-y-auto outline-none ${below === 'tab' ? 'pt-10' : ''}`} style={below === 'header' ? { paddingTop: 'var(--header-room, 6rem)' } : undefined}>
      {children}
    </div>
  );
}

function openSheet(stage: Stage, key: string, props: Record<string, unknown>): void {
  if (!stage.registry.components.has(key)) {
    console.warn(`Nothing is registered to show for ${key}.`);
    return;
  }
  stage.pushSheet(key, { props });
}
