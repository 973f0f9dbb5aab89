import type { IconComponent } from './icon';
import { SparkleIcon } from './icons';
import { TrashIcon, CommentIcon, CopyIcon, ExplorerIcon, FocusIcon, HighlighterIcon, ParagraphIcon, ShareAddIcon, ShareIcon, ShareRemoveIcon, StudyIcon, UnderlineIcon, AudioWaveIcon, CollectionIcon, ConfettiIcon, DeveloperIcon, FileIcon, FontClassicIcon, FontModernIcon, FontSizeIcon, ThemeAutoIcon, ThemeDarkIcon, ThemeLightIcon, UserIcon, VideoIcon } from './others';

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

export type IconKey = keyof typeof iconsByKey;
