// The offline state's pictogram: the only one the chapter itself draws.
import { createIcon } from '../assets/icons/icon';

/** The reader's line drawing: rounded strokes in the text's colour. */
export const stroke = { fill: 'none', stroke: 'currentColor', strokeWidth: 1.8, strokeLinecap: 'round', strokeLinejoin: 'round' } as const;

export const OfflineIcon = createIcon(
  'OfflineIcon',
  { viewBox: '0 0 24 24', paint: 'text', defaultTitle: 'Offline' },
  <g {...stroke}>
    <path d="M2 8.5a15 15 0 0 1 20 0M5 12a10 10 0 0 1 14 0M8.5 15.5a5 5 0 0 1 7 0" />
    <circle cx="12" cy="19" r="1" />
    <path d="M3 3l18 18" />
  </g>,
);
