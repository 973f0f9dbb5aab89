/**
 * The shell's pictograms that the first screen does not draw: the footer's sections and the status
 * bar's pin and pop-out. Drawn like ./icons.
 */
import { createIcon } from '../../assets/icons/icon';
import { lines } from '../../assets/icons/shapes';

export const PinIcon = createIcon(
  'PinIcon',
  { viewBox: '0 0 24 24', paint: 'text' },
  <>
    <path d="M8 2.5h8l-1.2 2 .9 6.5 3.3 3.5v1.5H5v-1.5l3.3-3.5.9-6.5Z" />
    <path {...lines(2)} d="M12 16v5.5" />
  </>,
);

/** A window with an arrow leaving its upper-right corner. */
export const PopOutIcon = createIcon(
  'PopOutIcon',
  { viewBox: '0 0 24 24', paint: 'text' },
  <path {...lines(2)} d="M11 4.5H6.5a2 2 0 0 0-2 2v11a2 2 0 0 0 2 2h11a2 2 0 0 0 2-2V13M14 4h6v6M20 4l-9 9" />,
);

/** A closed book with a cross on its cover. */
export const BibleIcon = createIcon(
  'BibleIcon',
  { viewBox: '0 0 24 24', paint: 'text' },
  <path
    fillRule="evenodd"
    d="M6.5 2h12A1.5 1.5 0 0 1 20 3.5v15a1 1 0 0 1-1 1H7a1 1 0 0 0 0 2h12a1 1 0 1 1 0 2H7a3 3 0 0 1-3-3V4.5A2.5 2.5 0 0 1 6.5 2Zm4.75 3.5v2.75H8.5v1.5h2.75v5.75h1.5V9.75h2.75v-1.5h-2.75V5.5Z"
  />,
);

/** An open notebook: the notes section. */
export const BookIcon = createIcon(
  'BookIcon',
  { viewBox: '0 0 24 24', paint: 'text' },
  <path d="M2 5.2C4.8 4 8.4 4 11 5.8v14C8.4 18.2 4.8 18.2 2 19.4Zm20 0C19.2 4 15.6 4 13 5.8v14c2.6-1.6 6.2-1.6 9-.4Z" />,
);

/** Shelved books leaning on each other. */
export const LibraryIcon = createIcon(
  'LibraryIcon',
  { viewBox: '0 0 24 24', paint: 'text' },
  <path d="M3 3.5h4v17H3Zm5.5 2h4v15h-4Zm5.6.9 3.8-1 3.9 14.6-3.8 1Z" />,
);

/** A calendar page with a check. */
export const ScheduleIcon = createIcon(
  'ScheduleIcon',
  { viewBox: '0 0 24 24', paint: 'text' },
  <>
    <path
      fillRule="evenodd"
      d="M7 2h2v2h6V2h2v2h2a2 2 0 0 1 2 2v13a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2V6a2 2 0 0 1 2-2h2Zm-2 7v10h14V9Z"
    />
    <path {...lines(2)} d="m8.5 14 2.5 2.5 4.5-5" />
  </>,
);
