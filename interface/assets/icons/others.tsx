/**
 * The pictograms of screens, sheets and tools that load after the first screen (preferences,
 * library, notes, tray, verse tools, the open layout chooser); the first screen's own are in
 * ./icons. Drawn the same way.
 */
import { createIcon } from './icon';
import { bar, circle, gear, lines, polygon, roundedRect, star } from './shapes';
import { evenodd } from './icons';

export const ThemeLightIcon = createIcon(
  'ThemeLightIcon',
  { viewBox: '0 0 25 24', paint: 'text', defaultTitle: 'Shape' },
  <path {...evenodd} d={star(12.5, 12, 12, 9, 8) + circle(12.5, 12, 7) + circle(12.5, 12, 5)} />,
);

export const ThemeDarkIcon = createIcon(
  'ThemeDarkIcon',
  { viewBox: '0 0 19 22', paint: 'text' },
  // The outer circle less a second circle offset to the upper right.
  <path d="M9.39 1.5A9.5 9.5 0 1 0 18.65 13.54A8 8 0 0 1 9.39 1.5Z" />,
);

export const ThemeAutoIcon = createIcon(
  'ThemeAutoIcon',
  { viewBox: '0 0 25 24', paint: 'text' },
  <>
    <path {...evenodd} d={circle(12.5, 12, 11) + circle(12.5, 12, 9)} />
    <path d="M12.5 4.5A7.5 7.5 0 0 0 12.5 19.5Z" />
  </>,
);

export const ConfettiIcon = createIcon(
  'ConfettiIcon',
  { viewBox: '0 0 24 24', paint: 'text' },
  <>
    <path d="M2.5 21.5L7.5 8L16 16.5Z" />
    <circle cx="17" cy="3.5" r="1.5" />
    <circle cx="21.5" cy="9" r="1.2" />
    <circle cx="11" cy="2.5" r="1.2" />
    <circle cx="20.5" cy="17" r="1.3" />
    <g {...lines(1.6)}>
      <path d="M11.5 10C12.5 7 15.5 8 16.5 5.5" />
      <path d="M14 12.5C16.5 11 19 13.5 22 12" />
    </g>
  </>,
);

export const UserIcon = createIcon(
  'UserIcon',
  { viewBox: '0 0 448 512', paint: 'fill' },
  <>
    <circle cx="224" cy="128" r="112" />
    <path d="M0 464C0 370 76 288 170 288H278C372 288 448 370 448 464V480A32 32 0 0 1 416 512H32A32 32 0 0 1 0 480Z" />
  </>,
);

export const PlusIcon = createIcon(
  'PlusIcon',
  { viewBox: '0 0 640 640', paint: 'fill' },
  <>
    <rect x="96" y="280" width="448" height="80" rx="40" />
    <rect x="280" y="96" width="80" height="448" rx="40" />
  </>,
);

export const FontModernIcon = createIcon(
  'FontModernIcon',
  { viewBox: '0 0 23 24', paint: 'text' },
  <path {...evenodd} d="M9.5 0H13.5L23 24H19L16.6 18H6.4L4 24H0ZM7.8 14.5H15.2L11.5 4.8Z" />,
);

export const DeveloperIcon = createIcon(
  'DeveloperIcon',
  { viewBox: '0 0 640 640', paint: 'fill' },
  <>
    {/* Wrench: an open-ended head on a long handle. */}
    <g transform="rotate(45 320 320)">
      <path d="M270 70V150H370V70A100 100 0 1 1 270 70Z" />
      <rect x="290" y="230" width="60" height="340" rx="30" />
    </g>
    {/* Screwdriver: a thick grip, a thin shaft and a flat blade. */}
    <g transform="rotate(-45 320 320)">
      <rect x="270" y="390" width="100" height="180" rx="30" />
      <rect x="305" y="140" width="30" height="260" />
      <path d="M300 140H340L330 90H310Z" />
    </g>
  </>,
);

export const FontClassicIcon = createIcon(
  'FontClassicIcon',
  { viewBox: '0 0 26 25', paint: 'text' },
  <path
    {...evenodd}
    d="M12 0H14.5L22.5 22.5H25.5V25H17V22.5H19.6L17.6 17H8.2L6.3 22.5H9V25H0.5V22.5H3.5ZM9.1 14.5H16.7L12.9 3.8Z"
  />,
);

export const FontSizeIcon = createIcon(
  'FontSizeIcon',
  { viewBox: '0 0 31 21', paint: 'text' },
  <>
    <path d="M0 8H11V11H7V21H4V11H0Z" />
    <path d="M12 0H31V4H23.5V21H19.5V4H12Z" />
  </>,
);

