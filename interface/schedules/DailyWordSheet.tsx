// The Daily Word "sheet-daily-word": a day's view over every followed plan, with a week or month
// calendar coloured by completion, one card per active plan and cards to start new ones.
import { useContext, useEffect, useRef, useState, type ReactNode } from 'react';
import { m } from '../framework/motion';
import { LibraryIcon, BibleIcon } from '../shell/views/sectionIcons';
import { PlusIcon } from '../assets/icons';
import type { BibleStore } from '../bible/BibleStore';
import { ApplicationContext, useReactiveService } from '../framework/react';
import { headline } from '../framework/words';
import { withMinimumDelay } from '../search/delay';
import type { Router } from '../shell/router';
import type { Stage } from '../shell/stage';
import { PageArrow } from '../shell/views/PageArrow';
import { Calendar } from './Calendar';
import { addDays, compareDays, dayDate, monthDay, today, WEEKDAY_NAMES } from './days';
import type { ScheduleType } from './requests';
import type { Schedule } from './Schedule';
import type { ScheduleItem } from './ScheduleItem';
import { PAST_LIMIT, type ScheduleStore } from './ScheduleStore';

export type CompletionColour = 'green' | 'yellow' | 'red' | null;

/** The colour a day gets in the calendar from the plans active on it. */
export function completionColour(store: Pick<ScheduleStore, 'active'>, day: string, now: number = Date.now()): CompletionColour {
  const current = today(now);
  if (compareDays(day, current) > 0) return null;
  const active = store.active(day);
  if (active.length === 0) return null;
  if (active.every((plan) => plan.isDateCompleted(day))) return 'green';
  return day === current ? 'yellow' : 'red';
}

/** Whether a coloured day's bar runs on into its neighbour: same colour, same week, both barred. */
export function barJoins(colours: (day: string) => CompletionColour, day: string, neighbour: string, barred: (day: string) => boolean): boolean {
  const weekday = dayDate(day).getDay();
  const forward = compareDays(neighbour, day) > 0;
  if ((forward && weekday === 6) || (!forward && weekday === 0)) return false;
  return barred(neighbour) && colours(neighbour) === colours(day);
}

const BG: Record<'green' | 'yellow' | 'red', string> = { green: 'bg-green', yellow: 'bg-yellow', red: 'bg-red' };

const typeWord = (type: ScheduleType) => (type === 'devotional' ? 'devotional' : 'reading plan');
const typeTitle = (type: ScheduleType) => (type === 'devotional' ? 'Devotional' : 'Reading Plan');

export interface DailyWordSheetProps {
  title?: string;
  minimized?: boolean;
  close?: (fn?: () => unknown) => void;
  setOnClose?: (fn: (() => unknown) | null) => void;
}

export function DailyWordSheet({ title = 'Daily Word', minimized = false, close, setOnClose }: DailyWordSheetProps) {
  const container = useContext(ApplicationContext)!;
  const store = useReactiveService<ScheduleStore>('schedules');
  const primary = container.bound('bible') ? container.make<BibleStore>('bible').usePrimary() : null;
  const language = primary?.state.language ?? 'eng';
  const [viewed, setViewed] = useState(() => container.make<ScheduleStore>('schedules').date);
  const [mode, setMode] = useState<'week' | 'month'>('week');
  container.make<ScheduleStore>('schedules').setLanguage(language);

  const current = today();
  const oldest = addDays(current, -(PAST_LIMIT - 1));
  const afterClose = (fn: () => void) => setOnClose?.(() => setTimeout(fn, 50));
  const stage = () => container.make<Stage>('stage');

  const startCard = (type: ScheduleType) => {
    afterClose(() => {
      const s = stage();
      if (s.registry.components.has('sheet-select-schedule')) s.pushSheet('sheet-select-schedule', { props: { type, date: viewed } });
    });
    close?.();
  };
  const planCard = (plan: Schedule) => {
    const screen = container.bound('stage') ? stage().getCurrentScreen() : null;
    const props = (screen?.props ?? {}) as Record<string, unknown>;
    if (screen?.component === 'screen-schedule' && props.type === plan.type && props.permalink === plan.permalink && props.date === viewed) {
      if (store.date !== viewed) {
        afterClose(() => {
          container.make<ScheduleStore>('schedules').date = viewed;
        });
      }
      return;
    }
    afterClose(() => container.make<Router>('router').push('schedule', { type: plan.type, permalink: plan.permalink, date: viewed }));
    close?.();
  };

  if (minimized) return null;
  const active = store.active(viewed);
  const showStarts = viewed === current || active.length === 0;
  const date = dayDate(viewed);
  return (
    <div className="sheet" data-sheet="sheet-daily-word">
      <div className="title">{title}</div>
      <div className="relative flex min-h-0 flex-1 flex-col gap-3 overflow-y-auto px-2 pb-4">
        <button type="button" data-day-header={viewed} className="text-left" onClick={() => setViewed(current)}>
          <div className="text-sm uppercase tracking-wide text-dark-gray dark:text-gray">{WEEKDAY_NAMES[date.getDay()]}</div>
          <div className="text-3xl font-bold">{monthDay(viewed)}</div>
        </button>
        <CalendarModeToggle mode={mode} setMode={setMode} />
        <ScheduleCalendar selected={viewed} setSelected={setViewed} mode={mode} />
        <div className="relative flex flex-col gap-2 px-6">
          {viewed !== oldest ? <PageArrow direction="left" aria-label="Previous day" onClick={() => setViewed(addDays(viewed, -1))} /> : null}
          {viewed !== current ? (
            <PageArrow
              direction="right"
              aria-label="Next day"
              onClick={() => {
                const next = addDays(viewed, 1);
                if (compareDays(next, current) <= 0) setViewed(next);
              }}
            />
          ) : null}
          {active.map((plan) => (
            <ScheduleCard key={`${plan.language}:${plan.permalink}`} plan={plan} day={viewed} onClick={() => planCard(plan)} />
          ))}
          {showStarts && store.reading(viewed).length === 0 ? <StartScheduleCard type="reading" onClick={() => startCard('reading')} /> : null}
          {showStarts && store.devotional(viewed).length === 0 ? <StartScheduleCard type="devotional" onClick={() => startCard('devotional')} /> : null}
        </div>
      </div>
    </div>
  );
}

