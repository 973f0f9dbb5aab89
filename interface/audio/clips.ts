// How each kind of playable becomes clips, and whether it has audio at all. Audio, alignment and
// existence requests go straight to their addresses, never through the API.
import { parseVX, type VX } from '../bible/verses';
import { fillPattern, isBiblePlayable, isItemPlayable, alignmentUrl, languageCode, type Alignment, type BiblePlayable, type Clip, type ItemPlayable, type Playable, type ResourcePlayable } from './playables';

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
