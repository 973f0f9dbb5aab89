// The floating play button of a chapter pane: a press plays from the first selected verse, a long
// press offers to stop, and an idle started button hides after a minute.
import { useEffect, useRef, useState } from 'react';
import type { Bible } from '../bible/Bible';
import { parseVX, type VX } from '../bible/verses';
import { useReactiveService } from '../framework/react';
import type { AudioPlayer } from '../audio/AudioPlayer';
import { AudioButton } from '../audio/widgets';
import { StopCrossIcon } from '../audio/icons';

/** The first selected verse of the model's current chapter, or null. */
function firstSelectedVerse(bible: Bible): VX | null {
  const { book, chapter } = bible.state;
  const inChapter = [...bible.selections()].filter((v) => {
    const at = parseVX(v);
    return at.book === book && at.chapter === chapter;
  });
  return inChapter.sort()[0] ?? null;
}

const LONG_PRESS_MS = 400;
const STOP_MODE_MS = 5000;
const IDLE_HIDE_MS = 60_000;

export function ChapterAudioButton({ bible, voice }: { bible: Bible; voice: string }) {
  const audio = useReactiveService<AudioPlayer>('audio');
  const pattern = bible.audio();
  const { book, chapter } = bible.state;
  const language = bible.language?.iso3 || bible.state.language;
  const loaded = audio.isLoaded(bible);
  const [available, setAvailable] = useState(false);
  const [stopMode, setStopMode] = useState(false);
  const [hidden, setHidden] = useState(false);
  const pressTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const longPressed = useRef(false);

  useEffect(() => {
    setAvailable(false);
    if (!pattern) return;
    let live = true;
    audio.available(bible).then((yes) => live && setAvailable(yes), () => {});
    return () => {
      live = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [pattern, language, voice]);

  // Stop mode and a hidden button end with the chapter or the voice.
  useEffect(() => {
    setStopMode(false);
    setHidden(false);
  }, [book, chapter, voice]);

  useEffect(() => {
    if (!stopMode) return;
    const timer = setTimeout(() => setStopMode(false), STOP_MODE_MS);
    return () => clearTimeout(timer);
  }, [stopMode]);

  const started = loaded && audio.started;
  const idle = started && !audio.playing;
  useEffect(() => {
    if (!idle) {
      setHidden(false);
      return;
    }
    const timer = setTimeout(() => setHidden(true), IDLE_HIDE_MS);
    return () => clearTimeout(timer);
  }, [idle]);

  useEffect(() => () => {
    if (pressTimer.current) clearTimeout(pressTimer.current);
  }, []);

  const shown = !hidden && !!pattern && ((loaded && audio.enabled) || available);
  if (!shown) return null;

  const click = () => {
    if (longPressed.current) {
      longPressed.current = false;
      return;
    }
    if (stopMode) {
      audio.stop();
      setStopMode(false);
      setHidden(true);
      return;
    }
    const from = firstSelectedVerse(bible);
    if (!loaded || (!audio.playing && from)) {
      void audio.load(bible, { autoplay: true, from });
      return;
    }
    audio.toggle();
  };

  const pressStart = () => {
    longPressed.current = false;
    if (pressTimer.current) clearTimeout(pressTimer.current);
    pressTimer.current = setTimeout(() => {
      longPressed.current = true;
      setStopMode(true);
    }, LONG_PRESS_MS);
  };
  const pressEnd = () => {
    if (pressTimer.current) clearTimeout(pressTimer.current);
    pressTimer.current = null;
  };

  return (
    <AudioButton
      data-chapter-audio=""
      data-stop-mode={stopMode ? '' : undefined}
      aria-label={stopMode ? 'Stop' : undefined}
      showProgress={started}
      playing={loaded && audio.playing}
      enabled
      onClick={click}
      onPointerDown={pressStart}
      onPointerUp={pressEnd}
      onPointerLeave={pressEnd}
      onPointerCancel={pressEnd}
      className="shadow-lg"
      style={{ ['--button-size' as string]: '3rem' }}
    >
      {stopMode ? <StopCrossIcon className="size-5" /> : undefined}
    </AudioButton>
  );
}
