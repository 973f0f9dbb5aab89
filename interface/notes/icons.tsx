// The pictograms of the note editor's toolbar and the note screens. Large grids take their colour
// from the text colour like the small ones, so a toolbar button tints them all the same way.
import { createIcon } from '../assets/icons/icon';
import { lines, roundedRect } from '../assets/icons/shapes';

const bars = (rows: readonly [number, number, number][], height = 48) =>
  rows.map(([x, y, w]) => roundedRect(x, y, w, height, height / 2)).join('');

export const HeadingIcon = createIcon(
  'HeadingIcon',
  { viewBox: '0 0 448 512', paint: 'text' },
  <path d={roundedRect(48, 48, 64, 416, 20) + roundedRect(336, 48, 64, 416, 20) + roundedRect(96, 224, 256, 64, 20)} />,
);

export const BoldIcon = createIcon(
  'BoldIcon',
  { viewBox: '0 0 384 512', paint: 'text' },
  <path
    fillRule="evenodd"
    d="M48 48H208A104 104 0 0 1 282 225A112 112 0 0 1 224 464H48ZM112 112V224H208A56 56 0 0 0 208 112ZM112 288V400H224A56 56 0 0 0 224 288Z"
  />,
);

export const ItalicIcon = createIcon(
  'ItalicIcon',
  { viewBox: '0 0 384 512', paint: 'text' },
  <path d={roundedRect(128, 48, 224, 64, 20) + roundedRect(32, 400, 224, 64, 20) + 'M206 112H270L178 400H114Z'} />,
);

export const OrderedListIcon = createIcon(
  'OrderedListIcon',
  { viewBox: '0 0 512 512', paint: 'text' },
  <>
    <path d={bars([[176, 72, 304], [176, 232, 304], [176, 392, 304]])} />
    <text x="24" y="124" fontSize="112" fontWeight="700" fontFamily="sans-serif">1</text>
    <text x="24" y="284" fontSize="112" fontWeight="700" fontFamily="sans-serif">2</text>
    <text x="24" y="444" fontSize="112" fontWeight="700" fontFamily="sans-serif">3</text>
  </>,
);

export const BulletListIcon = createIcon(
  'BulletListIcon',
  { viewBox: '0 0 512 512', paint: 'text' },
  <>
    <path d={bars([[176, 72, 304], [176, 232, 304], [176, 392, 304]])} />
    <circle cx="72" cy="96" r="40" />
    <circle cx="72" cy="256" r="40" />
    <circle cx="72" cy="416" r="40" />
  </>,
);

const align = (name: string, rows: readonly [number, number][]) =>
  createIcon(name, { viewBox: '0 0 448 512', paint: 'text' }, <path d={bars(rows.map(([x, w], i) => [x, 64 + i * 104, w]))} />);

export const AlignLeftIcon = align('AlignLeftIcon', [[16, 416], [16, 288], [16, 416], [16, 288]]);
export const AlignCenterIcon = align('AlignCenterIcon', [[16, 416], [80, 288], [16, 416], [80, 288]]);
export const AlignRightIcon = align('AlignRightIcon', [[16, 416], [144, 288], [16, 416], [144, 288]]);
export const AlignJustifyIcon = align('AlignJustifyIcon', [[16, 416], [16, 416], [16, 416], [16, 416]]);

export const BlockquoteIcon = createIcon(
  'BlockquoteIcon',
  { viewBox: '0 0 512 512', paint: 'text' },
  <path d="M48 288A112 112 0 0 1 160 96V160A48 48 0 0 0 112 208V224H208V416H48ZM288 288A112 112 0 0 1 400 96V160A48 48 0 0 0 352 208V224H448V416H288Z" />,
);

export const IndentIcon = createIcon(
  'IndentIcon',
  { viewBox: '0 0 448 512', paint: 'text' },
  <path d={bars([[16, 48, 416], [192, 176, 240], [192, 288, 240], [16, 416, 416]]) + 'M24 168 120 256 24 344Z'} />,
);

export const OutdentIcon = createIcon(
  'OutdentIcon',
  { viewBox: '0 0 448 512', paint: 'text' },
  <path d={bars([[16, 48, 416], [192, 176, 240], [192, 288, 240], [16, 416, 416]]) + 'M120 168 24 256 120 344Z'} />,
);

export const LinkIcon = createIcon(
  'LinkIcon',
  { viewBox: '0 0 640 640', paint: 'text' },
  <g {...lines(64)}>
    <path d="M280 360A96 96 0 0 0 416 360L504 272A96 96 0 0 0 368 136L336 168" />
    <path d="M360 280A96 96 0 0 0 224 280L136 368A96 96 0 0 0 272 504L304 472" />
  </g>,
);

export const UndoIcon = createIcon(
  'UndoIcon',
  { viewBox: '0 0 24 24', paint: 'text' },
  <g {...lines(2.5)}>
    <path d="M9 14 4 9l5-5" />
    <path d="M4 9h10.5a5.5 5.5 0 0 1 0 11H11" />
  </g>,
);

export const SaveIcon = createIcon(
  'SaveIcon',
  { viewBox: '0 0 448 512', paint: 'text' },
  <path fillRule="evenodd" d="M64 32H336L416 112V416A64 64 0 0 1 352 480H96A64 64 0 0 1 32 416V96A64 64 0 0 1 64 32ZM96 96V192H320V96ZM224 288A64 64 0 1 0 224.1 288Z" />,
);

export const ResetIcon = createIcon(
  'ResetIcon',
  { viewBox: '0 0 640 640', paint: 'text' },
  <g {...lines(56)}>
    <path d="M136 320A184 184 0 1 0 190 190" />
    <path d="M176 96V200H280" />
  </g>,
);

export const ClockIcon = createIcon(
  'ClockIcon',
  { viewBox: '0 0 24 24', paint: 'text' },
  <g {...lines(2)}>
    <circle cx="12" cy="12" r="9" />
    <path d="M12 7v5l3 2" />
  </g>,
);