export const PreferencesIcon = createIcon(
  'PreferencesIcon',
  { viewBox: '0 0 512 512', paint: 'fill' },
  <path {...evenodd} d={gear(256, 256, 240, 180, 8, 80)} />,
);

export const ArrowRightIcon = createIcon(
  'ArrowRightIcon',
  { viewBox: '0 0 42 37', paint: 'text', defaultTitle: 'Arrow Right Icon' },
  <g {...lines(5)}>
    <path d="M4 18.5H36M23 5L37 18.5L23 32" />
  </g>,
);

export const TooltipCaretIcon = createIcon(
  'TooltipCaretIcon',
  { viewBox: '0 0 170 40', paint: 'text' },
  <path d="M0 0H170C130 0 105 40 85 40C65 40 40 0 0 0Z" />,
);

export const UsersIcon = createIcon(
  'UsersIcon',
  { viewBox: '0 0 640 512', paint: 'fill' },
  <>
    <circle cx="320" cy="144" r="88" />
    <circle cx="120" cy="192" r="64" />
    <circle cx="520" cy="192" r="64" />
    <path d="M160 448C160 360 232 288 320 288S480 360 480 448V464A32 32 0 0 1 448 496H192A32 32 0 0 1 160 464Z" />
    <path d="M0 432C0 368 48 320 112 320H152C170 320 186 324 200 331C164 364 140 410 136 464H32A32 32 0 0 1 0 432Z" />
    <path d="M640 432C640 368 592 320 528 320H488C470 320 454 324 440 331C476 364 500 410 504 464H608A32 32 0 0 0 640 432Z" />
  </>,
);

export const MusicNoteIcon = createIcon(
  'MusicNoteIcon',
  { viewBox: '0 0 384 512', paint: 'fill' },
  <>
    <ellipse cx="96" cy="420" rx="80" ry="60" />
    <ellipse cx="304" cy="372" rx="80" ry="60" />
    <rect x="148" y="120" width="28" height="300" />
    <rect x="356" y="72" width="28" height="300" />
    <path d="M148 120L384 64V136L148 192Z" />
  </>,
);

export const WindowsLogoIcon = createIcon(
  'WindowsLogoIcon',
  { viewBox: '0 0 448 512', paint: 'fill' },
  <>
    <rect x="32" y="80" width="184" height="168" />
    <rect x="232" y="80" width="184" height="168" />
    <rect x="32" y="264" width="184" height="168" />
    <rect x="232" y="264" width="184" height="168" />
  </>,
);

export const CollectionIcon = createIcon(
  'CollectionIcon',
  { viewBox: '0 0 384 512', paint: 'fill' },
  <>
    {[24, 136, 248].map((x) => (
      <path key={x} d={polygon([[x, 448], [x + 64, 64], [x + 128, 64], [x + 64, 448]])} />
    ))}
  </>,
);

export const FileIcon = createIcon(
  'FileIcon',
  { viewBox: '0 0 384 512', paint: 'fill' },
  <>
    <path d="M0 64C0 28.7 28.7 0 64 0H224V128C224 145.7 238.3 160 256 160H384V448C384 483.3 355.3 512 320 512H64C28.7 512 0 483.3 0 448Z" />
    <path d="M256 0L384 128H256Z" />
  </>,
);

export const VideoIcon = createIcon(
  'VideoIcon',
  { viewBox: '0 0 640 640', paint: 'fill' },
  <>
    <path d={roundedRect(48, 176, 384, 288, 48)} />
    <path d="M464 288L592 208V432L464 352Z" />
  </>,
);

export const AudioWaveIcon = createIcon(
  'AudioWaveIcon',
  { viewBox: '0 0 24 23', paint: 'text' },
  <>
    {[7, 13, 23, 17, 11, 5].map((h, i) => (
      <rect key={i} x={i * 4.4} y={(23 - h) / 2} width="2" height={h} rx="1" />
    ))}
  </>,
);

/** The highlighter pen, drawn upright and turned so its nib points down-left. */
const highlighter = (handle: string) => (
  <g transform="rotate(45 288 256)">
    <path style={{ fill: handle }} d="M224 40H352A24 24 0 0 1 376 64V300H200V64A24 24 0 0 1 224 40Z" />
    <path d="M208 316H368L336 392H240Z" />
    <path d="M252 408H324L306 472H270Z" />
  </g>
);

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

export const ParagraphIcon = createIcon(
  'ParagraphIcon',
  { viewBox: '-3.75 -3 28 28', paint: 'text' },
  <path d="M7.25 0H19.25V2.5H16.75V22H14.25V2.5H11.75V22H9.25V12H7.25A6 6 0 0 1 7.25 0Z" />,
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
