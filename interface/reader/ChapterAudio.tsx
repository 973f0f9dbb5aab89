// The chapter pane's audio: the floating play button, the hand-over from a radio station or plan
// reading to the chapter, and the mark on the verse being read aloud.
import { useContext, useEffect, useMemo } from 'react';
import type { Bible } from '../bible/Bible';
import { parseVX, type VX } from '../bible/verses';
import { ApplicationContext } from '../framework/react';
import type { AudioPlayer } from '../audio/AudioPlayer';
import { useCurrentVerse } from '../audio/following';
import { whenStarted } from '../framework/later';
import { onDemand } from '../framework/onDemand';

/** The first selected verse of the model's current chapter, or null. */
export function firstSelectedVerse(bible: Bible): VX | null {
  const { book, chapter } = bible.state;
  const inChapter = [...bible.selections()].filter((v) => {
    const at = parseVX(v);
    return at.book === book && at.chapter === chapter;
  });
  return inChapter.sort()[0] ?? null;
}

/**
 * Primary pane only: when the translation or its chapter's audio changes while a radio station or
 * a plan reading is loaded, a playing or loading one is left alone (the controls stay enabled);
 * otherwise the chapter's audio takes its place, without playing.
 */
export function useAudioHandOver(bible: Bible, primary: boolean): void {
  // Not watched: nothing of the player is read while rendering, and a watched service read by no
  // render renders its view again at every change (the whole pane, at each step of playback).
  const container = useContext(ApplicationContext);
  const audio = useMemo(() => container!.make<AudioPlayer>('audio'), [container]);
  const pattern = bible.audio();
  useEffect(() => {
    if (!primary) return;
    const active = audio.activePlayable;
    const handsOver = active?.entity === 'item' || (active?.entity === 'resource' && active?.category === 'radio');
    if (!handsOver) return;
    if (audio.playing || audio.loading) {
      audio.enable();
      return;
    }
    if (pattern) void audio.load(bible);
    // The player is read live: only the model and its pattern start this.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [bible, pattern, primary]);
}

/** Marks the row of the verse being read aloud (`data-audio-current`). */
export function useCurrentVerseMark(bible: Bible, rowPrefix: string, container: HTMLElement | null): VX | null {
  const current = useCurrentVerse(bible);
  useEffect(() => {
    if (!current || !container) return;
    const rows = container.querySelectorAll(`[id="${rowPrefix}-${current}"], [id="${rowPrefix}-${current}-b"]`);
    for (const row of rows) row.setAttribute('data-audio-current', '');
    return () => {
      for (const row of rows) row.removeAttribute('data-audio-current');
    };
  }, [current, rowPrefix, container]);
  return current;
}

/**
 * The floating play button of a chapter pane. It shows only once the player knows the chapter has
 * audio, which it learns after the window has started, so its code loads then.
 */
export const ChapterAudioButton = onDemand(
  () => whenStarted().then(() => import('./ChapterAudioButton').then((m) => m.ChapterAudioButton)),
  'ChapterAudioButton',
);
