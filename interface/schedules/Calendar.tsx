// A month or week of days to pick one from, as a grid the keyboard moves through: arrows by day and
// week, Home and End to the week's ends, Page Up and Page Down by month. Days outside
// [first, last] are shown but can be neither picked nor reached. Weeks start on Sunday.
// Its own, small and free of date libraries: it is drawn in the hidden tray page for as long as
// the program runs.
import { useEffect, useRef, useState, type KeyboardEvent, type ReactNode } from 'react';
import { addDays, compareDays, dayDate, formatDay, MONTH_NAMES, WEEKDAY_NAMES } from './days';

export type CalendarMode = 'week' | 'month';

/** The weeks shown for `day`: its week, or every week of its month with the days around it. */
export function calendarWeeks(day: string, mode: CalendarMode): string[][] {
  const date = dayDate(day);
  const weekOf = (start: string) => Array.from({ length: 7 }, (_, i) => addDays(start, i));
  if (mode === 'week') return [weekOf(addDays(day, -date.getDay()))];
  const first = new Date(date.getFullYear(), date.getMonth(), 1);
  const last = formatDay(new Date(date.getFullYear(), date.getMonth() + 1, 0));
  const weeks: string[][] = [];
  for (let start = addDays(formatDay(first), -first.getDay()); compareDays(start, last) <= 0; start = addDays(start, 7)) weeks.push(weekOf(start));
  return weeks;
}

const STEPS: Record<string, number> = { ArrowLeft: -1, ArrowRight: 1, ArrowUp: -7, ArrowDown: 7 };

/** The same day of the month `months` away, or that month's last day when it is shorter. */
function monthsAway(day: string, months: number): string {
  const date = dayDate(day);
  const length = new Date(date.getFullYear(), date.getMonth() + months + 1, 0).getDate();
  return formatDay(new Date(date.getFullYear(), date.getMonth() + months, Math.min(date.getDate(), length)));
}

/** Where the focus goes from `day` on `key`, kept within [first, last]; null for other keys. */
export function movedFocus(day: string, key: string, first: string, last: string): string | null {
  const weekday = dayDate(day).getDay();
  let next: string;
  if (key in STEPS) next = addDays(day, STEPS[key]);
  else if (key === 'Home') next = addDays(day, -weekday);
  else if (key === 'End') next = addDays(day, 6 - weekday);
  else if (key === 'PageUp' || key === 'PageDown') next = monthsAway(day, key === 'PageUp' ? -1 : 1);
  else return null;
  if (compareDays(next, first) < 0) return first;
  return compareDays(next, last) > 0 ? last : next;
}

const ordinal = (n: number) => {
  const tens = n % 100;
  if (tens >= 11 && tens <= 13) return `${n}th`;
  return `${n}${['th', 'st', 'nd', 'rd'][n % 10] ?? 'th'}`;
};

/** What a screen reader says for a day: "Today, Thursday, December 17th, 2026, selected". */
export function dayLabel(day: string, { today, selected }: { today: boolean; selected: boolean }): string {
  const date = dayDate(day);
  const text = `${WEEKDAY_NAMES[date.getDay()]}, ${MONTH_NAMES[date.getMonth()]} ${ordinal(date.getDate())}, ${date.getFullYear()}`;
  return `${today ? 'Today, ' : ''}${text}${selected ? ', selected' : ''}`;
}

export interface DayButton {
  type: 'button';
  tabIndex: number;
  disabled: boolean;
  'aria-label': string;
  'data-day': string;
  onClick: () => void;
  onFocus: () => void;
}

export interface CalendarProps {
  selected: string;
  today: string;
  /** The first and last days that can be picked. */
  first: string;
  last: string;
  mode: CalendarMode;
  onSelect: (day: string) => void;
  /** A day's button: spread `button` on it. */
  renderDay: (day: string, state: { outside: boolean; disabled: boolean }, button: DayButton) => ReactNode;
  /** The weekday row's class for a weekday (0 is Sunday). */
  weekdayClass: (weekday: number) => string;
  className?: string;
  autoFocus?: boolean;
}

export function Calendar({ selected, today, first, last, mode, onSelect, renderDay, weekdayClass, className, autoFocus = false }: CalendarProps) {
  // The day the keyboard is on; the grid shows its week or month.
  const [focus, setFocus] = useState(selected);
  const [shownFor, setShownFor] = useState(selected);
  if (shownFor !== selected) {
    setShownFor(selected);
    setFocus(selected);
  }
  const table = useRef<HTMLTableElement>(null);
  const moved = useRef(autoFocus);
  useEffect(() => {
    if (!moved.current) return;
    moved.current = false;
    table.current?.querySelector<HTMLButtonElement>(`button[data-day="${focus}"]`)?.focus();
  }, [focus]);

  const onKeyDown = (event: KeyboardEvent) => {
    const next = movedFocus(focus, event.key, first, last);
    if (next === null) return;
    event.preventDefault();
    moved.current = true;
    setFocus(next);
  };
  const month = dayDate(focus).getMonth();
  const outOfRange = (day: string) => compareDays(day, first) < 0 || compareDays(day, last) > 0;
  return (
    <div className={className}>
      <table role="grid" aria-multiselectable="false" aria-label={`${MONTH_NAMES[month]} ${dayDate(focus).getFullYear()}`} className="w-full table-fixed" ref={table} onKeyDown={onKeyDown}>
        <thead aria-hidden>
          <tr>
            {WEEKDAY_NAMES.map((name, index) => (
              <th key={name} aria-label={name} scope="col" className={weekdayClass(index)}>
                {name.slice(0, 2)}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {calendarWeeks(focus, mode).map((week) => (
            <tr key={week[0]}>
              {week.map((day) => {
                const disabled = outOfRange(day);
                const isSelected = day === selected;
                return (
                  <td key={day} role="gridcell" aria-selected={isSelected || undefined} data-day={day} className="p-0">
                    {renderDay(
                      day,
                      { outside: dayDate(day).getMonth() !== month, disabled },
                      {
                        type: 'button',
                        tabIndex: day === focus ? 0 : -1,
                        disabled,
                        'aria-label': dayLabel(day, { today: day === today, selected: isSelected }),
                        'data-day': day,
                        onClick: () => onSelect(day),
                        onFocus: () => setFocus(day),
                      },
                    )}
                  </td>
                );
              })}
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}
