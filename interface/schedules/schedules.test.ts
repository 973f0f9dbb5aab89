import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { StorageRepository } from '../framework/storage';
import { calendarWeeks, dayLabel, movedFocus } from './Calendar';
import { readyBody } from './dailyWord';
import { addDays, dayDate, formatDay, getDiffInDays, today } from './days';
import { ScheduleDayRequest, ScheduleItemRequest } from './requests';
import { Schedule } from './Schedule';
import { ScheduleItem } from './ScheduleItem';
import { normalizePersistedModel, normalizePersistedPlainState, ScheduleStore } from './ScheduleStore';
import { MemoryDriver } from '../framework/memoryStorage';


beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date(2026, 11, 16, 9, 30)); // Wednesday 16 December 2026, local time
});
afterEach(() => vi.useRealTimers());

describe('calendar days', () => {
  test.each([
    ['2026-03-01', '2026-03-07', 'America/Chicago', 6],
    // Across daylight-saving changes, in zones that have them.
    ['2026-03-07', '2026-03-09', 'America/Chicago', 2],
    ['2026-10-24', '2026-10-26', 'Europe/Berlin', 2],
    ['2026-10-31', '2026-11-02', 'America/New_York', 2],
    ['2026-12-31', '2027-01-01', 'UTC', 1],
    ['2026-05-05', '2026-05-05', 'Asia/Kolkata', 0],
  ])('%s to %s in %s is %i days', (start, target, zone, days) => {
    expect(getDiffInDays(start, target, zone)).toBe(days);
  });

  test('an unknown zone or day gives no count', () => {
    expect(getDiffInDays('2026-03-01', '2026-03-07', 'Nowhere/Atlantis')).toBeNaN();
    expect(getDiffInDays('2026-02-30', '2026-03-07')).toBeNaN();
  });

  test.each([
    ['2026-03-07', 1, '2026-03-08'],
    ['2026-03-31', 1, '2026-04-01'],
    ['2026-01-01', -1, '2025-12-31'],
    ['2024-02-28', 1, '2024-02-29'],
    ['2026-10-24', 7, '2026-10-31'],
  ])('%s plus %i days is %s', (day, amount, expected) => {
    expect(addDays(day, amount)).toBe(expected);
  });

  test('days are local dates', () => {
    expect(today()).toBe('2026-12-16');
    expect(formatDay(new Date(2026, 0, 5, 23, 59))).toBe('2026-01-05');
    expect(formatDay('nonsense')).toBe('2026-12-16');
    expect(formatDay(Date.UTC(2026, 0, 5, 12))).toBe('2026-01-05');
    expect(dayDate('2026-03-08').getTime()).toBe(new Date(2026, 2, 8).getTime());
    expect(() => today(NaN)).toThrow(RangeError);
  });

  test('a start after the target fails with both days named', () => {
    expect(() => getDiffInDays('2026-03-02', '2026-03-01')).toThrow('Start date cannot be after end date. Start 2026-03-02. End 2026-03-01.');
  });
});

