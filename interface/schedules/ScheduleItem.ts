// One day of a plan as the service sends it: the devotional's text or the reading plan's passages
// and questions, with the plan it belongs to and how many days follow it.
import { BookNames } from '../bible/books';

export interface ItemVerse {
  vx: string;
  reference: string;
  content: string;
}

export interface ExpandedSchedule {
  id: string;
  title?: string;
  attribution?: string | null;
  permalink?: string;
  type?: string;
}

export interface ItemRecord {
  id?: string;
  title?: string;
  content?: { main?: string; questions?: string[] };
  references?: { value?: string[]; verses?: ItemVerse[] };
  schedule?: string | ExpandedSchedule;
  [key: string]: unknown;
}

export interface ItemMeta {
  remaining?: number;
  duration?: number;
}

const TAG = /<\/?[^>]+(>|$)/g;

export class ScheduleItem {
  static readonly entity = 'item';

  constructor(
    public state: ItemRecord = {},
    public meta: ItemMeta | null = null,
  ) {}

  static fromResponse(reply: { data?: ItemRecord; meta?: ItemMeta | null }): ScheduleItem {
    return new ScheduleItem(reply?.data ?? {}, reply?.meta ?? null);
  }

  static stripTags(html: string): string {
    return html.replace(TAG, '');
  }

  private get expanded(): ExpandedSchedule | null {
    const schedule = this.state.schedule;
    return schedule && typeof schedule === 'object' ? schedule : null;
  }

  get html(): string {
    return this.state.content?.main ?? '';
  }

  get parsedHtml(): string {
    return BookNames.parseContentForReferences(this.html);
  }

  get content(): string {
    if (this.state.references?.verses) return this.state.references.verses[0]?.content ?? '';
    return ScheduleItem.stripTags(this.html);
  }

  get verses(): ItemVerse[] {
    return this.state.references?.verses ?? [];
  }

  get references(): string[] {
    return this.state.references?.value ?? [];
  }

  /** Each reference with the verses whose reference contains its part before the first ":". */
  get referenceMap(): Record<string, ItemVerse[]> {
    const map: Record<string, ItemVerse[]> = {};
    for (const key of this.references) {
      const head = key.split(':')[0];
      map[key] = head === '' ? [] : this.verses.filter((v) => typeof v.reference === 'string' && v.reference.includes(head));
    }
    return map;
  }

  get questions(): string[] {
    return this.state.content?.questions ?? [];
  }

  get hasQuestions(): boolean {
    return this.questions.length > 0;
  }

  get title(): string {
    return this.state.title ?? '';
  }

  get series(): string {
    return this.expanded?.title ?? '';
  }

  get attribution(): string | null {
    return this.expanded ? (this.expanded.attribution ?? null) : null;
  }

  get scheduleId(): string | null {
    return this.expanded ? (this.expanded.id ?? null) : null;
  }

  get id(): string | undefined {
    return this.state.id;
  }

  get isLastItemForSchedule(): boolean {
    return this.meta === null ? false : this.meta.remaining === 0;
  }

  get readTime(): number {
    return this.meta?.duration ?? 5;
  }
}
