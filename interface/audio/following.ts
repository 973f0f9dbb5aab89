// The verse being read aloud: the chapter's verse timings against the player's position.
import { useEffect, useState } from 'react';
import type { VX } from '../bible/verses';
import { useReactiveService } from '../framework/react';
import type { AudioPlayer } from './AudioPlayer';
import { alignmentUrl, playableKey, verseAt, type Alignment, type BiblePlayable } from './playables';

const alignments = new Map<string, Promise<Alignment | null>>();

/** The alignment of a recording, fetched once per address; null when it cannot be had. */
export function alignmentOf(src: string, fetcher: typeof fetch = fetch): Promise<Alignment | null> {
  const url = alignmentUrl(src);
  let pending = alignments.get(url);
  if (!pending) {
    pending = fetcher(url)
      .then((reply) => (reply.ok ? (reply.json() as Promise<Alignment>) : null))
      .catch(() => null);
    alignments.set(url, pending);
    // A failure is asked again next time.
    void pending.then((value) => value === null && alignments.delete(url));
  }
  return pending;
}

/** The verse of `bible`'s chapter that the player is reading, while that chapter plays. */
export function useCurrentVerse(bible: BiblePlayable | null): VX | null {
  const audio = useReactiveService<AudioPlayer>('audio');
  const key = bible ? playableKey(bible) : null;
  const src = key !== null && audio.activePlayable?.key === key ? audio.src : null;
  const [timings, setTimings] = useState<{ src: string; alignment: Alignment | null } | null>(null);
  useEffect(() => {
    if (!src) return;
    let live = true;
    void alignmentOf(src).then((alignment) => live && setTimings({ src, alignment }));
    return () => {
      live = false;
    };
  }, [src]);
  if (!src || !audio.started || timings?.src !== src || !timings.alignment) return null;
  return verseAt(timings.alignment, audio.time);
}