describe('the calendar', () => {
  test('a month shows whole weeks from Sunday around its days; a week mode only the day\'s week', () => {
    const month = (day: string) => calendarWeeks(day, 'month').map((week) => `${week[0]}..${week[6]}`);
    // December 2026 starts on a Tuesday and ends on a Thursday.
    expect(month('2026-12-16')).toEqual(['2026-11-29..2026-12-05', '2026-12-06..2026-12-12', '2026-12-13..2026-12-19', '2026-12-20..2026-12-26', '2026-12-27..2027-01-02']);
    // February 2026 starts on a Sunday and ends on a Saturday: four weeks, none outside.
    expect(month('2026-02-10')).toEqual(['2026-02-01..2026-02-07', '2026-02-08..2026-02-14', '2026-02-15..2026-02-21', '2026-02-22..2026-02-28']);
    expect(calendarWeeks('2026-12-16', 'week')).toEqual([['2026-12-13', '2026-12-14', '2026-12-15', '2026-12-16', '2026-12-17', '2026-12-18', '2026-12-19']]);
    // Across a daylight-saving change every day is there once.
    expect(calendarWeeks('2026-03-08', 'week')[0]).toEqual(['2026-03-08', '2026-03-09', '2026-03-10', '2026-03-11', '2026-03-12', '2026-03-13', '2026-03-14']);
  });

  test.each([
    ['2026-12-10', 'ArrowLeft', '2026-12-09'],
    ['2026-12-10', 'ArrowRight', '2026-12-11'],
    ['2026-12-10', 'ArrowUp', '2026-12-03'],
    ['2026-12-10', 'ArrowDown', '2026-12-16'], // a week on is past the last day: the last day
    ['2026-12-10', 'Home', '2026-12-06'],
    ['2026-12-10', 'End', '2026-12-12'],
    ['2026-12-10', 'PageUp', '2026-11-10'],
    ['2026-12-10', 'PageDown', '2026-12-16'],
    ['2026-10-31', 'PageUp', '2026-09-30'], // September has no 31st
    ['2026-09-02', 'ArrowLeft', '2026-09-01'],
    ['2026-09-01', 'ArrowLeft', '2026-09-01'], // the first day holds
    ['2026-09-03', 'Home', '2026-09-01'],
    ['2026-12-10', 'Enter', null],
    ['2026-12-10', 'a', null],
  ])('from %s, %s moves the focus to %s', (day, key, expected) => {
    expect(movedFocus(day, key, '2026-09-01', '2026-12-16')).toBe(expected);
  });

  test('a day is read out with its weekday, ordinal date and year', () => {
    const read = (day: string, today = false, selected = false) => dayLabel(day, { today, selected });
    expect([read('2026-12-01'), read('2026-12-02'), read('2026-12-03'), read('2026-12-11'), read('2026-12-12'), read('2026-12-13'), read('2026-12-22'), read('2026-12-31')]).toEqual([
      'Tuesday, December 1st, 2026',
      'Wednesday, December 2nd, 2026',
      'Thursday, December 3rd, 2026',
      'Friday, December 11th, 2026',
      'Saturday, December 12th, 2026',
      'Sunday, December 13th, 2026',
      'Tuesday, December 22nd, 2026',
      'Thursday, December 31st, 2026',
    ]);
    expect(read('2026-12-16', true, true)).toBe('Today, Wednesday, December 16th, 2026, selected');
    expect(read('2026-12-15', false, true)).toBe('Tuesday, December 15th, 2026, selected');
  });
});

describe('plan requests', () => {
  test('the day request asks in order and clamps a target before the start', () => {
    const request = new ScheduleDayRequest('reading', 'bible-in-a-year', '2026-12-10', '2026-12-16');
    expect(request.buildQueryString()).toBe(
      '?start=2026-12-10&date=2026-12-16&timezone=America%2FChicago&include%5B%5D=reference.set.verses&include%5B%5D=meta&expand%5B%5D=item.schedule',
    );
    expect(request.getBindings()).toEqual(['reading', 'bible in a year', 6]);
    const early = new ScheduleDayRequest('devotional', 'Morning-Psalms', '2026-12-10', '2026-12-01').timezone('Europe/Berlin');
    expect([early.start, early.date]).toEqual(['2026-12-10', '2026-12-10']);
    expect(early.getBindings()).toEqual(['devotional', 'Morning Psalms', 0]);
    expect(early.timezone(null).getTimezone()).toBe('America/Chicago');
  });

  test('offline rows become item records; an empty answer is no record', () => {
    const request = new ScheduleItemRequest('2003');
    const reply = request.fromRows([{ id: 2003, schedule_id: 2, title: 'Born again', content: '{"main":"<p>x</p>","questions":[]}', references: '{"value":["John 3:1-36"],"verses":[]}', schedule: '{"id":"2","title":"Gospel of John"}' }]);
    const item = ScheduleItem.fromResponse(reply);
    expect([item.id, item.series, item.references, item.readTime, item.isLastItemForSchedule]).toEqual(['2003', 'Gospel of John', ['John 3:1-36'], 5, false]);
    expect(() => request.fromRows([])).toThrow('No offline record found for ScheduleItemRequest.');
  });
});

