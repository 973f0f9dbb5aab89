// The plans the user follows, with their completions, and the calendar day the plan views show.
// Every window holds one; all persist to the key "schedules", and a save in one window reaches the
// others through their storage-change reload.
import { subscribe } from 'valtio/vanilla';
import { proxy } from 'valtio/vanilla';
import type { StorageRepository } from '../framework/storage';
import { addDays, compareDays, formatDay, isDay, today } from './days';
import { Schedule, type ScheduleRecord } from './Schedule';
import { SchedulesRequest, type CatalogueEntry, type ScheduleType } from './requests';

export interface ScheduleState {
  date: string;
  schedules: Schedule[];
}

interface PlainState {
  date: string;
  schedules: ScheduleRecord[];
}

interface Persisted {
  state: PlainState;
  version: number;
}

const isObject = (value: unknown): value is Record<string, unknown> => value !== null && typeof value === 'object' && !Array.isArray(value);

export const PAST_LIMIT = 7;

/** A stored plan as this build reads it, whatever an older build or a hand edit left. */
export function normalizePersistedModel(value: unknown): ScheduleRecord {
  const v = isObject(value) ? value : {};
  const day = (x: unknown) => (isDay(x) ? formatDay(x) : null);
  return {
    type: v.type === 'devotional' ? 'devotional' : 'reading',
    permalink: typeof v.permalink === 'string' ? v.permalink : '',
    language: typeof v.language === 'string' ? v.language : 'eng',
    start: day(v.start) ?? today(),
    completions: Array.isArray(v.completions) ? v.completions.filter(isDay).map((d) => formatDay(d)) : [],
    completed: v.completed === undefined || v.completed === null ? null : day(v.completed),
  };
}

/** The stored state: a shown day within the last `PAST_LIMIT` - 1 days (else today), plans normalised. */
export function normalizePersistedPlainState(value: unknown, now: number = Date.now()): PlainState {
  const v = isObject(value) ? value : {};
  const stored = v.date === undefined || v.date === null ? today(now) : v.date;
  const oldest = addDays(today(now), -PAST_LIMIT);
  const date = isDay(stored) && compareDays(formatDay(stored), oldest) > 0 ? formatDay(stored) : today(now);
  return { date, schedules: Array.isArray(v.schedules) ? v.schedules.map(normalizePersistedModel) : [] };
}

/** Reads a stored value of any build: wrapped {state, version} or an older plain state. */
export function readPersisted(value: unknown): Persisted {
  let persisted: Persisted;
  if (isObject(value) && 'state' in value && 'version' in value) persisted = value as unknown as Persisted;
  else persisted = { state: normalizePersistedPlainState(value), version: 0 };
  if (persisted.version !== ScheduleStore.version) persisted = { state: normalizePersistedPlainState(persisted.state), version: ScheduleStore.version };
  return persisted;
}

const samePlan = (a: { permalink: string; language: string }, b: { permalink: string; language: string }) =>
  a.permalink === b.permalink && a.language === b.language;

const planKey = (plan: { permalink: string; language: string }) => `${plan.language}:${plan.permalink}`;

export class ScheduleStore {
  static readonly key = 'ScheduleStore';
  static readonly version = 1;
  state: ScheduleState;
  language = 'eng';
  loaded = false;
  readonly PAST_LIMIT = PAST_LIMIT;
  pendingWrite: Promise<unknown> = Promise.resolve(true);
  private unwatch: (() => void) | null = null;
  private known = new Map<string, { start: string; completions: string[] }>();

  constructor(readonly storage: StorageRepository) {
    this.state = ScheduleStore.default;
  }

  static getKey(): string {
    return 'schedules';
  }

  static get default(): ScheduleState {
    return { date: today(), schedules: [] };
  }

  static get defaultPersisted(): PlainState {
    return { date: today(), schedules: [] };
  }

  isLoaded(): boolean {
    return this.loaded;
  }

  get data(): ScheduleState {
    return this.state;
  }

  get date(): string {
    return this.state.date;
  }

  set date(day: unknown) {
    this.state.date = formatDay(day);
  }

  get schedules(): Schedule[] {
    return this.state.schedules;
  }

  private async readStored(): Promise<PlainState> {
    const raw = await this.storage.get(ScheduleStore.getKey());
    const stored = raw === null ? null : readPersisted(raw).state;
    return stored && isObject(stored) ? normalizePersistedPlainState(stored) : normalizePersistedPlainState(this.plainState());
  }

