// The audio controls: the round play button with its progress ring and the three-row widget
// (controls, position, what is playing). They act through the service "audio", so outside the
// main window their calls reach the main window's player.
import { useContext, type ButtonHTMLAttributes, type ReactNode } from 'react';
import type { BibleStore } from '../bible/BibleStore';
import { ApplicationContext, useReactiveService } from '../framework/react';
import type { Stage } from '../shell/stage';
import { UserIcon } from '../assets/icons';
import type { AudioPlayer } from './AudioPlayer';
import { PauseIcon, PlayIcon, RadioIcon } from './icons';

/** Minutes and seconds (0:00, 1:05, 75:00); anything that is not a finite number is "Live". */
export function formatTime(seconds: unknown): string {
  if (typeof seconds !== 'number' || !Number.isFinite(seconds)) return 'Live';
  const whole = Math.max(0, Math.round(seconds));
  return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, '0')}`;
}

export function ProgressRing({ progress, radius }: { progress: number; radius: number }) {
  const circumference = 2 * Math.PI * radius;
  const clamped = Math.min(1, Math.max(0, Number.isFinite(progress) ? progress : 0));
  return (
    <svg viewBox="0 0 36 36" aria-hidden="true" data-progress-ring="" className="pointer-events-none absolute inset-0 size-full -rotate-90">
      <circle
        cx="18"
        cy="18"
        r={radius}
        fill="none"
        strokeWidth="2.5"
        className="stroke-orange group-hover:stroke-white"
        strokeDasharray={circumference}
        strokeDashoffset={circumference * (1 - clamped)}
      />
    </svg>
  );
}

export interface AudioButtonProps extends Omit<ButtonHTMLAttributes<HTMLButtonElement>, 'onClick'> {
  showProgress?: boolean;
  radius?: number;
  className?: string;
  onClick?: (() => void) | null;
  playing?: boolean | null;
  enabled?: boolean | null;
  children?: ReactNode;
}

// The icons are drawn fully opaque: half-opaque white on the grey button is too faint to read (2:1).
export function AudioButton({ showProgress = false, radius = 17, className = '', onClick = null, playing = null, enabled = null, children, style, 'aria-label': ariaLabel, ...rest }: AudioButtonProps) {
  const audio = useReactiveService<AudioPlayer>('audio');
  const isPlaying = playing ?? audio.playing;
  const isEnabled = enabled ?? audio.enabled;
  return (
    <button
      type="button"
      data-audio-button=""
      data-playing={isPlaying ? '' : undefined}
      aria-disabled={isEnabled ? undefined : 'true'}
      {...rest}
      aria-label={ariaLabel ?? (isPlaying ? 'Pause' : 'Play')}
      style={{ ['--button-size' as string]: '3.5rem', ...style }}
      className={`group relative flex size-[var(--button-size)] shrink-0 items-center justify-center rounded-full bg-dark-gray text-white transition-colors hover:bg-orange ${isEnabled ? '' : 'pointer-events-none opacity-50'} ${className}`}
      onClick={() => (onClick ? onClick() : audio.toggle())}
    >
      {children ??
        (isPlaying ? (
          <PauseIcon className="size-[calc(var(--button-size)*0.416667)]" />
        ) : (
          <PlayIcon className="size-[calc(var(--button-size)*0.416667)] translate-x-[calc(var(--button-size)*0.01)]" />
        ))}
      {showProgress ? <ProgressRing progress={audio.progress} radius={radius} /> : null}
    </button>
  );
}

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
        <span data-audio-remaining="">{radio ? 'Live' : formatTime(audio.remaining)}</span>
      </div>
      {audio.title ? (
        <p data-audio-title="" className="truncate text-sm">
          Now Playing: <b>{audio.title}</b>
        </p>
      ) : null}
    </div>
  );
}
