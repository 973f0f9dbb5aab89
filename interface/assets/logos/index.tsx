/**
 * The product's logo (wordmark) and mark. Both are raster artwork inside a
 * vector frame, embedded as data addresses so the pages need no image files.
 * The artwork is the program's own; ./source holds what it is rendered from.
 */
import { createIcon } from '../icons/icon';
import logoPng from './app-logo.png?inline';
import markPng from './app-mark.png?inline';

/** The wordmark, drawn at 200 × 46 by its callers. */
export const AppLogo = createIcon(
  'AppLogo',
  { viewBox: '0 0 200 46', paint: 'image' },
  <image href={logoPng} x="0" y="0" width="199.549296" height="46" />,
);

/** The round mark: an open book with a flame, on the accent orange. */
export const AppMark = createIcon(
  'AppMark',
  { viewBox: '0 0 36 36', paint: 'image', width: 36, height: 36 },
  <image href={markPng} x="0" y="0" width="36" height="36" preserveAspectRatio="xMidYMid meet" />,
);
