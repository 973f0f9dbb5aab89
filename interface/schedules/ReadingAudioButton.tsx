// The play button of a reading plan's day: shown while the day's passages have audio, it preloads
// them once and then plays or pauses them through the window's audio player.
import { useContext, useEffect, useRef, useState } from 'react';
import { m } from '../framework/motion';
import type { BibleStore } from '../bible/BibleStore';
import { ApplicationContext, useReactiveService } from '../framework/react';
import type { Preferences } from '../windows/Preferences';
import type { ScheduleItem } from './ScheduleItem';

/** What the button needs of the audio service "audio". */
export interface ItemAudio {
  playing: boolean;
  loading?: boolean;
  isLoaded(playable: unknown): boolean;
  available(playable: unknown): Promise<boolean>;
  load(playable: unknown, options?: { autoplay?: boolean }): Promise<unknown>;
  toggle(): unknown;
}

const PlayGlyph = () => (
  <svg viewBox="0 0 24 24" className="size-6" fill="currentColor" aria-hidden>
    <path d="M8 5.5v13a1 1 0 0 0 1.5.86l10.5-6.5a1 1 0 0 0 0-1.72L9.5 4.64A1 1 0 0 0 8 5.5Z" />
  </svg>
);
const PauseGlyph = () => (
  <svg viewBox="0 0 24 24" className="size-6" fill="currentColor" aria-hidden>
    <rect x="6" y="5" width="4" height="14" rx="1" />
    <rect x="14" y="5" width="4" height="14" rx="1" />
  </svg>
);

export function ReadingAudioButton({ item }: { item: ScheduleItem }) {
  const container = useContext(ApplicationContext)!;
  return container.bound('audio') ? <Button item={item} /> : null;
}

function Button({ item }: { item: ScheduleItem }) {
  const container = useContext(ApplicationContext)!;
  const audio = useReactiveService<ItemAudio>('audio');
  const preferences = useReactiveService<Preferences>('preferences');
  const primary = container.make<BibleStore>('bible').usePrimary();
  const language = primary?.state.language ?? null;
  const voice = preferences.voice;
  const [available, setAvailable] = useState(false);
  const [busy, setBusy] = useState(false);
  const preloaded = useRef<string | null>(null);

  useEffect(() => {
    setAvailable(false);
    if (!primary) return;
    let current = true;
    container
      .make<ItemAudio>('audio')
      .available(item)
      .then(
        (yes) => current && setAvailable(!!yes),
        () => current && setAvailable(false),
      );
    return () => {
      current = false;
    };
  }, [container, item, primary, language, voice]);

  const loaded = audio.isLoaded(item);
  useEffect(() => {
    if (!available || !primary || loaded || busy || audio.playing) return;
    const key = `${item.id}:${language}:${voice}`;
    if (preloaded.current === key) return;
    preloaded.current = key;
    container
      .make<ItemAudio>('audio')
      .load(item, { autoplay: false })
      .catch((error: unknown) => console.error('Failed to load the audio.', error));
  }, [container, available, primary, loaded, busy, audio.playing, item, language, voice]);

  if (!available) return null;
  const playing = loaded && audio.playing;
  return (
    <m.button
      type="button"
      data-audio-button=""
      aria-label={playing ? 'Pause' : 'Play'}
      disabled={busy}
      initial={{ opacity: 0, y: 20 }}
      animate={{ opacity: 1, y: 0 }}
      className="flex size-12 items-center justify-center rounded-full bg-orange text-white shadow-lg disabled:opacity-60"
      onClick={() => {
        const live = container.make<ItemAudio>('audio');
        if (live.isLoaded(item)) {
          live.toggle();
          return;
        }
        if (!primary) return;
        setBusy(true);
        live
          .load(item, { autoplay: true })
          .catch((error: unknown) => console.error('Failed to play the audio.', error))
          .finally(() => setBusy(false));
      }}
    >
      {playing ? <PauseGlyph /> : <PlayGlyph />}
    </m.button>
  );
}