describe('ScheduleItem', () => {
  const verse = (vx: string, reference: string, content = reference) => ({ vx, reference, content });

  test('derived values', () => {
    const item = new ScheduleItem(
      { id: '1', content: { main: '<p>Read <b>John 3:16</b>' }, references: { value: ['John 3:1-5', '1 John 3:1-3', ':5'], verses: [verse('43003001', 'John 3:1', '*In* the'), verse('62003001', '1 John 3:1')] }, schedule: '9' },
      { remaining: 0, duration: 75 },
    );
    expect(item.referenceMap).toEqual({ 'John 3:1-5': [verse('43003001', 'John 3:1', '*In* the'), verse('62003001', '1 John 3:1')], '1 John 3:1-3': [verse('62003001', '1 John 3:1')], ':5': [] });
    expect([item.content, item.series, item.attribution, item.scheduleId, item.isLastItemForSchedule, item.readTime]).toEqual(['*In* the', '', null, null, true, 75]);
    expect(new ScheduleItem({ content: { main: '<p>a</p>' }, references: { verses: [] } }).content).toBe('');
    expect(new ScheduleItem({ content: { main: '<p>a <i>b</i></p><br' } }).content).toBe('a b');
    expect(ScheduleItem.stripTags('1 < 2 and 3 > 2')).toBe('1  2');
  });
});

describe('Schedule', () => {
  test('completions, reset and status', () => {
    const plan = new Schedule('devotional', 'morning-psalms').setLanguage('spa');
    plan.start = '2026-12-01';
    plan.completeDay('2026-12-02').completeDay(new Date(2026, 11, 2, 23, 0)).complete('2026-12-16');
    expect(plan.completions).toEqual(['2026-12-02']);
    expect([plan.status('2026-12-02'), plan.status('2026-12-03'), plan.completed, plan.active]).toEqual(['bg-green', 'bg-red', true, false]);
    plan.reset();
    expect(plan.state).toEqual({ type: 'devotional', permalink: 'morning-psalms', language: 'spa', start: '2026-12-16', completions: [], completed: null });
  });
});

