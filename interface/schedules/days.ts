// Calendar days as "YYYY-MM-DD" texts in the device's local time: the unit of plans, completions
// and the shown day. A value given as a date, a timestamp or such a text is read as a local date.
import { addDays as addDaysTo, differenceInCalendarDays, format, isValid, startOfDay } from 'date-fns';
import { TZDate } from '@date-fns/tz';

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
  return date ? format(date, 'yyyy-MM-dd') : fallback();
}

export function today(now: number = Date.now()): string {
  return format(new Date(now), 'yyyy-MM-dd');
}

export function addDays(day: string, amount: number): string {
  return format(addDaysTo(toLocalDate(day) ?? new Date(), amount), 'yyyy-MM-dd');
}

/** Negative, zero or positive as `a` is before, on or after `b` (both days). */
export function compareDays(a: string, b: string): number {
  return a < b ? -1 : a > b ? 1 : 0;
}

/** A day's local date as a `Date` at its midnight. */
export function dayDate(day: string): Date {
  return startOfDay(toLocalDate(day) ?? new Date());
}

export const DEFAULT_TIMEZONE = 'America/Chicago';

/**
 * Whole days from `start` to `target`: each day's wall-clock date read in `zone`, from the start of
 * that day. A daylight-saving change neither shortens nor lengthens a day.
 */
export function getDiffInDays(start: unknown, target: unknown, zone: string = DEFAULT_TIMEZONE): number {
  const inZone = (value: unknown) => {
    const local = toLocalDate(value) ?? new Date(NaN);
    return startOfDay(new TZDate(local.getFullYear(), local.getMonth(), local.getDate(), zone));
  };
  const a = inZone(start);
  const b = inZone(target);
  if (a.getTime() > b.getTime()) {
    throw new Error(`Start date cannot be after end date. Start ${formatDay(start)}. End ${formatDay(target)}.`);
  }
  return Math.abs(differenceInCalendarDays(b, a));
}
