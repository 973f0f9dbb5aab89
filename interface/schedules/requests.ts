// The plan endpoints: the catalogue of a type, the item of a plan's day and an item by id. The day
// and item requests can also be answered from the offline Bible database of the plan's language.
import type { ApiClient } from '../data/ApiClient';
import { ApiRequest, type SqlForm } from '../data/ApiRequest';
import { RecordNotFoundError } from '../data/errors';
import { DEFAULT_TIMEZONE, formatDay, getDiffInDays } from './days';
import type { ItemMeta, ItemRecord } from './ScheduleItem';

export type ScheduleType = 'reading' | 'devotional';

export interface CatalogueEntry {
  id: string;
  title: string;
  permalink: string;
  type: ScheduleType;
  [key: string]: unknown;
}

export interface ItemReply {
  data: ItemRecord;
  meta?: ItemMeta | null;
}

const ITEM_INCLUDES = ['reference.set.verses', 'meta'];
const ITEM_EXPANDS = ['item.schedule'];

export const SCHEDULE_DAY_SQL =
  'SELECT * FROM schedule_items WHERE schedule_id IN (SELECT id FROM schedules WHERE type = ? AND lower(title) = ?) ORDER BY id LIMIT 1 OFFSET ?';
export const SCHEDULE_ITEM_SQL = 'SELECT * FROM schedule_items WHERE id = ? LIMIT 1';

type Row = Record<string, unknown>;

// An offline row carries the item's nested parts as JSON text; a column that is not JSON stays as it is.
function itemFromRow(row: Row): ItemRecord {
  const record: ItemRecord = {};
  for (const [key, value] of Object.entries(row)) {
    if (typeof value === 'string' && (key === 'content' || key === 'references' || key === 'schedule')) {
      try {
        record[key] = JSON.parse(value);
        continue;
      } catch {
        // not JSON: kept as text
      }
    }
    record[key] = value;
  }
  if (typeof record.id === 'number') record.id = String(record.id);
  return record;
}

export class SchedulesRequest extends ApiRequest<{ data: CatalogueEntry[] }> {
  static override readonly requestName: string = 'SchedulesRequest';

  constructor(readonly type: ScheduleType) {
    super();
  }

  async online(client: ApiClient): Promise<{ data: CatalogueEntry[] }> {
    return ApiRequest.readJson(await client.GET(`/${encodeURIComponent(this.type)}`));
  }
}

export class ScheduleDayRequest extends ApiRequest<ItemReply> implements SqlForm<ItemReply> {
  static override readonly requestName: string = 'ScheduleDayRequest';
  static defaultTimezone = DEFAULT_TIMEZONE;

  readonly start: string;
  readonly date: string;
  private zone: string = ScheduleDayRequest.defaultTimezone;

  constructor(
    readonly type: ScheduleType,
    readonly permalink: string,
    start: unknown,
    target: unknown,
  ) {
    super();
    this.start = formatDay(start);
    const date = formatDay(target);
    // A target before the start asks for the start.
    this.date = date < this.start ? this.start : date;
    this.includes(ITEM_INCLUDES).expands(ITEM_EXPANDS);
  }

  timezone(name?: string | null): this {
    this.zone = name ? name : ScheduleDayRequest.defaultTimezone;
    return this;
  }

  getTimezone(): string {
    return this.zone;
  }

  override buildQueryString(): string {
    const params = new URLSearchParams({ start: this.start, date: this.date });
    if (this.zone !== '') params.set('timezone', this.zone);
    return `?${this.appendIncludesAndExpands(params).toString()}`;
  }

  async online(client: ApiClient): Promise<ItemReply> {
    const path = `/${encodeURIComponent(this.type)}/${encodeURIComponent(this.permalink)}`;
    return ApiRequest.readJson(await client.GET(path + this.buildQueryString()));
  }

  offline(): void {}

  toSql(): string {
    return SCHEDULE_DAY_SQL;
  }

  getBindings(): unknown[] {
    return [this.type, this.permalink.replaceAll('-', ' '), getDiffInDays(this.start, this.date, this.zone)];
  }

  fromRows(rows: Row[]): ItemReply {
    if (rows.length === 0) throw new RecordNotFoundError(this.requestName);
    return { data: itemFromRow(rows[0]) };
  }
}

export class ScheduleItemRequest extends ApiRequest<ItemReply> implements SqlForm<ItemReply> {
  static override readonly requestName: string = 'ScheduleItemRequest';

  constructor(readonly id: string) {
    super();
    this.includes(ITEM_INCLUDES).expands(ITEM_EXPANDS);
  }

  async online(client: ApiClient): Promise<ItemReply> {
    return ApiRequest.readJson(await client.GET(`/item/${encodeURIComponent(this.id)}${this.buildQueryString()}`));
  }

  offline(): void {}

  toSql(): string {
    return SCHEDULE_ITEM_SQL;
  }

  getBindings(): unknown[] {
    return [this.id];
  }

  fromRows(rows: Row[]): ItemReply {
    if (rows.length === 0) throw new RecordNotFoundError(this.requestName);
    return { data: itemFromRow(rows[0]) };
  }
}
