// The verse being read aloud: the chapter's verse timings against the player's position. The
// timings' code loads with the first chapter that plays.
import { useEffect, useState } from 'react';
import type { VX } from '../bible/verses';
import { useReactiveService } from '../framework/react';
import type { AudioPlayer } from './AudioPlayer';
import { bibleKey } from './keys';
import type { BiblePlayable } from './playables';

/** The verse of `bible`'s chapter that the player is reading, while that chapter plays. */
export function useCurrentVerse(bible: BiblePlayable | null): VX | null {
  const audio = useReactiveService<AudioPlayer>('audio');
  const key = bible ? bibleKey(bible) : null;
  const src = key !== null && audio.activePlayable?.key === key ? audio.src : null;
  const [timings, setTimings] = useState<{ src: string; verseAt: ((time: number) => VX | null) | null } | null>(null);
  useEffect(() => {
    if (!src) return;
    let live = true;
    void import('./alignment')
      .then(({ alignmentOf, verseAt }) =>
        alignmentOf(src).then((alignment) => live && setTimings({ src, verseAt: alignment ? (time) => verseAt(alignment, time) : null })),
      )
      .catch((error: unknown) => console.error('Failed to load the verse timings.', error));
    return () => {
      live = false;
    };
  }, [src]);
  if (!src || !audio.started || timings?.src !== src || !timings.verseAt) return null;
  return timings.verseAt(audio.time);
}
