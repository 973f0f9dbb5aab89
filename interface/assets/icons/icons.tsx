/**
 * The interface's own pictograms. Every drawing here is original, built from
 * simple geometry on the grid its callers expect.
 *
 * Two kinds: small grids ("text" paint) fill and stroke with the text
 * colour; the large 320..640-unit grids ("fill" paint) set no colour at all
 * and take it from a fill class such as "fill-white" or "fill-blue".
 *
 * These are the first screen's (header, search box, layout chooser); the rest are in
 * ./others, which loads with the screens and sheets that use them.
 */
import { createIcon, type IconComponent } from './icon';
import { arcBand, bar, circle, lines, onCircle, polygon, roundedRect, sparkle } from './shapes';

export const evenodd = { fillRule: 'evenodd', clipRule: 'evenodd' } as const;

export const ColumnMultipleIcon = createIcon(
  'ColumnMultipleIcon',
  { viewBox: '0 0 12 11', paint: 'text' },
  <>
    {[0, 3, 6, 9].map((y) => (
      <g key={y}>
        <rect x="0" y={y} width="5" height="2" rx="0.5" />
        <rect x="7" y={y} width="5" height="2" rx="0.5" />
      </g>
    ))}
  </>,
);

export const ColumnSingleIcon = createIcon(
  'ColumnSingleIcon',
  { viewBox: '0 0 21 18', paint: 'text' },
  <>
    {[0.5, 7.25, 14].map((y) => (
      <rect key={y} x="0" y={y} width="21" height="3.5" rx="1.75" />
    ))}
  </>,
);

export const ColumnInterleavedIcon = createIcon(
  'ColumnInterleavedIcon',
  { viewBox: '0 0 24 21', paint: 'text' },
  <>
    {[0, 4.5, 9, 13.5, 18].map((y, i) => (
      <rect key={y} x="0" y={y} width={i % 2 === 0 ? 24 : 15} height="3" rx="1.5" />
    ))}
  </>,
);

export const LayoutUnifiedIcon = createIcon(
  'LayoutUnifiedIcon',
  { viewBox: '0 0 24 21', paint: 'text' },
  <path {...evenodd} d={roundedRect(0, 0, 24, 21, 3) + roundedRect(2, 2, 20, 17, 1.5)} />,
);

export const LayoutStackedIcon = createIcon(
  'LayoutStackedIcon',
  { viewBox: '0 0 22 25', paint: 'text' },
  <path
    {...evenodd}
    d={roundedRect(0, 0, 22, 25, 3) + roundedRect(2, 2, 18, 10, 1.5) + roundedRect(2, 13, 18, 10, 1.5)}
  />,
);

export const LayoutSplitIcon = createIcon(
  'LayoutSplitIcon',
  { viewBox: '0 0 24 21', paint: 'text' },
  <path
    {...evenodd}
    d={roundedRect(0, 0, 24, 21, 3) + roundedRect(2, 2, 9, 17, 1.5) + roundedRect(13, 2, 9, 17, 1.5)}
  />,
);

export const SearchIcon = createIcon(
  'SearchIcon',
  { viewBox: '0 0 42 42', paint: 'text' },
  <g {...lines(4)}>
    <circle cx="18" cy="18" r="13" />
    <path strokeWidth="5" d="M28 28L38.5 38.5" />
  </g>,
);

export const SparkleIcon = createIcon(
  'SparkleIcon',
  { viewBox: '0 0 25 26', paint: 'text' },
  <path d={sparkle(10, 15.5, 9.5) + sparkle(19.5, 5.5, 5) + sparkle(20.5, 20.5, 3.5)} />,
);

/** Clock face with an arrow running back, anticlockwise, at its upper left. */
const historyArrow = (() => {
  const [cx, cy, outer, inner] = [336, 320, 256, 208];
  const at = 300;
  const mid = (outer + inner) / 2;
  const [tx, ty] = onCircle(cx, cy, mid, at);
  // Anticlockwise tangent at the arrow's base.
  const a = (at * Math.PI) / 180;
  const [dx, dy] = [-Math.cos(a), -Math.sin(a)];
  return {
    ring: arcBand(cx, cy, outer, inner, at, 250),
    head: polygon([onCircle(cx, cy, outer + 40, at), onCircle(cx, cy, inner - 40, at), [tx + dx * 90, ty + dy * 90]]),
    hands: roundedRect(312, 176, 48, 168, 24) + bar(336, 320, 440, 404, 48),
  };
})();

export const HistoryIcon = createIcon(
  'HistoryIcon',
  // Drawn on a large grid, but coloured by the text, like the search box's other buttons.
  { viewBox: '0 0 640 640', paint: 'text' },
  <>
    <path d={historyArrow.ring} />
    <path d={historyArrow.head} />
    <path d={historyArrow.hands} />
  </>,
);

export const SettingsIcon = createIcon(
  'SettingsIcon',
  { viewBox: '0 0 42 42', paint: 'text' },
  <>
    <g {...lines(3)}>
      <path d="M4 9H38M4 21H38M4 33H38" />
    </g>
    <circle cx="13" cy="9" r="5" />
    <circle cx="29" cy="21" r="5" />
    <circle cx="18" cy="33" r="5" />
  </>,
);

export const columnIcons = {
  multiple: ColumnMultipleIcon,
  single: ColumnSingleIcon,
  interleaved: ColumnInterleavedIcon,
} as const satisfies Record<string, IconComponent>;

export const layoutIcons = {
  unified: LayoutUnifiedIcon,
  stacked: LayoutStackedIcon,
  split: LayoutSplitIcon,
} as const satisfies Record<string, IconComponent>;

export type ColumnIconKey = keyof typeof columnIcons;
export type LayoutIconKey = keyof typeof layoutIcons;
