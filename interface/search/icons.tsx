// The loading ring: an open ring in the current colour that its users spin while something loads
// (search paging, the language picker's downloads, share link creation).
import { createIcon } from '../assets/icons/icon';

export const SpinnerIcon = createIcon(
  'SpinnerIcon',
  { viewBox: '0 0 25 24', paint: 'text' },
  <path fill="none" stroke="currentColor" strokeWidth={2.5} strokeLinecap="round" d="M12.5 3a9 9 0 1 0 9 9" />,
);