describe('ScheduleStore', () => {
  const newStore = (driver = new MemoryDriver()) => ({ driver, store: new ScheduleStore(new StorageRepository(driver as never)) });

  test.each([
    [{ type: 'Devotional', permalink: 5, start: 'nope', completions: ['2026-12-01', 'x'], completed: 'bad' }, { type: 'reading', permalink: '', language: 'eng', start: '2026-12-16', completions: ['2026-12-01'], completed: null }],
    [null, { type: 'reading', permalink: '', language: 'eng', start: '2026-12-16', completions: [], completed: null }],
    [{ type: 'devotional', permalink: 'p', language: 'spa', start: '2026-11-01', completions: [], completed: '2026-12-01' }, { type: 'devotional', permalink: 'p', language: 'spa', start: '2026-11-01', completions: [], completed: '2026-12-01' }],
  ])('a stored plan %j reads as %j', (stored, expected) => {
    expect(normalizePersistedModel(stored)).toEqual(expected);
  });

  test.each([
    ['2026-12-09', '2026-12-16'],
    ['2026-12-10', '2026-12-10'],
    ['2026-12-30', '2026-12-30'],
    [undefined, '2026-12-16'],
    ['garbage', '2026-12-16'],
  ])('a stored shown day %s reads as %s', (date, expected) => {
    expect(normalizePersistedPlainState({ date }).date).toBe(expected);
  });

  test('an older plain value loads as version 0 and is saved wrapped as version 1', async () => {
    const { driver, store } = newStore();
    driver.data.set('schedules', { date: '2026-12-15', schedules: [{ type: 'devotional', permalink: 'morning-psalms', start: '2026-12-01' }] });
    await store.load();
    expect(store.date).toBe('2026-12-15');
    expect(store.get('morning-psalms')?.type).toBe('devotional');
    await store.save();
    expect(driver.data.get('schedules')).toEqual({ version: 1, state: { date: '2026-12-15', schedules: [{ type: 'devotional', permalink: 'morning-psalms', language: 'eng', start: '2026-12-01', completions: [], completed: null }] } });
  });

  test('active plans, day completion and the paging limits', async () => {
    const { store } = newStore();
    await store.load();
    store.add('reading', 'a').add('devotional', 'b').add('reading', 'a');
    store.get('b')!.start = '2026-12-20';
    expect(store.schedules).toHaveLength(2);
    expect(store.active().map((s) => s.permalink)).toEqual(['a']);
    expect(store.active('2026-12-20', 'devotional').map((s) => s.permalink)).toEqual(['b']);
    expect(store.dayComplete()).toBe(false);
    store.get('a')!.completeDay('2026-12-16');
    expect(store.dayComplete()).toBe(true);
    expect(store.get('')).toBeNull();
    store.setLanguage('spa');
    expect(store.has('a')).toBe(false);
    expect(store.dayComplete()).toBe(true);
    store.next();
    expect(store.date).toBe('2026-12-16');
    for (let i = 0; i < 9; i++) store.previous();
    expect(store.date).toBe('2026-12-10');
  });

  test('two windows completing days of one plan at once lose neither day', async () => {
    const driver = new MemoryDriver();
    const one = newStore(driver).store;
    const two = newStore(driver).store;
    await one.load();
    one.add('reading', 'a');
    one.get('a')!.start = '2026-12-10';
    await one.save();
    await two.load();
    one.get('a')!.completeDay('2026-12-14');
    two.get('a')!.completeDay('2026-12-15');
    await one.save();
    await two.save();
    await one.load();
    expect(one.get('a')!.completions.sort()).toEqual(['2026-12-14', '2026-12-15']);
  });

  test('a reset of a plan started today replaces its days, whichever window saves next', async () => {
    const driver = new MemoryDriver();
    const one = newStore(driver).store;
    const two = newStore(driver).store;
    await one.load();
    one.add('reading', 'a');
    one.get('a')!.completeDay(today());
    await one.save();
    await two.load();
    expect(two.get('a')!.completions).toEqual([today()]);

    // Reset here: the stored copy still holds today, and must not bring it back.
    one.get('a')!.reset();
    await one.save();
    const stored = () => (driver.data.get('schedules') as { state: { schedules: { completions: string[] }[] } }).state.schedules[0]!.completions;
    expect(stored()).toEqual([]);

    // The other window saves before its reload has run: it does not restore the day either,
    // while a day it completed since it last read is kept.
    two.get('a')!.completeDay(addDays(today(), 1));
    await two.save();
    expect(stored()).toEqual([addDays(today(), 1)]);
    await one.load();
    expect(one.get('a')!.completions).toEqual([addDays(today(), 1)]);
  });

  test('a reload keeps plans added here that the stored list lacks', async () => {
    const driver = new MemoryDriver();
    const one = newStore(driver).store;
    const two = newStore(driver).store;
    await one.load();
    await two.load();
    one.add('reading', 'a');
    await one.save();
    two.add('devotional', 'b');
    await two.load();
    expect(two.schedules.map((s) => s.permalink)).toEqual(['a', 'b']);
  });
});

test.each([
  [[], 'Your Daily Word is ready.'],
  [['', ''], 'Your Daily Word is ready.'],
  [['Psalms'], 'Your Daily Word in Psalms is ready.'],
  [['Psalms', 'Proverbs'], 'Your Daily Word in Psalms and +1 other is ready.'],
  [['Psalms', '', 'Proverbs', 'John'], 'Your Daily Word in Psalms and +2 others is ready.'],
])('the Daily Word body for %j', (series, body) => {
  expect(readyBody(series)).toBe(body);
});

describe('the Daily Word task', () => {
  test('a window cleared before its start offers nothing and reports no failure', async () => {
    vi.useRealTimers();
    const { Container } = await import('../framework/container');
    const { SchedulesServiceProvider } = await import('./provider');
    const { markStarted } = await import('../framework/later');
    const handlers: (() => unknown)[] = [];
    const chain = { immediately: () => chain, when: () => chain, unless: () => chain };
    const container = new Container();
    container.bind('scheduler').toConstantValue({ task: (_: string, handler: () => unknown) => (handlers.push(handler), chain) });
    container.bind('stage').toConstantValue({ register: () => {}, popScreen: () => {}, pushScreen: () => {} });
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    new SchedulesServiceProvider().schedule(container);
    handlers.forEach((run) => run());
    container.flush();
    markStarted();
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(errors).not.toHaveBeenCalled();
    errors.mockRestore();
  });
});
