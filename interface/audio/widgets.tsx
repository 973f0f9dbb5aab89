// The round play button with its progress ring. It acts through the service "audio", so outside
// the main window its calls reach the main window's player.
import { type ButtonHTMLAttributes, type ReactNode } from 'react';
import { useReactiveService } from '../framework/react';
import type { AudioPlayer } from './AudioPlayer';
import { PauseIcon, PlayIcon } from './icons';

/** Minutes and seconds (0:00, 1:05, 75:00); anything that is not a finite number is "Live". */
export function formatTime(seconds: unknown): string {
  if (typeof seconds !== 'number' || !Number.isFinite(seconds)) return 'Live';
  const whole = Math.max(0, Math.round(seconds));
  return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, '0')}`;
}

/** The time left, read as such: a minus sign before it (a stream's "Live" stays as it is). */
export function remainingTime(seconds: unknown): string {
  const text = formatTime(seconds);
  return text === 'Live' ? text : `-${text}`;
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
