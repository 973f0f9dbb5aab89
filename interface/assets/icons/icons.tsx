/**
 * The interface's own pictograms. Every drawing here is original, built from
 * simple geometry on the grid its callers expect.
 *
 * Two kinds: small grids ("text" paint) fill and stroke with the text
 * colour; the large 320..640-unit grids ("fill" paint) set no colour at all
 * and take it from a fill class such as "fill-white" or "fill-blue".
 *
 * These are the first screen's (header, search box, layout chooser, verse tools); the rest are in
 * ./others, which loads with the screens and sheets that use them.
 */
import { createIcon, type IconComponent } from './icon';
import { arcBand, bar, circle, lines, onCircle, polygon, roundedRect, sparkle } from './shapes';

export const evenodd = { fillRule: 'evenodd', clipRule: 'evenodd' } as const;

export const FocusIcon = createIcon(
  'FocusIcon',
  { viewBox: '0 0 30 24', paint: 'text' },
  <g {...lines(2.2)}>
    <path d="M7 3H23A4 4 0 0 1 27 7V14A4 4 0 0 1 23 18H13L8 22V18H7A4 4 0 0 1 3 14V7A4 4 0 0 1 7 3Z" />
    <path d="M2.5 1.5L27.5 22.5" />
  </g>,
);

export const StudyIcon = createIcon(
  'StudyIcon',
  { viewBox: '0 0 512 512', paint: 'fill' },
  <path
    {...evenodd}
    d={
      'M256 32C397 32 496 118 496 224S397 416 256 416C229 416 203 413 179 407L64 480L92 384C46 349 16 290 16 224C16 118 115 32 256 32Z' +
      'M256 80C140 80 64 148 64 224C64 271 90 314 136 344L124 388L180 358C204 365 230 368 256 368C372 368 448 300 448 224S372 80 256 80Z'
    }
  />,
);

/** The highlighter pen, drawn upright and turned so its nib points down-left. */
const highlighter = (handle: string) => (
  <g transform="rotate(45 288 256)">
    <path style={{ fill: handle }} d="M224 40H352A24 24 0 0 1 376 64V300H200V64A24 24 0 0 1 224 40Z" />
    <path d="M208 316H368L336 392H240Z" />
    <path d="M252 408H324L306 472H270Z" />
  </g>
);

export const HighlighterToggleIcon = createIcon(
  'HighlighterToggleIcon',
  { viewBox: '0 0 576 512', paint: 'fill' },
  highlighter('#fafafa'),
);

export const HighlighterIcon = createIcon(
  'HighlighterIcon',
  { viewBox: '0 0 576 512', paint: 'fill' },
  highlighter('var(--handle, #818389)'),
);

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

export const ParagraphIcon = createIcon(
  'ParagraphIcon',
  { viewBox: '-3.75 -3 28 28', paint: 'text' },
  <path d="M7.25 0H19.25V2.5H16.75V22H14.25V2.5H11.75V22H9.25V12H7.25A6 6 0 0 1 7.25 0Z" />,
);

export const TrashIcon = createIcon(
  'TrashIcon',
  { viewBox: '0 0 34 39', paint: 'text' },
  <>
    <path d="M12 5V2.5A2.5 2.5 0 0 1 14.5 0H19.5A2.5 2.5 0 0 1 22 2.5V5H19.5V2.5H14.5V5Z" />
    <rect x="0" y="5" width="34" height="3.5" rx="1.75" />
    <path
      {...evenodd}
      d={
        'M4 11H30L28.2 36A3 3 0 0 1 25.2 39H8.8A3 3 0 0 1 5.8 36Z' +
        roundedRect(10.5, 15, 2.6, 19, 1.3) +
        roundedRect(15.7, 15, 2.6, 19, 1.3) +
        roundedRect(20.9, 15, 2.6, 19, 1.3)
      }
    />
  </>,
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
  { viewBox: '0 0 640 640', paint: 'fill' },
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

export const UnderlineIcon = createIcon(
  'UnderlineIcon',
  { viewBox: '0 0 448 512', paint: 'fill' },
  <>
    <path d="M64 32H128V224A96 96 0 0 0 320 224V32H384V224A160 160 0 0 1 64 224Z" />
    <rect x="32" y="440" width="384" height="48" rx="24" />
  </>,
);

export const ShareAddIcon = createIcon(
  'ShareAddIcon',
  { viewBox: '0 0 22 22', paint: 'text', width: 24, height: 24 },
  <g {...lines(2)}>
    <path d="M12 3H5A3 3 0 0 0 2 6V17A3 3 0 0 0 5 20H16A3 3 0 0 0 19 17V10" />
    <path d="M17.5 1V8M14 4.5H21" />
  </g>,
);

export const ShareRemoveIcon = createIcon(
  'ShareRemoveIcon',
  { viewBox: '0 0 21 21', paint: 'text', width: 24, height: 24 },
  <g {...lines(2)}>
    <path d="M11.5 3H5A3 3 0 0 0 2 6V16A3 3 0 0 0 5 19H15A3 3 0 0 0 18 16V9.5" />
    <path d="M14 1.5L19.5 7M19.5 1.5L14 7" />
  </g>,
);

export const CommentIcon = createIcon(
  'CommentIcon',
  { viewBox: '0 0 22 22', paint: 'text' },
  <g {...lines(2)}>
    <path d="M5 2H17A3 3 0 0 1 20 5V13A3 3 0 0 1 17 16H10L5.5 20V16H5A3 3 0 0 1 2 13V5A3 3 0 0 1 5 2Z" />
    <path d="M11 5.5V12.5M7.5 9H14.5" />
  </g>,
);

export const ExplorerIcon = createIcon(
  'ExplorerIcon',
  { viewBox: '0 0 32 32', paint: 'text' },
  <>
    <circle cx="16" cy="16" r="14.5" fill="none" stroke="currentColor" strokeWidth="2.5" />
    <path {...evenodd} d={'M22.5 9.5L18.2 18.2L9.5 22.5L13.8 13.8Z' + circle(16, 16, 1.6)} />
  </>,
);

export const ShareIcon = createIcon(
  'ShareIcon',
  { viewBox: '0 0 640 640', paint: 'fill' },
  <>
    <path d="M128 192H288V240H144V496H400V352H448V512A32 32 0 0 1 416 544H128A32 32 0 0 1 96 512V224A32 32 0 0 1 128 192Z" />
    <path d={bar(290, 350, 492, 148, 48)} />
    <path d="M384 96H544V256Z" />
  </>,
);

export const CopyIcon = createIcon(
  'CopyIcon',
  { viewBox: '0 0 512 512', paint: 'fill' },
  <>
    <path {...evenodd} d={roundedRect(32, 32, 288, 288, 40) + roundedRect(80, 80, 192, 192, 16)} />
    <path d={roundedRect(192, 192, 288, 288, 40)} />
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
