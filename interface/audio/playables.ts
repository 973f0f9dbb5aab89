// What the player can load: a Bible chapter (one clip of the chapter's recording, from a verse when
// asked), a reading-plan item (one clip per reference, cut out of its chapter's recording by the
// verse timings) and a radio station (its stream); their keys, titles and addresses. How each
// becomes clips is in `clips.ts`.
import { bookName } from '../bible/bookName';
import type { VX } from '../bible/verses';
import { bibleKey, languageCode, type BiblePlayable } from './keys';

export { languageCode, type BiblePlayable };

export interface Clip {
  src: string;
  /** Seconds into the file; 0 or absent for the beginning. */
  start?: number;
  /** Seconds, or null for the end of the file. */
  end: number | null;
}

export interface PlayableDescription {
  entity: string;
  category?: string;
  key: string;
  title: string;
}

/** Word timings per verse id, each {start, end} in seconds within the recording. */
export type Alignment = Record<string, { start: number; end: number }[]>;

export interface ItemPlayable {
  id?: string | number | null;
  scheduleId: string | number;
  references: string[];
  /** Reference text to the item's verses, in reference order. */
  referenceMap: Map<string, { vx: VX }[]> | Record<string, { vx: VX }[]>;
  title?: string | null;
}

export interface ResourcePlayable {
  id: string | number;
  category?: string | null;
  title?: string | null;
  /** The resource's attachments; a resource whose attachments must be fetched answers a promise. */
  attachments(): { type: string; uri: string }[] | Promise<{ type: string; uri: string }[]>;
}

export type Playable = BiblePlayable | ItemPlayable | ResourcePlayable;

export function isBiblePlayable(p: unknown): p is BiblePlayable {
  return typeof p === 'object' && p !== null && typeof (p as BiblePlayable).audio === 'function' && typeof (p as BiblePlayable).state === 'object';
}

export function isItemPlayable(p: unknown): p is ItemPlayable {
  return typeof p === 'object' && p !== null && 'scheduleId' in p && 'referenceMap' in p;
}

export function entityOf(p: Playable): 'bible' | 'item' | 'resource' {
  if (isBiblePlayable(p)) return 'bible';
  if (isItemPlayable(p)) return 'item';
  return 'resource';
}

export function playableKey(p: Playable): string {
  if (isBiblePlayable(p)) return bibleKey(p);
  if (isItemPlayable(p) && (p.id === undefined || p.id === null || p.id === '')) {
    return `item:${p.scheduleId}:${p.references.map((r) => r.replace(/\s+/g, '')).join(',')}`;
  }
  return `${entityOf(p)}:${(p as { id?: unknown }).id}`;
}

export function playableTitle(p: Playable): string {
  if (isBiblePlayable(p)) {
    const name = bookName(p.getBook());
    return name ? `${name} ${p.state.chapter}`.trim() : '';
  }
  if (isItemPlayable(p)) return p.references.length ? p.references.join(', ') : (p.title ?? '');
  return p.title ?? '';
}

export function describePlayable(p: Playable): PlayableDescription {
  const entity = entityOf(p);
  const description: PlayableDescription = { entity, key: playableKey(p), title: playableTitle(p) };
  if (entity === 'resource') description.category = (p as ResourcePlayable).category ?? undefined;
  return description;
}

/**
 * An audio address pattern filled with a language and a voice. Each value is percent-encoded and
 * put in place of the first placeholder only, so neither can reshape the address.
 */
export function fillPattern(pattern: string, language: string, voice: string): string {
  const put = (text: string, placeholder: string, value: string) => {
    const at = text.indexOf(placeholder);
    return at === -1 ? text : text.slice(0, at) + encodeURIComponent(value) + text.slice(at + placeholder.length);
  };
  return put(put(pattern, ':language', language), ':voice', voice);
}

/** The alignment file of a recording: its final ".mp3" becomes ".json", the query stays. */
export function alignmentUrl(url: string): string {
  const q = url.indexOf('?');
  const path = q === -1 ? url : url.slice(0, q);
  if (!path.endsWith('.mp3')) return url;
  return `${path.slice(0, -'.mp3'.length)}.json${q === -1 ? '' : url.slice(q)}`;
}

/** The verse being read at `time`: the last verse whose first word starts at or before it. */
export function verseAt(alignment: Alignment, time: number): VX | null {
  let current: VX | null = null;
  let best = -Infinity;
  for (const [vx, words] of Object.entries(alignment)) {
    const start = words?.[0]?.start;
    if (typeof start === 'number' && start <= time && start > best) {
      best = start;
      current = vx;
    }
  }
  return current;
}
