// What the player can load and how each kind becomes clips: a Bible chapter (one clip of the
// chapter's recording, from a verse when asked), a reading-plan item (one clip per reference, cut
// out of its chapter's recording by the verse timings) and a radio station (its stream). Audio,
// alignment and existence requests go straight to their addresses, never through the API.
import { parseVX, type VX } from '../bible/verses';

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

/** The part of a Bible model the player reads. */
export interface BiblePlayable {
  state: { language: string; book: number; chapter: number };
  language?: { iso3?: string } | undefined;
  audio(): string | null;
  getBooks(): Promise<unknown>;
  getBook(id?: number): { canonical?: string | null } | undefined;
  audioPatternFor(book: number, chapter: number): Promise<string | null>;
}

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

/** The language code a Bible's audio is asked in. */
export function languageCode(bible: BiblePlayable): string {
  return bible.language?.iso3 || bible.state.language || 'eng';
}

export function playableKey(p: Playable): string {
  if (isBiblePlayable(p)) return `bible:${languageCode(p)}:${p.state.book}:${p.state.chapter}`;
  if (isItemPlayable(p) && (p.id === undefined || p.id === null || p.id === '')) {
    return `item:${p.scheduleId}:${p.references.map((r) => r.replace(/\s+/g, '')).join(',')}`;
  }
  return `${entityOf(p)}:${(p as { id?: unknown }).id}`;
}

export function playableTitle(p: Playable): string {
  if (isBiblePlayable(p)) {
    const canonical = p.getBook()?.canonical;
    return canonical ? `${canonical} ${p.state.chapter}`.trim() : '';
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

/** The stream address of a radio station, or null (also when its attachments cannot be had). */
export async function streamOf(p: ResourcePlayable): Promise<string | null> {
  if (p.category !== 'radio') return null;
  try {
    const attachments = await p.attachments();
    return attachments.find((a) => a.type === 'stream')?.uri ?? null;
  } catch {
    return null;
  }
}

/** The groups of an item's reference map, in reference order. */
export function referenceGroups(item: ItemPlayable): { vx: VX }[][] {
  const map = item.referenceMap;
  return map instanceof Map ? [...map.values()] : Object.values(map ?? {});
}

export interface Fetcher {
  (url: string, init?: RequestInit): Promise<Pick<Response, 'ok' | 'status' | 'json'>>;
}

export interface ClipDeps {
  fetch: Fetcher;
  voice(): string;
  primary(): BiblePlayable | null;
  log?: Pick<Console, 'error'>;
}

/** Where a verse's first word is spoken; 0 when the alignment or the verse's words are missing. */
export async function verseStart(deps: ClipDeps, url: string, from: VX | null | undefined): Promise<number> {
  if (!from) return 0;
  try {
    const reply = await deps.fetch(alignmentUrl(url));
    if (!reply.ok) return 0;
    const alignment = (await reply.json()) as Alignment;
    const start = alignment?.[from]?.[0]?.start;
    return typeof start === 'number' && Number.isFinite(start) ? start : 0;
  } catch {
    return 0;
  }
}

export async function bibleClips(deps: ClipDeps, bible: BiblePlayable, from?: VX | null): Promise<Clip[]> {
  const pattern = bible.audio();
  const books = bible.getBooks().catch(() => {});
  if (!pattern) {
    await books;
    return [];
  }
  const src = fillPattern(pattern, languageCode(bible), deps.voice());
  await books;
  return [{ src, start: await verseStart(deps, src, from), end: null }];
}

interface Source {
  url: string;
  verses: VX[];
}

/** One source per reference group whose chapter has a recording, in reference order. */
export async function itemSources(deps: ClipDeps, item: ItemPlayable): Promise<Source[]> {
  const log = deps.log ?? console;
  const primary = deps.primary();
  if (!primary) return [];
  const sources = await Promise.all(
    referenceGroups(item).map(async (group): Promise<Source | null> => {
      if (!group.length) return null;
      const { book, chapter } = parseVX(group[0].vx);
      const pattern = await primary.audioPatternFor(book, chapter);
      if (!pattern) {
        log.error(`No audio pattern for book ${book} chapter ${chapter}.`);
        return null;
      }
      return { url: fillPattern(pattern, languageCode(primary), deps.voice()), verses: group.map((v) => v.vx) };
    }),
  );
  return sources.filter((s): s is Source => s !== null);
}

export async function itemClips(deps: ClipDeps, item: ItemPlayable): Promise<Clip[]> {
  const log = deps.log ?? console;
  const sources = await itemSources(deps, item);
  const clips = await Promise.all(
    sources.map(async (source): Promise<Clip | null> => {
      const url = alignmentUrl(source.url);
      let alignment: Alignment;
      try {
        const reply = await deps.fetch(url);
        if (!reply.ok) {
          log.error(`Alignment fetch failed (${reply.status}): ${url}`);
          return null;
        }
        alignment = (await reply.json()) as Alignment;
      } catch (error) {
        log.error(`Alignment fetch errored (likely CORS or network): ${url}`, error);
        return null;
      }
      const words = source.verses.flatMap((v) => (Array.isArray(alignment?.[v]) ? alignment[v] : []));
      if (!words.length) {
        log.error('No alignment words matched for verses.', source.verses);
        return null;
      }
      return { src: source.url, start: words[0].start, end: words[words.length - 1].end };
    }),
  );
  return clips.filter((c): c is Clip => c !== null);
}

export async function resourceClips(resource: ResourcePlayable): Promise<Clip[]> {
  const stream = await streamOf(resource);
  return stream ? [{ src: stream, start: 0, end: null }] : [];
}

export function buildClips(deps: ClipDeps, p: Playable, from?: VX | null): Promise<Clip[]> {
  if (isBiblePlayable(p)) return bibleClips(deps, p, from);
  if (isItemPlayable(p)) return itemClips(deps, p);
  return resourceClips(p);
}

/** A HEAD request that answers 200-299; no reply at all counts as no. */
export async function exists(deps: Pick<ClipDeps, 'fetch'>, url: string): Promise<boolean> {
  try {
    const reply = await deps.fetch(url, { method: 'HEAD' });
    return reply.status >= 200 && reply.status <= 299;
  } catch {
    return false;
  }
}

/** Whether an item has audio: the first source whose alignment and recording both exist. */
export async function itemAvailable(deps: ClipDeps, item: ItemPlayable): Promise<boolean> {
  for (const source of await itemSources(deps, item)) {
    if ((await exists(deps, alignmentUrl(source.url))) && (await exists(deps, source.url))) return true;
  }
  return false;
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