  private plainState(): PlainState {
    return { date: this.state.date, schedules: this.state.schedules.map((s) => s.toStorage()) };
  }

  async load(): Promise<ScheduleState> {
    const stored = await this.readStored();
    this.remember(stored.schedules);
    const plans = stored.schedules.map((record) => proxy(Schedule.fromStorage(record)));
    const kept = this.state.schedules.filter((mine) => !plans.some((p) => samePlan(p.state, mine.state)));
    this.state.date = stored.date;
    this.state.schedules = [...plans, ...kept];
    this.loaded = true;
    return this.state;
  }

  watch(): this {
    this.unwatch?.();
    this.unwatch = subscribe(this.state, () => {
      if (this.loaded) void this.save();
    });
    return this;
  }

  /**
   * Writes the whole state, keeping what another window changed in a plan's days since this one
   * last read or wrote the key: for a plan with the same start in both, days it completed are
   * added, and days it took away (a reset) stay away. A day that this window took away itself (a
   * reset here) is not brought back by the stored copy either.
   */
  async save(): Promise<boolean> {
    if (!this.loaded) return true;
    const write = (async () => {
      const mine = normalizePersistedPlainState(this.plainState());
      const raw = await this.storage.get(ScheduleStore.getKey());
      if (raw !== null) {
        for (const theirs of readPersisted(raw).state.schedules) {
          const plan = mine.schedules.find((p) => samePlan(p, theirs) && p.start === theirs.start);
          if (!plan) continue;
          const seen = this.known.get(planKey(plan));
          const known = seen?.start === plan.start ? seen.completions : [];
          plan.completions = plan.completions.filter((day) => !known.includes(day) || theirs.completions.includes(day));
          for (const day of theirs.completions) {
            if (!known.includes(day) && !plan.completions.includes(day) && compareDays(day, plan.start) >= 0) plan.completions.push(day);
          }
        }
      }
      const value: Persisted = { state: mine, version: ScheduleStore.version };
      this.remember(mine.schedules);
      return this.storage.put(ScheduleStore.getKey(), value);
    })();
    this.pendingWrite = write;
    return write;
  }

  /** The plans' days as the key holds them after this window's last read or write. */
  private remember(records: ScheduleRecord[]): void {
    this.known = new Map(records.map((r) => [planKey(r), { start: r.start, completions: [...r.completions] }]));
  }

  setLanguage(code: string | null | undefined): this {
    if (code && code !== this.language) this.language = code;
    return this;
  }

  select(type: ScheduleType, permalink: string): this {
    if (!this.has(permalink)) this.add(type, permalink);
    return this;
  }

  add(type: ScheduleType, permalink: string): this {
    if (this.has(permalink)) return this;
    const schedule = proxy(new Schedule(type, permalink));
    schedule.setLanguage(this.language);
    this.state.schedules.push(schedule);
    return this;
  }

  get(permalink: string | null | undefined): Schedule | null {
    if (!permalink) return null;
    return this.state.schedules.find((s) => s.permalink === permalink && s.language === this.language) ?? null;
  }

  has(permalink: string | null | undefined): boolean {
    return this.get(permalink) !== null;
  }

  active(day: unknown = Date.now(), type: ScheduleType | null = null): Schedule[] {
    const on = formatDay(day);
    return this.state.schedules.filter(
      (s) => s.language === this.language && (type === null || s.type === type) && !s.completed && compareDays(s.start, on) <= 0,
    );
  }

  reading(day?: unknown): Schedule[] {
    return this.active(day, 'reading');
  }

  devotional(day?: unknown): Schedule[] {
    return this.active(day, 'devotional');
  }

  dayIncomplete(day: unknown = Date.now()): Schedule[] {
    return this.active(day).filter((s) => !s.isDateCompleted(day));
  }

  dayComplete(day: unknown = Date.now()): boolean {
    return this.dayIncomplete(day).length === 0;
  }

  next(): this {
    const day = addDays(this.state.date, 1);
    if (compareDays(day, today()) <= 0) this.state.date = day;
    return this;
  }

  previous(): this {
    const day = addDays(this.state.date, -1);
    if (compareDays(day, addDays(today(), -PAST_LIMIT)) > 0) this.state.date = day;
    return this;
  }

  async all(type: ScheduleType): Promise<CatalogueEntry[]> {
    return (await new SchedulesRequest(type).language(this.language).get()).data;
  }

  devotionals(): Promise<CatalogueEntry[]> {
    return this.all('devotional');
  }

  readingPlans(): Promise<CatalogueEntry[]> {
    return this.all('reading');
  }
}
