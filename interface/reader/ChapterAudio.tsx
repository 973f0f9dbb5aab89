// The chapter pane's audio: the floating play button, the hand-over from a radio station or plan
// reading to the chapter, and the mark on the verse being read aloud.
import { useContext, useEffect, useMemo, useRef } from 'react';
import type { Bible } from '../bible/Bible';
import type { VX } from '../bible/verses';
import { ApplicationContext } from '../framework/react';
import type { AudioPlayer } from '../audio/AudioPlayer';
import { useCurrentVerse } from '../audio/following';
import { whenStarted } from '../framework/later';
import { onDemand } from '../framework/onDemand';
import { bringIntoBand, showsInBand } from './band';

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

/**
 * Marks the row of the verse being read aloud (`data-audio-current`) and keeps it in view as the
 * reading moves on: each new verse is brought into the pane's readable band when the verse read
 * before it still showed there. A reader who scrolled away from the reading is left where they are.
 */
export function useCurrentVerseMark(bible: Bible, rowPrefix: string, container: HTMLElement | null): VX | null {
  const current = useCurrentVerse(bible);
  const marked = useRef<HTMLElement[]>([]);
  useEffect(() => {
    if (!current || !container) {
      // Playing again after a stop starts with the page following.
      if (!current) marked.current = [];
      return;
    }
    const rows = [...container.querySelectorAll<HTMLElement>(`[id="${rowPrefix}-${current}"], [id="${rowPrefix}-${current}-b"]`)];
    const before = marked.current.filter((row) => row.isConnected);
    const follow = before.length === 0 || before.some(showsInBand);
    for (const row of rows) row.setAttribute('data-audio-current', '');
    marked.current = rows;
    if (follow && rows.length > 0) bringIntoBand(rows[0], 'page');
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
