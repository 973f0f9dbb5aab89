// Pictograms of the plan views, drawn on a 24-unit grid in the text colour.
import { createIcon } from '../assets/icons/icon';
import { circle, lines } from '../assets/icons/shapes';

export const ClockIcon = createIcon(
  'ClockIcon',
  { viewBox: '0 0 24 24', paint: 'text' },
  <>
    <path fillRule="evenodd" d={circle(12, 12, 10) + circle(12, 12, 8)} />
    <path {...lines(2)} d="M12 7v5l3.5 2" />
  </>,
);

export const CheckIcon = createIcon('CheckIcon', { viewBox: '0 0 24 24', paint: 'text' }, <path {...lines(3)} d="m5 12.5 4.5 4.5L19 7.5" />);

/** A calendar page with a plus: start or switch a plan. */
export const AddScheduleIcon = createIcon(
  'AddScheduleIcon',
  { viewBox: '0 0 24 24', paint: 'text' },
  <>
    <path fillRule="evenodd" d="M7 2h2v2h6V2h2v2h2a2 2 0 0 1 2 2v13a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2V6a2 2 0 0 1 2-2h2Zm-2 7v10h14V9Z" />
    <path {...lines(2)} d="M12 11v6M9 14h6" />
  </>,
);

/** A circular arrow: start a plan over. */
export const ResetIcon = createIcon(
  'ResetIcon',
  { viewBox: '0 0 24 24', paint: 'text' },
  <>
    <path {...lines(2.2)} d="M4.5 12a7.5 7.5 0 1 0 2.2-5.3" />
    <path d="M3.5 3.5v6h6Z" />
  </>,
);
