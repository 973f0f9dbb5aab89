// Pictograms the reader's pickers and tools draw: download, removal, clearing and close (the rows'
// bookmark is drawn by the stylesheet; the offline state's is in ./offlineIcon).
// The loading ring it shares with other views comes from the search.
export { SpinnerIcon } from '../search/icons';
import { createIcon } from '../assets/icons/icon';
import { stroke } from './offlineIcon';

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