export function CalendarModeToggle({ mode, setMode }: { mode: 'week' | 'month'; setMode: (mode: 'week' | 'month') => void }) {
  return (
    <div role="tablist" className="relative mx-auto flex w-48 rounded-full bg-light-gray p-1 dark:bg-darker-gray">
      <m.div
        className="absolute inset-y-1 w-[calc(50%-0.25rem)] rounded-full bg-orange"
        animate={{ left: mode === 'week' ? '0.25rem' : '50%' }}
        transition={{ duration: 0.3 }}
      />
      {(['week', 'month'] as const).map((m) => (
        <button
          key={m}
          type="button"
          role="tab"
          aria-selected={mode === m}
          className={`relative z-10 flex-1 rounded-full py-1 text-sm ${mode === m ? 'font-bold text-white' : ''}`}
          onClick={() => setMode(m)}
        >
          {m === 'week' ? 'Week' : 'Month'}
        </button>
      ))}
    </div>
  );
}

export interface ScheduleCalendarProps {
  selected: string;
  setSelected: (day: string) => void;
  mode: 'week' | 'month';
}

export function ScheduleCalendar({ selected, setSelected, mode }: ScheduleCalendarProps) {
  const store = useReactiveService<ScheduleStore>('schedules');
  const current = today();
  const oldest = addDays(current, -(PAST_LIMIT - 1));
  // Colours are worked out once per showing and kept while it lasts.
  const colours = useRef(new Map<string, CompletionColour>()).current;
  const colourOf = (day: string) => {
    if (!colours.has(day)) colours.set(day, completionColour(store, day));
    return colours.get(day)!;
  };
  const barred = (day: string) => day !== current && day !== selected && colourOf(day) !== null;
  const todayWeekday = dayDate(current).getDay();

  return (
    <Calendar
      className="schedule-calendar w-full"
      selected={selected}
      today={current}
      first={oldest}
      last={current}
      mode={mode}
      onSelect={setSelected}
      autoFocus
      weekdayClass={(weekday) => `text-xs text-dark-gray dark:text-gray ${weekday === todayWeekday ? 'font-bold' : 'font-normal'}`}
      renderDay={(key, { outside, disabled }, button) => {
        const colour = colourOf(key);
        const isToday = key === current;
        const isSelected = key === selected;
        let mark: ReactNode = null;
        if (colour && (isToday || isSelected)) {
          mark = <span data-mark="dot" className={`absolute bottom-0 left-1/2 size-1.5 -translate-x-1/2 rounded-full ${BG[colour]}`} />;
        } else if (colour) {
          const left = barJoins(colourOf, key, addDays(key, -1), barred);
          const right = barJoins(colourOf, key, addDays(key, 1), barred);
          mark = (
            <span
              data-mark={`bar-${colour}`}
              className={`absolute bottom-0 h-1 ${BG[colour]} ${left ? 'left-0' : 'left-1 rounded-l-full'} ${right ? 'right-0' : 'right-1 rounded-r-full'}`}
            />
          );
        }
        return (
          <button {...button} data-colour={colour ?? undefined} className={`relative flex h-9 w-full items-center justify-center pb-1.5 ${disabled ? 'cursor-default' : ''}`}>
            <span
              className={`flex size-7 items-center justify-center rounded-full text-sm ${
                isSelected ? 'bg-orange font-bold text-white' : isToday ? 'bg-light-gray font-bold text-dark' : ''
              } ${outside ? 'opacity-50' : ''}`}
            >
              {dayDate(key).getDate()}
            </span>
            {mark}
          </button>
        );
      }}
    />
  );
}

