/**
 * Pictograms of the shell's chrome on the first screen: edge and page chevrons, the close cross,
 * the menu handle, follow and the layout chooser's two unified layouts (the footer's and the status
 * bar's are in ./sectionIcons). Same contract as the shared icons (title, titleId, size by class,
 * text colour).
 */
import { createIcon } from '../../assets/icons/icon';
import { lines } from '../../assets/icons/shapes';

/** Points left; callers rotate it (for example "rotate-180") for other directions. */
export const ChevronIcon = createIcon('ChevronIcon', { viewBox: '0 0 24 24', paint: 'text' }, <path {...lines(2.5)} d="M15 4.5 7.5 12 15 19.5" />);

export const XMarkIcon = createIcon('XMarkIcon', { viewBox: '0 0 24 24', paint: 'text' }, <path {...lines(2.5)} d="M6 6 18 18M18 6 6 18" />);

/** Two vertical bars: the side menu's handle. */
export const MenuBarsIcon = createIcon(
  'MenuBarsIcon',
  { viewBox: '0 0 12 24', paint: 'text' },
  <path {...lines(2.5)} d="M3.5 6v12M8.5 6v12" />,
);

/** Two arrows chasing each other round a circle. */
export const FollowIcon = createIcon(
  'FollowIcon',
  { viewBox: '0 0 24 24', paint: 'text' },
  <>
    <path {...lines(2)} d="M19.5 9.5A8 8 0 0 0 5 7.5M4.5 14.5A8 8 0 0 0 19 16.5" />
    <path d="M4 3.5 5.6 9.2 10.6 6.4Z M20 20.5 18.4 14.8 13.4 17.6Z" />
  </>,
);

/** One pane, the left half marked: the primary translation alone. */
export const LayoutPrimaryIcon = createIcon(
  'LayoutPrimaryIcon',
  { viewBox: '0 0 24 21', paint: 'text' },
  <>
    <rect {...lines(2)} x="1.5" y="1.5" width="21" height="18" rx="3" />
    <path d="M5 6h7v2H5Zm0 4h9v2H5Zm0 4h6v2H5Z" />
  </>,
);

/** One pane, the right half marked: the secondary translation alone. */
export const LayoutSecondaryIcon = createIcon(
  'LayoutSecondaryIcon',
  { viewBox: '0 0 24 21', paint: 'text' },
  <>
    <rect {...lines(2)} x="1.5" y="1.5" width="21" height="18" rx="3" />
    <path d="M12 6h7v2h-7Zm-2 4h9v2h-9Zm3 4h6v2h-6Z" />
  </>,
);
