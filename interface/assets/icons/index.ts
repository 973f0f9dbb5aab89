import type { IconComponent } from './icon';
import {
  AudioWaveIcon,
  ColumnInterleavedIcon,
  ColumnMultipleIcon,
  ColumnSingleIcon,
  CollectionIcon,
  CommentIcon,
  ConfettiIcon,
  CopyIcon,
  DeveloperIcon,
  ExplorerIcon,
  FileIcon,
  FocusIcon,
  FontClassicIcon,
  FontModernIcon,
  FontSizeIcon,
  HighlighterIcon,
  LayoutSplitIcon,
  LayoutStackedIcon,
  LayoutUnifiedIcon,
  ParagraphIcon,
  ShareAddIcon,
  ShareIcon,
  ShareRemoveIcon,
  SparkleIcon,
  StudyIcon,
  ThemeAutoIcon,
  ThemeDarkIcon,
  ThemeLightIcon,
  TrashIcon,
  UnderlineIcon,
  UserIcon,
  VideoIcon,
} from './icons';

export * from './icons';
export { createIcon } from './icon';
export type { IconComponent, IconPaint, IconProps, IconFrame } from './icon';

/**
 * Icons by the keys the feature tables look them up under: preference
 * buttons, search help, verse tools and attachment kinds. The column and
 * layout choices have tables of their own because their keys are only
 * unique within those choices.
 */
export const iconsByKey = {
  light: ThemeLightIcon,
  dark: ThemeDarkIcon,
  auto: ThemeAutoIcon,
  confetti: ConfettiIcon,
  focus: FocusIcon,
  study: StudyIcon,
  user: UserIcon,
  paragraph: ParagraphIcon,
  modern: FontModernIcon,
  classic: FontClassicIcon,
  developer: DeveloperIcon,
  trash: TrashIcon,
  fontSize: FontSizeIcon,
  sparkle: SparkleIcon,
  highlighter: HighlighterIcon,
  underliner: UnderlineIcon,
  'share-add': ShareAddIcon,
  'share-remove': ShareRemoveIcon,
  comment: CommentIcon,
  explorer: ExplorerIcon,
  copy: CopyIcon,
  share: ShareIcon,
  audio: AudioWaveIcon,
  video: VideoIcon,
  collection: CollectionIcon,
  default: FileIcon,
} as const satisfies Record<string, IconComponent>;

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

export type IconKey = keyof typeof iconsByKey;
export type ColumnIconKey = keyof typeof columnIcons;
export type LayoutIconKey = keyof typeof layoutIcons;
