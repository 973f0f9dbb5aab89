// Calendar days as "YYYY-MM-DD" texts in the device's local time: the unit of plans, completions
// and the shown day. A value given as a date, a timestamp or such a text is read as a local date.
// Plain date arithmetic: these run at start (the plans' store, the prompts' days), so they stay
// free of the date library.

const pad = (value: number, width = 2) => String(value).padStart(width, '0');
const isValid = (date: Date) => !Number.isNaN(date.getTime());

/** A valid date's local day as "YYYY-MM-DD". */
function dayOf(date: Date): string {
  if (!isValid(date)) throw new RangeError('Invalid time value');
  return `${pad(date.getFullYear(), 4)}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

const DAY = /^(\d{4})-(\d{2})-(\d{2})/;

/** The local date a value stands for, or null when it names none. */
export function toLocalDate(value: unknown): Date | null {
  if (value instanceof Date) return isValid(value) ? value : null;
  if (typeof value === 'number') return Number.isFinite(value) ? new Date(value) : null;
  if (typeof value !== 'string') return null;
  const m = DAY.exec(value);
  if (!m) return null;
  const [y, mo, d] = [Number(m[1]), Number(m[2]), Number(m[3])];
  const date = new Date(y, mo - 1, d);
  // "2026-02-30" is no day: the parts must survive the round trip.
  return date.getFullYear() === y && date.getMonth() === mo - 1 && date.getDate() === d ? date : null;
}

export function isDay(value: unknown): boolean {
  return toLocalDate(value) !== null;
}

/** The day of a value, "YYYY-MM-DD"; `fallback` (today by default) when it names none. */
export function formatDay(value: unknown, fallback: () => string = () => today()): string {
  const date = toLocalDate(value);
  return date ? dayOf(date) : fallback();
}

export function today(now: number = Date.now()): string {
  return dayOf(new Date(now));
}

export function addDays(day: string, amount: number): string {
  const date = new Date(toLocalDate(day) ?? new Date());
  // Calendar days, not 24-hour steps: a daylight-saving change is still one day.
  date.setDate(date.getDate() + amount);
  return dayOf(date);
}

/** Negative, zero or positive as `a` is before, on or after `b` (both days). */
export function compareDays(a: string, b: string): number {
  return a < b ? -1 : a > b ? 1 : 0;
}

/** A day's local date as a `Date` at its midnight. */
export function dayDate(day: string): Date {
  const date = new Date(toLocalDate(day) ?? new Date());
  date.setHours(0, 0, 0, 0);
  return date;
}

export const WEEKDAY_NAMES = ['Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday'] as const;
export const MONTH_NAMES = ['January', 'February', 'March', 'April', 'May', 'June', 'July', 'August', 'September', 'October', 'November', 'December'] as const;

/** A day as "December 17". */
export function monthDay(day: string): string {
  const date = dayDate(day);
  return `${MONTH_NAMES[date.getMonth()]} ${date.getDate()}`;
}

export const DEFAULT_TIMEZONE = 'America/Chicago';

/**
 * Whole days from `start` to `target`: each day's wall-clock date read in `zone`, from the start of
 * that day. A daylight-saving change neither shortens nor lengthens a day.
 */
export function getDiffInDays(start: unknown, target: unknown, zone: string = DEFAULT_TIMEZONE): number {
  // Both are midnights of wall-clock dates in the same zone, so the whole days between them are
  // those between the dates themselves; the zone still has to be one the platform knows.
  const known = isKnownZone(zone);
  const inZone = (value: unknown) => {
    const local = toLocalDate(value);
    return local && known ? Date.UTC(local.getFullYear(), local.getMonth(), local.getDate()) : NaN;
  };
  const a = inZone(start);
  const b = inZone(target);
  if (a > b) {
    throw new Error(`Start date cannot be after end date. Start ${formatDay(start)}. End ${formatDay(target)}.`);
  }
  return Math.abs(Math.round((b - a) / 86_400_000));
}

const zones = new Map<string, boolean>();

function isKnownZone(zone: string): boolean {
  let known = zones.get(zone);
  if (known === undefined) {
    try {
      new Intl.DateTimeFormat('en-US', { timeZone: zone });
      known = true;
    } catch {
      known = false;
    }
    zones.set(zone, known);
  }
  return known;
}
