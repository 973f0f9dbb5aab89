// One plan the user follows: its type, slug and language, the day it started, the days completed
// and the day the whole plan was completed.
import { formatDay, today } from './days';
import { ScheduleDayRequest, ScheduleItemRequest, type ScheduleType } from './requests';
import { ScheduleItem } from './ScheduleItem';

export interface ScheduleRecord {
  type: ScheduleType;
  permalink: string;
  language: string;
  start: string;
  completions: string[];
  completed: string | null;
}

export class Schedule {
  state: ScheduleRecord;

  constructor(type: ScheduleType = 'reading', permalink = '') {
    this.state = { ...Schedule.default, type, permalink };
  }

  static get default(): ScheduleRecord {
    return { type: 'reading', permalink: '', language: 'eng', start: today(), completions: [], completed: null };
  }

  static fromStorage(record: Partial<ScheduleRecord>): Schedule {
    const schedule = new Schedule();
    schedule.state = { ...Schedule.default, ...record } as ScheduleRecord;
    schedule.state.start = formatDay(schedule.state.start);
    return schedule;
  }

  static get timezone(): string {
    try {
      return Intl.DateTimeFormat().resolvedOptions().timeZone || 'America/Chicago';
    } catch {
      return 'America/Chicago';
    }
  }

  get type(): ScheduleType {
    return this.state.type;
  }

  get permalink(): string {
    return this.state.permalink;
  }

  get language(): string {
    return this.state.language;
  }

  get completions(): string[] {
    return this.state.completions;
  }

  get start(): string {
    return this.state.start;
  }

  set start(day: unknown) {
    this.state.start = formatDay(day);
  }

  get completed(): boolean {
    return this.state.completed !== null;
  }

  get completedAt(): string | null {
    return this.state.completed;
  }

  get active(): boolean {
    return !this.completed;
  }

  setLanguage(code: string | null | undefined): this {
    if (code && code !== this.state.language) this.state.language = code;
    return this;
  }

  complete(day: unknown = Date.now()): this {
    this.state.completed = formatDay(day);
    return this;
  }

  completeDay(day: unknown): this {
    const formatted = formatDay(day);
    if (!this.state.completions.includes(formatted)) this.state.completions.push(formatted);
    return this;
  }

  reset(): this {
    const { type, permalink, language } = this.state;
    this.state = { ...Schedule.default, type, permalink, language };
    return this;
  }

  toStorage(): ScheduleRecord {
    return { ...this.state, start: formatDay(this.state.start), completions: [...this.state.completions] };
  }

  async for(day: unknown): Promise<ScheduleItem> {
    const request = new ScheduleDayRequest(this.type, this.permalink, this.start, day).timezone(Schedule.timezone).language(this.language);
    return ScheduleItem.fromResponse(await request.get());
  }

  async find(id: string): Promise<ScheduleItem> {
    return ScheduleItem.fromResponse(await new ScheduleItemRequest(id).language(this.language).get());
  }

  status(day: unknown): 'bg-green' | 'bg-red' {
    return this.isDateCompleted(day) ? 'bg-green' : 'bg-red';
  }

  isDateCompleted(day: unknown): boolean {
    return this.state.completions.includes(formatDay(day));
  }
}
