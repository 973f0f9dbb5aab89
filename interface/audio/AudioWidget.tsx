// The three-row audio widget (controls, position, what is playing) of the tray and the side menu.
import { useContext } from 'react';
import type { BibleStore } from '../bible/BibleStore';
import { ApplicationContext, useReactiveService } from '../framework/react';
import type { Stage } from '../shell/stage';
import { UserIcon } from '../assets/icons';
import type { AudioPlayer } from './AudioPlayer';
import { RadioIcon } from './icons';
import { AudioButton, formatTime, remainingTime } from './widgets';

const inactive = 'pointer-events-none opacity-50';

export function AudioWidget({ mode = 'bible' }: { mode?: string }) {
  const container = useContext(ApplicationContext)!;
  const audio = useReactiveService<AudioPlayer>('audio');
  const active = audio.activePlayable;
  const radio = active?.entity === 'resource' && active?.category === 'radio';
  const enabled = audio.enabled;
  const duration = Number.isFinite(audio.duration) ? audio.duration : 0;
  const percent = duration > 0 ? Math.round((audio.time / duration) * 100) : 0;

  const openSheet = (name: string) => {
    if (!container.bound('stage')) return;
    const stage = container.make<Stage>('stage');
    if (stage.registry.components.has(name)) stage.pushSheet(name);
  };

  const press = () => {
    if (audio.src) {
      audio.toggle();
      return;
    }
    if (mode !== 'bible') return;
    const primary = container.make<BibleStore>('bible').primary();
    if (primary) void audio.load(primary, { autoplay: true });
  };

  return (
    <div data-audio-widget="" className="flex flex-col gap-3 text-default">
      <div className={`flex items-center gap-3 ${radio ? 'justify-center' : 'justify-between'}`}>
        <button
          type="button"
          data-audio-picker=""
          aria-label={radio ? 'Select Radio Station' : 'Select Voice'}
          className="flex size-10 items-center justify-center rounded-full hover:text-orange"
          onClick={() => openSheet(radio ? 'sheet-select-radio' : 'sheet-voices')}
        >
          {radio ? <RadioIcon className="size-6" /> : <UserIcon className="size-5 fill-current" />}
        </button>
        <button type="button" data-audio-back="" disabled={!enabled} className={`w-12 text-sm font-bold ${enabled ? '' : inactive}`} onClick={() => audio.seek(audio.time - 10)}>
          -10s
        </button>
        <AudioButton onClick={press} />
        <button type="button" data-audio-forward="" disabled={!enabled} className={`w-12 text-sm font-bold ${enabled ? '' : inactive}`} onClick={() => audio.seek(audio.time + 10)}>
          +10s
        </button>
        <button type="button" data-audio-rate="" disabled={!enabled} className={`w-12 text-sm font-bold ${enabled ? '' : inactive}`} onClick={() => audio.speed()}>
          {audio.rate}x
        </button>
      </div>
      <div data-audio-position="" className={`flex items-center gap-3 text-xs tabular-nums ${enabled ? '' : inactive}`}>
        <span data-audio-elapsed="">{radio ? 'Live' : formatTime(audio.time)}</span>
        <input
          type="range"
          aria-label="Position"
          min={0}
          max={duration}
          step="any"
          value={Math.min(audio.time, duration)}
          onChange={(event) => audio.seek(Number(event.currentTarget.value))}
          className="h-1 flex-1 cursor-pointer appearance-none rounded-full accent-orange"
          style={{ background: `linear-gradient(to right, var(--color-orange) ${percent}%, var(--color-mid-gray) ${percent}%)` }}
        />
        <span data-audio-remaining="">{radio ? 'Live' : remainingTime(audio.remaining)}</span>
      </div>
      {audio.title ? (
        <p data-audio-title="" className="truncate text-sm">
          Now Playing: <b>{audio.title}</b>
        </p>
      ) : null}
    </div>
  );
}
