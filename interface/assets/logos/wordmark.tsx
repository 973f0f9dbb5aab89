/** The product's wordmark, raster artwork inside a vector frame (see ./index.tsx). */
import { createIcon } from '../icons/icon';
import logoPng from './app-logo.png?inline';

/** The wordmark, drawn at 200 × 46 by its callers. */
export const AppLogo = createIcon(
  'AppLogo',
  { viewBox: '0 0 200 46', paint: 'image' },
  <image href={logoPng} x="0" y="0" width="199.549296" height="46" />,
);

