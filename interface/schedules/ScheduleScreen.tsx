// The plan screen "screen-schedule": one day of a followed plan (a devotional's text, or a reading
// plan's passages and questions), paging between the days the store allows, the complete button
// with its reading-time rules, the plan picker sheet and the completion modal.
import { Dismiss } from '../shell/modals';
import { useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { useHotkeys } from '../framework/hotkeys';
import { useDrag } from '@use-gesture/react';
import { m, AnimatePresence } from '../framework/motion';
import { ref } from 'valtio/vanilla';
import type { BibleStore } from '../bible/BibleStore';
import { Bible as BibleStatic } from '../bible/Bible';
import { toHtml } from '../bible/verses';
import { sanitizeHtml } from '../framework/html';
import { ApplicationContext, useReactiveService } from '../framework/react';
import { optional } from '../framework/container';
import { LoadingIndicator } from '../reader/utils';
import type { Router } from '../shell/router';
import type { Stage } from '../shell/stage';
import { LoadFailure } from '../shell/views/LoadFailure';
import type { WindowTitle } from '../shell/title';
import { PageArrow } from '../shell/views/PageArrow';
import type { Preferences } from '../windows/Preferences';
import { ShareIcon } from '../assets/icons';
import { addDays, compareDays, formatDay, monthDay, today } from './days';
import { AddScheduleIcon, CheckIcon, ClockIcon, ResetIcon } from './icons';
import type { CatalogueEntry, ScheduleType } from './requests';
import type { ItemVerse, ScheduleItem } from './ScheduleItem';
import { PAST_LIMIT, type ScheduleStore } from './ScheduleStore';
import { ReadingAudioButton } from './ReadingAudioButton';

export const SCROLL_THRESHOLD = 100;
export const IDLE_MS = 10_000;
export const SWIPE_MIN = 100;
export const COUNTDOWN_S = 5;

export const typeLabel = (type: ScheduleType | null, plural = false) =>
  type === 'devotional' ? (plural ? 'Devotionals' : 'Devotional') : plural ? 'Reading Plans' : 'Reading Plan';
const typeWord = (type: ScheduleType | null) => (type === 'devotional' ? 'devotional' : 'reading plan');

/** A reading time in seconds as "<m>m <s>s", the minutes left out when there are none. */
export function readTimeText(seconds: number): string {
  const minutes = Math.floor(seconds / 60);
  const rest = Math.round(seconds - minutes * 60);
  return minutes > 0 ? `${minutes}m ${rest}s` : `${rest}s`;
}

/** Whether paging back from the shown day is allowed for a plan that started on `start`. */
export function canGoBack(shown: string, start: string, now: number = Date.now()): boolean {
  const previous = addDays(shown, -1);
  return compareDays(previous, start) >= 0 && compareDays(previous, addDays(today(now), -(PAST_LIMIT - 1))) >= 0;
}

/** A passage group's heading: the chapter alone when the group holds the whole chapter. */
export function passageHeading(key: string, verses: ItemVerse[], counts: Record<string, number>): string {
  const first = verses[0];
  if (first) {
    const { book, chapter } = BibleStatic.parseVX(first.vx);
    if (counts[`${book}:${chapter}`] === verses.length) return key.split(':')[0];
  }
  return key;
}

/** The share text of a day: its text reduced to 25 words, then "...". */
export function shareMessage(item: ScheduleItem, type: ScheduleType | null): string {
  const source = type === 'reading' && item.verses.length > 0 ? item.verses.map((v) => v.content).join(' ') : item.content;
  const text =
    typeof DOMParser === 'undefined' ? source : (new DOMParser().parseFromString(source, 'text/html').body.textContent ?? '');
  const words = text.replace(/<[^>]*>/g, ' ').replaceAll('*', '').replace(/\s+/g, ' ').trim().split(' ');
  return `${words.slice(0, 25).join(' ')}...`;
}

export function shareTitle(item: ScheduleItem, type: ScheduleType | null): string {
  const candidates = type === 'reading' ? [item.references[0], item.title] : [item.title, item.references[0]];
  return [...candidates, item.series, 'Scrollwick'].find((t) => typeof t === 'string' && t.trim() !== '')!;
}

interface Share {
  sharable?: unknown;
  item?: unknown;
  share?: (item?: unknown) => unknown;
}


function pushSheet(stage: Stage, key: string, props: Record<string, unknown> = {}): void {
  if (stage.registry.components.has(key)) stage.pushSheet(key, { props });
}

export interface ScheduleScreenProps {
  type?: ScheduleType | null;
  permalink?: string | null;
  id?: string | null;
  date?: string | null;
}

export function ScheduleScreen({ type = null, permalink = null, id = null, date = null }: ScheduleScreenProps) {
  const container = useContext(ApplicationContext)!;
  const stage = useReactiveService<Stage>('stage');
  const store = useReactiveService<ScheduleStore>('schedules');
  const bibles = container.make<BibleStore>('bible');
  const primary = bibles.usePrimary();
  const language = primary?.state.language ?? 'eng';
  const rtl = primary?.isRTL ?? false;
  const schedule = store.get(permalink);
  const shown = store.date;

  const [item, setItem] = useState<ScheduleItem | null>(null);
  const [loading, setLoading] = useState(false);
  const [failure, setFailure] = useState<{ error: unknown } | null>(null);
  const [attempt, setAttempt] = useState(0);
  const [mayComplete, setMayComplete] = useState(false);
  const [completing, setCompleting] = useState(false);
  const [shrunk, setShrunk] = useState(false);
  const [questionsInView, setQuestionsInView] = useState(false);
  const [counts, setCounts] = useState<Record<string, number>>({});
  const scroller = useRef<HTMLDivElement | null>(null);
  const run = useRef(0);
  const live = () => container.make<Stage>('stage');
  const liveStore = () => container.make<ScheduleStore>('schedules');

  // ---- choosing the plan and loading the item ----
  useEffect(() => {
    const schedules = liveStore();
    schedules.setLanguage(language);
    if (!type) return;
    if (!permalink || !schedules.has(permalink)) {
      const active = schedules.active(Date.now(), type);
      if (active.length > 0) {
        const last = active[active.length - 1];
        container.make<Router>('router').replace('schedule', { type, permalink: last.permalink });
        live().pushScreen('screen-schedule', { props: { type, permalink: last.permalink } });
      } else {
        pushSheet(live(), 'sheet-select-schedule', { type });
      }
      return;
    }
    const plan = schedules.get(permalink)!;
    if (!live().title) live().setTitle(typeLabel(type));
    const mine = ++run.current;
    setLoading(true);
    setFailure(null);
    const work = id ? plan.find(id) : plan.for(schedules.date);
    work.then(
      (loaded) => {
        if (mine !== run.current) return;
        setItem(loaded);
        live().setTitle(loaded.series);
      },
      (error: unknown) => {
        if (mine !== run.current) return;
        console.error('Failed to load the schedule item.', error);
        setFailure({ error });
      },
    ).finally(() => {
      setTimeout(() => {
        if (mine === run.current) setLoading(false);
      }, 0);
    });
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [type, permalink, id, shown, schedule?.start, language, schedule !== null, attempt]);

  // A language change while a plan shows picks a plan of the new language.
  const shownLanguage = useRef(language);
  useEffect(() => {
    if (shownLanguage.current === language) return;
    shownLanguage.current = language;
    if (permalink && type) container.make<Router>('router').replace('schedule', { type });
  }, [container, language, permalink, type]);

  // ---- the shown day follows the props and the plan's start ----
  useEffect(() => {
    if (date && formatDay(date) !== liveStore().date) liveStore().date = date;
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [date]);
  useEffect(() => {
    const plan = liveStore().get(permalink);
    if (plan && compareDays(plan.start, liveStore().date) > 0) liveStore().date = plan.start;
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [schedule?.start]);

  // ---- a new day, type or plan starts clean ----
  useEffect(() => {
    setItem(null);
    setFailure(null);
    setLoading(false);
    setShrunk(false);
    setMayComplete(false);
    setCompleting(false);
  }, [shown, type, permalink]);

  // ---- window title and share item ----
  useEffect(() => {
    optional<WindowTitle>(container, 'title')?.set(typeLabel(type, true), item?.series || null);
  }, [container, type, item]);

  const shareItem = useMemo(() => {
    if (!item) return null;
    const title = shareTitle(item, type);
    const props = { id: item.id || item.scheduleId, type: 'schedule', language, title, references: title, message: shareMessage(item, type) };
    return { props: () => props };
  }, [item, type, language]);
  useEffect(() => {
    const share = optional<Share>(container, 'share');
    if (!share || !shareItem) return;
    share.item = ref(shareItem);
    return () => {
      if (share.item === shareItem) share.item = null;
    };
  }, [container, shareItem]);

  // ---- verse counts of a reading plan's groups ----
  const groups = useMemo(() => (item ? Object.entries(item.referenceMap).filter(([, verses]) => verses.length > 0) : []), [item]);
  useEffect(() => {
    if (type !== 'reading' || !primary) return;
    for (const [, verses] of groups) {
      const { book, chapter } = BibleStatic.parseVX(verses[0].vx);
      const key = `${book}:${chapter}`;
      if (counts[key] !== undefined) continue;
      primary.chapterVerseCount(book, chapter).then(
        (n) => setCounts((c) => (c[key] === n ? c : { ...c, [key]: n })),
        () => setCounts((c) => ({ ...c, [key]: -1 })),
      );
    }
  }, [groups, primary, type, counts]);
  const countsPending = type === 'reading' && groups.some(([, verses]) => {
    const { book, chapter } = BibleStatic.parseVX(verses[0].vx);
    return counts[`${book}:${chapter}`] === undefined;
  });

  // ---- paging ----
  const canPrevious = schedule !== null && canGoBack(shown, schedule.start);
  const canNext = schedule !== null && shown !== today();
  const previous = () => canPrevious && liveStore().previous();
  const next = () => canNext && liveStore().next();
  useHotkeys('left', () => previous());
  useHotkeys('right', () => next());
  const swipe = useDrag(
    ({ last, movement: [mx], event }) => {
      if (!last || (event as PointerEvent).pointerType === 'mouse') return;
      if (mx >= SWIPE_MIN) previous();
      else if (mx <= -SWIPE_MIN) next();
    },
    { axis: 'x', filterTaps: true, pointer: { touch: true } },
  );

  // ---- header shrink on idleness ----
  useEffect(() => {
    let idle: ReturnType<typeof setTimeout> | null = null;
    let last = 0;
    const restart = () => {
      const now = Date.now();
      if (now - last < 500 && idle !== null) return;
      last = now;
      if (idle !== null) clearTimeout(idle);
      idle = setTimeout(() => setShrunk(true), IDLE_MS);
    };
    const onVisible = () => document.visibilityState === 'visible' && restart();
    const names = ['mousemove', 'mousedown', 'keydown', 'touchstart', 'wheel', 'resize'] as const;
    for (const name of names) window.addEventListener(name, restart, { passive: true });
    document.addEventListener('visibilitychange', onVisible);
    restart();
    return () => {
      if (idle !== null) clearTimeout(idle);
      for (const name of names) window.removeEventListener(name, restart);
      document.removeEventListener('visibilitychange', onVisible);
    };
  }, []);

  // ---- complete button rules ----
  useEffect(() => {
    const element = scroller.current;
    if (!element) return;
    let reference = element.scrollTop;
    let timer: ReturnType<typeof setTimeout> | null = null;
    const check = () => {
      const top = element.scrollTop;
      if (top - reference > SCROLL_THRESHOLD) {
        setShrunk(true);
        reference = top;
        return;
      }
      if (reference - top > SCROLL_THRESHOLD) {
        setShrunk(false);
        reference = top;
        return;
      }
      if (!schedule) return;
      const end = Math.max(element.scrollHeight - element.clientHeight - SCROLL_THRESHOLD, 0);
      if (item && end <= SCROLL_THRESHOLD && timer === null) timer = setTimeout(() => setMayComplete(true), (item.readTime / 2) * 1000);
      if (top !== 0 && top >= end) setMayComplete(true);
    };
    check();
    element.addEventListener('scroll', check, { passive: true });
    return () => {
      element.removeEventListener('scroll', check);
      if (timer !== null) clearTimeout(timer);
    };
  }, [schedule, item, mayComplete, loading, countsPending]);

  // ---- questions in view hide the bottom fade ----
  useEffect(() => {
    const root = scroller.current;
    const target = root?.querySelector('#questions');
    if (!root || !target || typeof IntersectionObserver === 'undefined') {
      setQuestionsInView(false);
      return;
    }
    const observer = new IntersectionObserver((entries) => setQuestionsInView(entries.some((e) => e.isIntersecting)), { root, threshold: 0 });
    observer.observe(target);
    return () => observer.disconnect();
  }, [item, loading, countsPending]);

  // ---- completing ----
  const dayDone = schedule?.isDateCompleted(shown) ?? false;
  const complete = () => {
    const plan = liveStore().get(permalink);
    if (!plan || plan.isDateCompleted(shown)) return;
    setCompleting(true);
    plan.completeDay(shown);
    if (container.make<Preferences>('preferences').alwaysShowSchedulePopups) {
      live().pushModal('modal-schedule-completed', { props: { title: item?.series ?? null, action: () => pushSheet(live(), 'sheet-select-schedule') } });
    }
    if (item?.isLastItemForSchedule) plan.complete(Date.now());
  };
  const countdownDone = () => {
    if (!completing) return;
    setCompleting(false);
    pushSheet(live(), 'sheet-daily-word');
  };

  // ---- links in the content ----
  const referrer = () => {
    const router = container.make<Router>('router');
    const expanded = item?.state.schedule;
    const plan = expanded && typeof expanded === 'object' ? expanded : { type, permalink };
    return router.url(router.resolve('schedule').pattern, { type: plan.type ?? type, permalink: plan.permalink ?? permalink, search: {} });
  };
  const openBible = (book: number, chapter: number, verse?: number) => {
    container.make<Preferences>('preferences').setLayoutMode('unified');
    container.make<Router>('router').push('bible', { book, chapter, verse: verse ?? null, search: { referrer: referrer() } });
  };
  const onContentClick = (event: React.MouseEvent) => {
    const link = (event.target as Element).closest?.('a.swk-link');
    if (!link) return;
    event.preventDefault();
    const number = (name: string) => Number.parseInt(link.getAttribute(name) ?? '', 10);
    const [book, chapter, verse] = [number('data-book'), number('data-chapter'), number('data-verse')];
    if (Number.isInteger(book) && Number.isInteger(chapter)) openBible(book, chapter, Number.isInteger(verse) ? verse : undefined);
  };

  // ---- layout ----
  const subtitle = id ? 'Shared' : shown === today() ? 'Today' : monthDay(shown);
  const header = stage.getHeader({
    scrolled: shrunk,
    title: item?.series || typeLabel(type),
    onClick: () => pushSheet(live(), 'sheet-select-schedule', { type, permalink }),
    subtitle,
    subtitleOnClick: () => pushSheet(live(), 'sheet-daily-word'),
    right: (
      <div className="flex gap-2">
        <RoundButton title="Select plan" onClick={() => pushSheet(live(), 'sheet-select-schedule', { type, permalink })}>
          <AddScheduleIcon className="size-5" />
        </RoundButton>
        <RoundButton title="Share" onClick={() => shareItem && optional<Share>(container, 'share')?.share?.(shareItem)}>
          <ShareIcon className="size-4 fill-current" />
        </RoundButton>
      </div>
    ),
  });
  const footer = stage.showFooter ? stage.getFooter({ scrolled: shrunk }) : null;

  let body: ReactNode;
  if (loading || (item && countsPending)) {
    body = <LoadingIndicator className="absolute inset-0 flex items-center justify-center" />;
  } else if (schedule && item) {
    body =
      type === 'devotional' ? (
        <article className="mx-auto max-w-2xl px-6">
          <h1 className="mb-2 text-2xl font-bold">{item.title}</h1>
          <ReadTime seconds={item.readTime} />
          <div className="schedule-html" onClick={onContentClick} dangerouslySetInnerHTML={{ __html: sanitizeHtml(item.parsedHtml) }} />
          {item.attribution ? (
            <div id="distributor" className="mt-8 border-t border-light-gray pt-4 text-sm text-dark-gray dark:border-darker-gray dark:text-gray">
              <p>
                <b>{item.title}</b> is authored by {item.attribution} and is licensed for digital distribution by Scrollwick.
              </p>
              <p>All rights reserved {item.attribution}.</p>
            </div>
          ) : null}
        </article>
      ) : (
        <article className="mx-auto max-w-2xl px-6">
          {groups.map(([key, verses]) => (
            <section key={key} className="mb-8">
              <ReadTime seconds={item.readTime} />
              <button
                type="button"
                data-window-link="bible"
                className="mb-2 text-left text-xl font-bold text-orange"
                onClick={() => {
                  const { book, chapter } = BibleStatic.parseVX(verses[0].vx);
                  openBible(book, chapter);
                }}
              >
                {passageHeading(key, verses, counts)}
              </button>
              {verses.map((verse) => (
                <p key={verse.vx} id={verse.vx} data-reference={verse.reference} dir={rtl ? 'rtl' : undefined} className="flex gap-2 py-0.5">
                  <span className="w-8 shrink-0 text-right text-sm text-dark-gray dark:text-gray">{verse.reference.split(':').pop()}</span>
                  <span dangerouslySetInnerHTML={{ __html: toHtml(verse.content) }} />
                </p>
              ))}
            </section>
          ))}
          {item.hasQuestions ? (
            <section id="questions" className="mb-8">
              <h2 className="mb-2 text-lg font-bold">Questions</h2>
              {item.questions.map((q, i) => (
                <p key={i} className="mb-2">
                  {q}
                </p>
              ))}
            </section>
          ) : null}
        </article>
      );
  } else if (schedule && failure) {
    body = (
      <LoadFailure
        what={`This day of the ${typeWord(type)} could not be loaded.`}
        error={failure.error}
        onRetry={() => setAttempt((n) => n + 1)}
        className="h-full justify-center px-6"
      />
    );
  } else if (!schedule) {
    body = (
      <div className="flex h-full flex-col items-center justify-center gap-4 text-center">
        <p>Select a {typeWord(type)} to begin</p>
        <button type="button" className="rounded-full bg-orange px-5 py-2 font-bold text-white" onClick={() => pushSheet(live(), 'sheet-select-schedule', { type })}>
          Select {type === 'devotional' ? 'devotional' : 'reading'}
        </button>
      </div>
    );
  }

  const showComplete = !!schedule && !!item && !loading && (mayComplete || dayDone);
  return (
    <div data-screen="schedule" data-type={type ?? undefined} data-day={shown} className="relative h-full w-full overflow-hidden bg-default font-default text-default">
      {header}
      {canPrevious ? <PageArrow direction="left" scrolled={shrunk} aria-label="Previous day" onClick={previous} /> : null}
      {canNext ? <PageArrow direction="right" scrolled={shrunk} aria-label="Next day" onClick={next} /> : null}
      <div
        id="schedule-content"
        ref={scroller}
        {...swipe()}
        className={`absolute inset-0 touch-pan-y overflow-y-auto pb-32 transition-[padding] duration-300 ${shrunk ? 'pt-20' : 'pt-32 sm:pt-24'}`}
      >
        {body}
      </div>
      {questionsInView ? null : <div className="pointer-events-none absolute inset-x-0 bottom-0 h-16 bg-gradient-to-t from-white to-transparent dark:from-dark" />}
      <div className="absolute inset-x-0 bottom-20 z-10 flex justify-center gap-4">
        {type === 'reading' && item && item.verses.length > 0 ? <ReadingAudioButton item={item} /> : null}
        <AnimatePresence>{showComplete ? <CompleteDayButton key="complete" completed={dayDone} completing={completing} onClick={complete} onTimeout={countdownDone} /> : null}</AnimatePresence>
      </div>
      {footer}
    </div>
  );
}

function ReadTime({ seconds }: { seconds: number }) {
  return (
    <p className="mb-3 flex items-center gap-1 text-sm text-dark-gray dark:text-gray">
      <ClockIcon className="size-4" />
      <span>{readTimeText(seconds)}</span>
    </p>
  );
}

function RoundButton({ title, onClick, children }: { title: string; onClick: () => void; children: ReactNode }) {
  return (
    <button type="button" title={title} aria-label={title} onClick={onClick} className="flex size-8 items-center justify-center rounded-full bg-light-gray text-default dark:bg-darker-gray">
      {children}
    </button>
  );
}

export interface CompleteDayButtonProps {
  completed: boolean;
  completing: boolean;
  onClick: () => void;
  onTimeout: () => void;
  duration?: number;
}

/** The round complete button; while completing, a circle draws itself round it for `duration` seconds. */
export function CompleteDayButton({ completed, completing, onClick, onTimeout, duration = COUNTDOWN_S }: CompleteDayButtonProps) {
  const circumference = 2 * Math.PI * 17;
  return (
    <m.button
      type="button"
      data-complete={completed ? 'done' : 'open'}
      aria-label={completed ? 'Completed' : 'Complete day'}
      initial={{ opacity: 0, y: 20 }}
      animate={{ opacity: 1, y: 0 }}
      exit={{ opacity: 0 }}
      onClick={onClick}
      className={`relative flex size-12 items-center justify-center rounded-full text-white shadow-lg ${completed ? 'bg-green' : 'bg-orange'}`}
    >
      <CheckIcon className="size-6" />
      {completing ? (
        <svg viewBox="0 0 36 36" className="absolute inset-0 size-12 -rotate-90" aria-hidden>
          <m.circle
            cx="18"
            cy="18"
            r="17"
            fill="none"
            stroke="#D0FBDF"
            strokeWidth="2.5"
            strokeDasharray={circumference}
            initial={{ strokeDashoffset: circumference }}
            animate={{ strokeDashoffset: 0 }}
            transition={{ duration, ease: 'linear' }}
            onAnimationComplete={onTimeout}
          />
        </svg>
      ) : null}
    </m.button>
  );
}

export interface SelectScheduleSheetProps {
  type?: ScheduleType;
  permalink?: string | null;
  date?: string | null;
  minimized?: boolean;
  dirty?: boolean;
  setDirty?: (flag: boolean) => void;
  close?: (fn?: () => unknown) => void;
  setOnClose?: (fn: (() => unknown) | null) => void;
}

/** The plan picker "sheet-select-schedule": the catalogue of a type, start, continue or reset. */
export function SelectScheduleSheet({ type = 'devotional', permalink = null, date = null, minimized = false, dirty = false, setDirty, close, setOnClose }: SelectScheduleSheetProps) {
  const container = useContext(ApplicationContext)!;
  const store = useReactiveService<ScheduleStore>('schedules');
  const primary = container.make<BibleStore>('bible').usePrimary();
  const language = primary?.state.language ?? 'eng';
  const [entries, setEntries] = useState<CatalogueEntry[] | null>(null);
  const [selected, setSelected] = useState<string | null>(null);
  const selectedRef = useRef(selected);
  selectedRef.current = selected;

  useEffect(() => {
    const schedules = container.make<ScheduleStore>('schedules');
    schedules.setLanguage(language);
    let current = true;
    schedules.all(type).then(
      (list) => {
        if (!current) return;
        setEntries(list);
        if (dirty) return;
        if (permalink && list.some((e) => e.permalink === permalink)) setSelected(permalink);
        else if (list.length === 1) setSelected(list[0].permalink);
      },
      (error: unknown) => {
        console.error('Failed to load the schedules.', error);
        if (current) setEntries(null);
      },
    );
    return () => {
      current = false;
    };
  }, [container, type, language, dirty, permalink]);

  const commit = () => {
    const chosen = selectedRef.current;
    if (!chosen || chosen === permalink) return;
    const schedules = container.make<ScheduleStore>('schedules');
    const entry = entries?.find((e) => e.permalink === chosen);
    if (!schedules.has(chosen)) {
      schedules.select(type, chosen);
      if (date) schedules.get(chosen)!.start = date;
    }
    const props = { type: entry?.type ?? type, permalink: chosen, ...(date ? { date } : {}) };
    container.make<Router>('router').replace('schedule', props);
    const stage = container.make<Stage>('stage');
    stage.pushScreen('screen-schedule', { props });
    if (entry) stage.setTitle(entry.title);
  };
  const commitRef = useRef(commit);
  commitRef.current = commit;
  useEffect(() => {
    if (!dirty) return;
    setOnClose?.(() => commitRef.current());
    return () => setOnClose?.(null);
  }, [dirty, setOnClose]);

  if (minimized) return null;
  const plan = store.get(selected);
  const active = (p: string) => store.active(Date.now()).some((s) => s.permalink === p);
  return (
    <div className="sheet" data-sheet="sheet-select-schedule">
      <div className="title">Select {type === 'devotional' ? 'Devotional' : 'Reading Plan'}</div>
      <ul className="hide-scrollbar min-h-0 flex-1 overflow-y-auto">
        {(entries ?? []).map((entry) => {
          const followed = store.get(entry.permalink);
          const dot = active(entry.permalink) ? 'bg-orange' : followed?.completed ? 'bg-green' : null;
          return (
            <li key={entry.permalink}>
              <button
                type="button"
                data-permalink={entry.permalink}
                aria-current={entry.permalink === selected ? 'true' : undefined}
                className={`flex w-full items-center justify-between rounded-lg px-3 py-2 text-left ${entry.permalink === selected ? 'bg-orange font-bold text-white' : ''}`}
                onClick={() => {
                  setSelected(entry.permalink);
                  setDirty?.(true);
                }}
              >
                <span>{entry.title}</span>
                {dot ? <span data-dot={dot} className={`size-2 rounded-full ${dot} ${entry.permalink === selected ? 'ring-2 ring-white' : ''}`} /> : null}
              </button>
            </li>
          );
        })}
        {entries !== null && entries.length === 0 ? <li className="px-3 py-2">No {type === 'devotional' ? 'devotionals' : 'reading plans'} available.</li> : null}
      </ul>
      <div className="flex justify-center gap-3 py-4">
        <button
          type="button"
          className="button"
          disabled={!selected}
          onClick={() => {
            commit();
            setOnClose?.(null);
            close?.();
          }}
        >
          {plan?.active ? 'Continue' : 'Start'} Plan
        </button>
        <button
          type="button"
          title="Reset plan"
          aria-label="Reset plan"
          disabled={!plan}
          className="flex size-10 items-center justify-center rounded-full bg-light-gray text-default disabled:opacity-40 dark:bg-darker-gray"
          onClick={() => {
            // The live plan: what the render read is a frozen picture of it.
            const live = container.make<ScheduleStore>('schedules').get(selected);
            if (!live) return;
            live.reset();
            setOnClose?.(null);
            close?.();
            if (live.permalink !== permalink) container.make<Stage>('stage').pushScreen('screen-schedule', { props: { type: live.type, permalink: live.permalink } });
          }}
        >
          <ResetIcon className="size-5" />
        </button>
      </div>
    </div>
  );
}

/** "modal-schedule-completed": congratulations with confetti, and the way to a new plan. */
export function ScheduleCompletedModal({ title = null, action = () => {}, close }: { title?: string | null; action?: () => unknown; close?: () => void }) {
  const container = useContext(ApplicationContext)!;
  useEffect(() => {
    const stage = container.make<Stage>('stage');
    if (stage.registry.components.has('confetti')) stage.pushEffect('confetti');
  }, [container]);
  return (
    <div data-modal="schedule-completed">
      <div className="m-4 flex flex-col gap-3 rounded-2xl bg-light-gray p-5 text-center text-default dark:bg-darker-gray">
        <h2 className="text-sm font-bold uppercase tracking-widest">Congratulations</h2>
        <p>
          You've finished
          <br />
          <b>
            <i>{title}</i>
          </b>
        </p>
        <button
          type="button"
          className="rounded-full bg-orange py-2 font-bold text-white"
          onClick={() => {
            action();
            close?.();
          }}
        >
          Start New
        </button>
      </div>
      <Dismiss close={close} />
    </div>
  );
}
