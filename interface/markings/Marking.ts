import { ulid } from '../framework/ulid';
import type { VX } from '../bible/verses';

export type MarkingType = 'highlight' | 'underline' | 'bookmark' | 'note';
export type HighlightColor = 'blue' | 'green' | 'yellow' | 'red';
export type Span = [number, number];

export const MARKING_TYPES: readonly MarkingType[] = ['highlight', 'underline', 'bookmark', 'note'];
export const HIGHLIGHT_COLORS: readonly HighlightColor[] = ['blue', 'green', 'yellow', 'red'];

/** The optional fields of a marking; given to the constructor they win over the made ones. */
export interface MarkingFields {
  id?: string;
  evented_at?: Date;
  color?: string;
  note_id?: string;
  selection?: Span;
  text?: string;
  vxs?: VX[];
  /**
   * The service has not yet confirmed this version of the marking (it was made or changed here and
   * its push has not succeeded). Kept in storage only while true and never sent.
   */
  pending?: boolean;
}

/** A marking's stored form in web storage. */
export interface StoredMarking {
  id: string;
  vx: VX;
  type: string;
  evented_at: string;
  color?: string;
  note_id?: string;
  selection?: Span;
  text?: string;
  vxs?: VX[];
  pending?: true;
}

/** The wire form of a marking. */
export interface Annotation {
  id: string;
  type: string;
  resource_ids: VX[];
  resource_type: 'verse';
  note_id: string | null;
  start: number | null;
  end: number | null;
  prefix: null;
  selection: string | null;
  suffix: null;
  color: string | null;
}

/** The fields the derived properties read; plain records and reactive snapshots qualify. */
export interface MarkingShape {
  vx: VX;
  type: string;
  color?: string;
  note_id?: string;
  selection?: Span;
  text?: string;
  vxs?: VX[];
}

/** Comments are never partial; every other marking is partial when it has a selection. */
export function isPartial(marking: MarkingShape): boolean {
  return marking.type !== 'note' && Array.isArray(marking.selection);
}

/**
 * The part of the marking that lies in its own verse. A comment over several verses keeps the
 * start in its first verse and the joined text of all of them; its own verse holds [0, end) and
 * the last `end` characters of the text.
 */
export function localSpan(marking: MarkingShape): { selection?: Span; text?: string } {
  const { vxs, selection, text } = marking;
  if (vxs && selection && text !== undefined) {
    const end = selection[1];
    return { selection: [0, end], text: end > 0 ? text.slice(Math.max(0, text.length - end)) : '' };
  }
  return { selection, text };
}

/** The classes that paint a whole verse: only a whole-verse highlight has any. */
export function classNameOf(marking: MarkingShape): string {
  if (isPartial(marking) || marking.type !== 'highlight') return '';
  return marking.color ? `highlight highlight-${marking.color}` : 'highlight';
}

/**
 * One highlight, underline, bookmark or comment on a verse or a span of it. The optional fields
 * are absent (not undefined-valued) when unset, so stored and sent forms never carry nulls for
 * them.
 */
export class Marking implements MarkingShape {
  vx: VX;
  type: MarkingType;
  id: string;
  evented_at: Date;
  declare color?: string;
  declare note_id?: string;
  declare selection?: Span;
  declare text?: string;
  declare vxs?: VX[];
  declare pending?: boolean;

  constructor(vx: VX, type: MarkingType, fields: MarkingFields = {}) {
    this.vx = vx;
    this.type = type;
    this.id = ulid();
    this.evented_at = new Date();
    for (const [key, value] of Object.entries(fields)) {
      if (value !== undefined) (this as Record<string, unknown>)[key] = value;
    }
  }

  get isPartial(): boolean {
    return isPartial(this);
  }

  get local(): { selection?: Span; text?: string } {
    return localSpan(this);
  }

  get className(): string {
    return classNameOf(this);
  }

  toStorage(): StoredMarking {
    const stored: StoredMarking = {
      id: this.id,
      vx: this.vx,
      type: this.type,
      evented_at: this.evented_at.toISOString(),
    };
    if (this.color !== undefined) stored.color = this.color;
    if (this.note_id !== undefined) stored.note_id = this.note_id;
    if (this.selection !== undefined) stored.selection = [this.selection[0], this.selection[1]];
    if (this.text !== undefined) stored.text = this.text;
    if (this.vxs !== undefined) stored.vxs = [...this.vxs];
    if (this.pending) stored.pending = true;
    return stored;
  }

  /** Rebuilds a stored marking; throws on a record that cannot be one (the caller skips it). */
  static fromStorage(stored: unknown): Marking {
    if (!isRecord(stored)) throw new TypeError('A stored marking is not an object.');
    const { vx, type, id, evented_at: at, ...rest } = stored;
    if (typeof vx !== 'string' || typeof id !== 'string' || !isType(type)) {
      throw new TypeError('A stored marking lacks its verse, id or type.');
    }
    const evented = new Date(typeof at === 'string' || typeof at === 'number' ? at : Number.NaN);
    const marking = new Marking(vx, type, { ...(rest as MarkingFields), id });
    // An unreadable time would make every later write fail; the receipt time stands in for it.
    if (!Number.isNaN(evented.getTime())) marking.evented_at = evented;
    return marking;
  }

}

export function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

export function isType(value: unknown): value is MarkingType {
  return typeof value === 'string' && (MARKING_TYPES as readonly string[]).includes(value);
}
