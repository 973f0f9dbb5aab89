// Pictograms only the reader draws: offline, download, removal, clearing and close (the rows'
// bookmark is drawn by the stylesheet).
// The loading ring it shares with other views comes from the search.
export { SpinnerIcon } from '../search/icons';
import { createIcon } from '../assets/icons/icon';

const stroke = { fill: 'none', stroke: 'currentColor', strokeWidth: 1.8, strokeLinecap: 'round', strokeLinejoin: 'round' } as const;

export const OfflineIcon = createIcon(
  'OfflineIcon',
  { viewBox: '0 0 24 24', paint: 'text', defaultTitle: 'Offline' },
  <g {...stroke}>
    <path d="M2 8.5a15 15 0 0 1 20 0M5 12a10 10 0 0 1 14 0M8.5 15.5a5 5 0 0 1 7 0" />
    <circle cx="12" cy="19" r="1" />
    <path d="M3 3l18 18" />
  </g>,
);

export const CloudDownloadIcon = createIcon(
  'CloudDownloadIcon',
  { viewBox: '0 0 24 24', paint: 'text' },
  <g {...stroke}>
    <path d="M7 17a4.5 4.5 0 0 1-.5-9A6 6 0 0 1 18 9a4 4 0 0 1-1 8" />
    <path d="M12 11v9m-3-3 3 3 3-3" />
  </g>,
);

export const RemoveIcon = createIcon(
  'RemoveIcon',
  { viewBox: '0 0 24 24', paint: 'text' },
  <g {...stroke}>
    <circle cx="12" cy="12" r="9" />
    <path d="M8 12h8" />
  </g>,
);

export const ClearIcon = createIcon(
  'ClearIcon',
  { viewBox: '0 0 24 24', paint: 'text' },
  <g {...stroke}>
    <circle cx="12" cy="12" r="9" />
    <path d="M6 18 18 6" />
  </g>,
);

export const CloseIcon = createIcon('CloseIcon', { viewBox: '0 0 24 24', paint: 'text' }, <path {...stroke} d="M6 6l12 12M18 6 6 18" />);
