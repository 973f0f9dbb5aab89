/**
 * The product's mark: raster artwork inside a vector frame. The artwork is a file
 * of its own, not a data address inside the start's script. The wordmark is in
 * ./wordmark, apart, since only the side menu shows it. The artwork is the
 * program's own; ./source holds what it is rendered from.
 */
import { createIcon } from '../icons/icon';
import markPng from './app-mark.png?no-inline';

/** The round mark: an open book with a flame, on the accent orange. */
export const AppMark = createIcon(
  'AppMark',
  { viewBox: '0 0 36 36', paint: 'image', width: 36, height: 36 },
  <image href={markPng} x="0" y="0" width="36" height="36" preserveAspectRatio="xMidYMid meet" />,
);