/** One active plan's day: its title and text, with a dot for whether the day is completed. */
export function ScheduleCard({ plan, day, onClick }: { plan: Schedule; day: string; onClick: () => void }) {
  const [shown, setShown] = useState<{ item: ScheduleItem; html: string } | null>(null);
  const [loading, setLoading] = useState(true);
  const [failed, setFailed] = useState(false);
  useEffect(() => {
    let current = true;
    setLoading(true);
    setFailed(false);
    setShown(null);
    // The sanitiser's code loads with the first devotional text: the tray page keeps this view
    // drawn, and most days show reading plans only.
    const load = plan.for(day).then(async (item) => ({
      item,
      html: plan.type === 'devotional' ? (await import('../framework/html')).sanitizeHtml(item.html) : '',
    }));
    withMinimumDelay(load, 1000).then(
      (loaded) => {
        if (!current) return;
        setShown(loaded);
        setLoading(false);
      },
      (error: unknown) => {
        if (!current) return;
        console.error('Failed to load the schedule item.', error);
        setFailed(true);
        setLoading(false);
      },
    );
    return () => {
      current = false;
    };
  }, [plan, plan.permalink, plan.start, day]);

  const Icon = plan.type === 'devotional' ? BibleIcon : LibraryIcon;
  let lines: ReactNode;
  if (loading) {
    lines = (
      <>
        <span className="block h-3 w-1/2 animate-pulse rounded bg-light-gray dark:bg-darker-gray" />
        <span className="mt-2 block h-3 w-4/5 animate-pulse rounded bg-light-gray dark:bg-darker-gray" />
      </>
    );
  } else if (shown) {
    const { item, html } = shown;
    const devotional = plan.type === 'devotional';
    lines = (
      <>
        <span className="block truncate text-sm font-bold uppercase">{devotional ? item.title : headline(item.series)}</span>
        {devotional ? (
          <span className="block truncate text-sm">
            {headline(item.series)} <span dangerouslySetInnerHTML={{ __html: html }} className="[&_p]:inline" />
          </span>
        ) : (
          <span className="block truncate text-sm">
            {item.references[0] ?? ''} {item.content}
          </span>
        )}
      </>
    );
  } else if (failed) {
    // The card opens the plan's screen, which loads the day again.
    lines = (
      <>
        <span className="block text-sm font-bold uppercase">{typeTitle(plan.type)}</span>
        <span data-card-failed="" className="block text-sm">This day could not be loaded. Open it to try again.</span>
      </>
    );
  } else {
    lines = (
      <>
        <span className="block text-sm font-bold uppercase">{typeTitle(plan.type)}</span>
        <span className="block text-sm">Select a new {typeWord(plan.type)}</span>
      </>
    );
  }
  return (
    <button type="button" data-card={plan.permalink} onClick={onClick} className="relative flex w-full items-center gap-3 overflow-hidden rounded-xl bg-light-gray/60 p-3 text-left dark:bg-darker-gray/60">
      <span className="relative flex size-10 shrink-0 items-center justify-center rounded-lg bg-white dark:bg-dark">
        <Icon className="size-6" />
        <span data-status={plan.status(day)} className={`absolute -right-1 -top-1 size-2.5 rounded-full ${plan.status(day)}`} />
      </span>
      <span className="min-w-0 flex-1">{lines}</span>
      <span className="pointer-events-none absolute inset-y-0 right-0 w-10 bg-gradient-to-l from-light-gray to-transparent dark:from-darker-gray" />
    </button>
  );
}

export function StartScheduleCard({ type, onClick }: { type: ScheduleType; onClick: () => void }) {
  return (
    <button type="button" data-start-card={type} onClick={onClick} className="group flex w-full items-center gap-3 rounded-xl bg-light-gray/60 p-3 text-left dark:bg-darker-gray/60">
      <span className="flex size-10 shrink-0 items-center justify-center rounded-lg bg-white group-hover:bg-orange dark:bg-dark">
        <PlusIcon className="size-5 fill-dark-gray group-hover:fill-white dark:fill-gray" />
      </span>
      <span className="min-w-0 flex-1">
        <span className="block text-sm font-bold uppercase">Start a {typeTitle(type)}</span>
        <span className="block text-sm">Select a new {typeWord(type)}</span>
      </span>
    </button>
  );
}
