// Pictograms only the audio controls draw: play, pause, the radio station and the stop cross.
import { createIcon } from '../assets/icons/icon';

export const PlayIcon = createIcon('PlayIcon', { viewBox: '0 0 24 24', paint: 'text' }, <path d="M6 3.5v17a1 1 0 0 0 1.5.86l14-8.5a1 1 0 0 0 0-1.72l-14-8.5A1 1 0 0 0 6 3.5z" />);

export const PauseIcon = createIcon(
  'PauseIcon',
  { viewBox: '0 0 24 24', paint: 'text' },
  <>
    <rect x="4" y="3" width="6" height="18" rx="1.5" />
    <rect x="14" y="3" width="6" height="18" rx="1.5" />
  </>,
);

export const RadioIcon = createIcon(
  'RadioIcon',
  { viewBox: '0 0 24 24', paint: 'text' },
  <g fill="none" stroke="currentColor" strokeWidth={1.8} strokeLinecap="round">
    <circle cx="12" cy="12" r="2" fill="currentColor" />
    <path d="M7.8 7.8a6 6 0 0 0 0 8.4M16.2 7.8a6 6 0 0 1 0 8.4M4.9 4.9a10 10 0 0 0 0 14.2M19.1 4.9a10 10 0 0 1 0 14.2" />
  </g>,
);

export const StopCrossIcon = createIcon(
  'StopCrossIcon',
  { viewBox: '0 0 24 24', paint: 'text' },
  <path fill="none" stroke="currentColor" strokeWidth={2.4} strokeLinecap="round" d="M6 6l12 12M18 6 6 18" />,
);
