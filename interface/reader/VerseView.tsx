// One verse on screen (number, heading, text, markings, comment buttons, bookmark) and the floating
// toolbar that acts on the text selected in it.
import {
  memo,
  useContext,
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
  type MouseEvent as ReactMouseEvent,
  type PointerEvent as ReactPointerEvent,
  type ReactNode,
} from 'react';
import {
  CommentIcon,
  CopyIcon,
  ExplorerIcon,
  HighlighterIcon,
  ShareAddIcon,
  ShareIcon,
  ShareRemoveIcon,
  UnderlineIcon,
} from '../assets/icons/icons';
import type { IconComponent } from '../assets/icons/icon';
import type { Bible } from '../bible/Bible';
import { rangesIntoReferenceString, toHtml, verseIntoRanges, type Verse, type VX } from '../bible/verses';
import { ApplicationContext, useReactiveService } from '../framework/react';
import {
  classNameOf,
  isPartial,
  paintMarkings,
  placeCommentButtons,
  type CommentEntry,
  type HighlightColor,
  type MarkingShape,
  type MarkingStore,
  type OpenComment,
} from '../markings';
import type { Stage } from '../shell/stage';
import { toast } from '../shell/toasts';
import type { Preferences } from '../windows/Preferences';
import { writeClipboard } from './clipboard';
import { ClearIcon, CloseIcon } from './icons';
import type { VerseSelection } from './useVerseSelection';

export interface ShownVerse extends Verse {
  /** The content without the asterisks that mark italics. */
  text: string;
  /** The content as markup whose only elements are the italics. */
  html: string;
}

export interface ShareRecord {
  vx: VX;
  selected: boolean;
  isBeginning: boolean;
  isEnd: boolean;
  content: string;
}

/** Stands for "no markings" and "no comments", so unchanged rows keep equal properties. */
export const NONE: readonly never[] = Object.freeze([]);

export const VERSE_TOOLS: Readonly<Record<string, IconComponent>> = {
  highlighter: HighlighterIcon,
  underliner: UnderlineIcon,
  'share-add': ShareAddIcon,
  'share-remove': ShareRemoveIcon,
  clear: ClearIcon,
  comment: CommentIcon,
  explorer: ExplorerIcon,
  copy: CopyIcon,
  share: ShareIcon,
};

export const LONG_PRESS_MS = 400;
export const CLICK_DELAY_MS = 200;

export type SelectRow = (event: Event | null, id: string | null) => void;

export interface VerseViewProps {
  verse: ShownVerse;
  idx: number;
  sharing: ShareRecord;
  dragged?: boolean;
  markings?: readonly MarkingShape[];
  comments?: readonly CommentEntry[];
  select: SelectRow;
  share: (vx: VX) => void;
  shareVerses?: ((vxs: VX[]) => void) | null;
  rtl?: boolean;
  isSelected?: boolean;
  bible: Bible;
  paragraph?: boolean;
  number?: number | null;
  showNumber?: boolean;
  language?: string;
  selectionId?: string;
  selection?: VerseSelection | null;
  bookmarkable?: boolean;
  elementId?: string;
  /** Study mode: markings, tools and bookmarks show; in focus mode none do. */
  study?: boolean;
}

function codeOf(bible: Bible): string {
  return bible.language?.iso3 || bible.state.language || 'eng';
}

function referenceOf(verse: Verse): string | undefined {
  const reference = verse.reference;
  if (typeof reference === 'string') return reference || undefined;
  if (reference && typeof reference === 'object' && typeof reference.value === 'string') return reference.value || undefined;
  return undefined;
}

/** The verse number of an identifier. */
function verseNumber(vx: VX): number {
  return Number.parseInt(vx.slice(5, 8), 10);
}

/** Opens a comment's note: in the explorer when the window has one, else in the note sheet. */
function useOpenComment(language: string): OpenComment {
  const container = useContext(ApplicationContext);
  return (event, noteId, vxs) => {
    event.preventDefault();
    event.stopPropagation();
    if (!noteId || !container?.bound('stage')) return;
    const stage = container.make<Stage>('stage');
    const element = event.currentTarget as Element | null;
    const own = element?.closest('[data-vx]')?.getAttribute('data-vx');
    const verses = (vxs && vxs.length > 0 ? vxs : own ? [own] : []).map((vx) => ({ vx }));
    if (stage.registry.components.has('sheet-explorer')) {
      stage.pushSheet('sheet-explorer', { props: { verses, language, tab: 'notes' } });
    } else if (stage.registry.components.has('sheet-note')) {
      stage.pushSheet('sheet-note', { variant: 'editor', props: { noteId, edit: false } });
    }
  };
}

/**
 * Rows re-render only when what they show changes. The store hands out a new object for a model on
 * every change report (a page turn makes one); a row that shows no tools reads nothing of the model
 * but its language code, so a new object with the same code leaves the row as it is.
 */
export function sameRow(before: VerseViewProps, after: VerseViewProps): boolean {
  for (const key of Object.keys(after) as (keyof VerseViewProps)[]) {
    if (key === 'bible') continue;
    if (!Object.is(before[key], after[key])) return false;
  }
  if (Object.keys(before).length !== Object.keys(after).length) return false;
  if (before.bible === after.bible) return true;
  const showsTools = after.isSelected && after.selection;
  return !showsTools && codeOf(before.bible) === codeOf(after.bible) && before.bible.state.language === after.bible.state.language;
}

/** The row's state of clicks: a single click toggles the verse a moment later. */
export const VerseView = memo(function VerseView({
  verse,
  idx,
  sharing,
  dragged = false,
  markings = NONE,
  comments = NONE,
  select,
  share,
  shareVerses = null,
  rtl = false,
  isSelected = false,
  bible,
  paragraph = false,
  number = null,
  showNumber = true,
  language,
  selectionId,
  selection = null,
  bookmarkable = false,
  elementId,
  study = true,
}: VerseViewProps) {
  const code = codeOf(bible);
  const lang = language ?? (bible.state.language || 'eng');
  const id = elementId ?? `${code}-${verse.vx}`;
  const ownId = selectionId ?? verse.vx;
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const selectedRef = useRef(isSelected);
  selectedRef.current = isSelected;
  const openComment = useOpenComment(lang);

  useEffect(
    () => () => {
      if (timer.current !== null) clearTimeout(timer.current);
    },
    [],
  );

  const onClick = (event: ReactMouseEvent) => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
    const current = document.getSelection();
    if (current && current.rangeCount > 0 && !current.isCollapsed) {
      event.stopPropagation();
      return;
    }
    if (event.detail > 1) return;
    const native = event.nativeEvent;
    timer.current = setTimeout(() => {
      timer.current = null;
      share(verse.vx);
      if (selectedRef.current) select(native, null);
      else select(native, ownId);
    }, CLICK_DELAY_MS);
  };

  const shared = sharing.selected || dragged;
  const markingClasses = study ? markings.map(classNameOf).filter(Boolean).join(' ') : '';
  const underline = study && markings.some((m) => m.type === 'underline' && !isPartial(m));
  const marks = study ? markings : NONE;
  const shownComments = study ? comments : NONE;
  const tools =
    study && isSelected && selection ? (
      <SelectionTools selection={selection} bible={bible} language={lang} verse={verse} select={select} shareVerses={shareVerses} />
    ) : null;

  if (paragraph) {
    return (
      <span
        id={id}
        data-reference={referenceOf(verse)}
        data-shared={shared ? '' : undefined}
        className={`paragraph-verse ${markingClasses} ${underline ? 'underline' : ''}`}
        onClick={onClick}
      >
        <sup className="paragraph-verse-num">{number ?? verseNumber(verse.vx)}</sup>
        <VerseText vx={verse.vx} language={lang} html={verse.html} marks={marks} comments={shownComments} openComment={openComment} />{' '}
        {study ? <span className="relative inline-block size-0 align-bottom">{tools}</span> : null}
      </span>
    );
  }

  return (
    <>
      <VerseHeading heading={verse.heading} />
      <div
        id={id}
        data-reference={referenceOf(verse)}
        data-shared={shared ? '' : undefined}
        className={`verse-body group relative flex ${rtl ? 'flex-row-reverse' : ''} ${markingClasses}`}
        onClick={onClick}
      >
        {tools ? <div className="absolute inset-x-0 top-0 h-0">{tools}</div> : null}
        <p
          data-idx={showNumber ? idx + 1 : ''}
          className={`relative z-[1] mb-2 flex-1 ${rtl ? 'text-rtl' : 'text-ltr'} ${underline ? 'underline' : ''} before:inline-block before:w-8 before:select-none before:pr-2 before:text-right before:font-bold before:text-dark-gray before:content-[attr(data-idx)] ${rtl ? 'before:pl-2 before:text-left' : ''}`}
        >
          <VerseText vx={verse.vx} language={lang} html={verse.html} marks={marks} comments={shownComments} openComment={openComment} />
        </p>
        <BookmarkGutter isSelected={isSelected || bookmarkable} bookmark={markings.some((m) => m.type === 'bookmark')} verse={verse} study={study} rtl={rtl} />
      </div>
    </>
  );
}, sameRow);

export interface VerseTextProps {
  vx: VX;
  language: string;
  html: string;
  marks: readonly MarkingShape[];
  comments: readonly CommentEntry[];
  openComment: OpenComment;
}

/** The verse's markup; partial markings and comment buttons are laid over it without changing it. */
export function VerseText({ vx, language, html, marks, comments, openComment }: VerseTextProps) {
  const ref = useRef<HTMLSpanElement>(null);
  const open = useRef(openComment);
  open.current = openComment;
  useLayoutEffect(() => {
    const element = ref.current;
    if (!element || comments.length === 0) return;
    return placeCommentButtons(element, comments, (event, noteId, vxs) => open.current(event, noteId, vxs));
  }, [html, comments]);
  useLayoutEffect(() => {
    const element = ref.current;
    if (!element || marks.length === 0) return;
    return paintMarkings(element, marks);
  }, [html, marks]);
  return <span ref={ref} data-vx={vx} lang={language} dangerouslySetInnerHTML={{ __html: html }} />;
}

/** A verse's heading; short headings are centred. */
export function VerseHeading({ heading }: { heading?: string | null }) {
  if (!heading) return null;
  const short = heading.trim().split(/\s/).length <= 5;
  return (
    <div className={`verse-heading font-bold ${short ? 'text-center' : 'text-left'}`}>
      <p dangerouslySetInnerHTML={{ __html: toHtml(heading) }} />
    </div>
  );
}


// ---- toolbar ------------------------------------------------------------------------------------

export const TOOLBAR_MARGIN = 8;
export const TOOLBAR_GAP = 12;
export const CARET_INSET = 28;

export interface ToolbarPlacement {
  /** Centre of the toolbar, relative to the offset parent. */
  left: number;
  top: number;
  /** Offset of the caret from the toolbar's centre. */
  caret: number;
}

interface Box {
  left: number;
  right: number;
  bottom: number;
  width: number;
}

/**
 * Where the toolbar goes for a selection's rectangles: centred under the selection, 12 px below its
 * last line, kept 8 px inside the viewport, with its caret pointing at the selection.
 */
export function placeToolbar(rects: readonly Box[], toolbarWidth: number, viewport: number, parent: { left: number; top: number }): ToolbarPlacement | null {
  const boxes = rects.filter((r) => r.width > 0);
  if (boxes.length === 0) return null;
  const centre = (Math.min(...boxes.map((r) => r.left)) + Math.max(...boxes.map((r) => r.right))) / 2;
  const half = toolbarWidth / 2;
  const low = TOOLBAR_MARGIN + half;
  const high = viewport - TOOLBAR_MARGIN - half;
  const x = high < low ? low : Math.min(Math.max(centre, low), high);
  const reach = Math.max(0, half - CARET_INSET);
  const caret = Math.min(Math.max(centre - x, -reach), reach);
  const last = boxes[boxes.length - 1];
  return { left: x - parent.left, top: last.bottom + TOOLBAR_GAP - parent.top, caret };
}

export interface ToolDefinition {
  type: string;
  action: () => unknown;
  onLongPress?: (() => unknown) | null;
  icon?: string | ReactNode;
  element?: ReactNode;
}

export interface VerseToolbarProps {
  tools?: readonly ToolDefinition[];
  onClose?: () => unknown;
  showClose?: boolean;
  anchor?: Range | null;
  children?: ReactNode;
}

export function VerseToolbar({ tools = [], onClose, showClose = true, anchor = null, children }: VerseToolbarProps) {
  const ref = useRef<HTMLDivElement>(null);
  const [placement, setPlacement] = useState<ToolbarPlacement | null>(null);
  useLayoutEffect(() => {
    const element = ref.current;
    const parent = element?.offsetParent;
    if (!element || !parent || !anchor) {
      setPlacement(null);
      return;
    }
    const box = parent.getBoundingClientRect();
    setPlacement(placeToolbar([...anchor.getClientRects()], element.offsetWidth, document.documentElement.clientWidth, box));
  }, [anchor]);

  return (
    <div
      ref={ref}
      data-toolbar=""
      data-verse-toolbar=""
      role="toolbar"
      // Drawings of the fill kind inherit the fill, line drawings the text colour.
      className="absolute z-30 flex -translate-x-1/2 items-center gap-1 rounded-full bg-dark fill-white px-2 py-1 text-white shadow-lg dark:bg-light-gray dark:fill-dark dark:text-dark"
      style={placement ? { left: placement.left, top: placement.top } : { visibility: 'hidden', left: 0, top: 0 }}
      onClick={(event) => event.stopPropagation()}
      // A press on the toolbar must not collapse the selection it acts on.
      onMouseDown={(event) => event.preventDefault()}
    >
      <span
        aria-hidden
        className="absolute -top-1.5 size-3 -translate-x-1/2 rotate-45 bg-dark dark:bg-light-gray"
        style={{ left: `calc(50% + ${placement?.caret ?? 0}px)` }}
      />
      {children ?? (
        <>
          {tools.map((tool) => (
            <VerseToolButton key={tool.type} {...tool} />
          ))}
          {showClose ? (
            <>
              <span aria-hidden className="mx-1 h-5 w-px bg-white/30 dark:bg-dark/30" />
              <button
                type="button"
                aria-label="Close"
                className="relative flex size-8 items-center justify-center rounded-full"
                onClick={(event) => {
                  event.stopPropagation();
                  onClose?.();
                }}
              >
                <CloseIcon className="size-4" />
              </button>
            </>
          ) : null}
        </>
      )}
    </div>
  );
}

/** A press held this long counts as a long press. */
function useLongPress(onLongPress: (() => unknown) | null | undefined) {
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const fired = useRef(false);
  const cancel = () => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
  };
  useEffect(() => cancel, []);
  return {
    fired,
    handlers: onLongPress
      ? {
          onPointerDown: (event: ReactPointerEvent) => {
            if (event.button !== 0) return;
            fired.current = false;
            cancel();
            timer.current = setTimeout(() => {
              timer.current = null;
              fired.current = true;
              onLongPress();
            }, LONG_PRESS_MS);
          },
          onPointerUp: cancel,
          onPointerLeave: cancel,
          onPointerCancel: cancel,
        }
      : {},
  };
}

export function VerseToolButton({ type, action, onLongPress = null, icon, element }: ToolDefinition) {
  const long = useLongPress(onLongPress);
  let content: ReactNode = element;
  if (content === undefined || content === null) {
    const key = typeof icon === 'string' ? icon : icon === undefined || icon === null ? type : null;
    if (key !== null) {
      const Icon = VERSE_TOOLS[key];
      content = Icon ? <Icon className="size-5" /> : null;
    } else {
      content = icon;
    }
  }
  return (
    <button
      type="button"
      data-tool={type}
      aria-label={type}
      className="relative flex size-8 items-center justify-center rounded-full hover:bg-white/10 dark:hover:bg-dark/10"
      {...long.handlers}
      onClick={(event) => {
        event.stopPropagation();
        event.preventDefault();
        if (long.fired.current) {
          long.fired.current = false;
          return;
        }
        action();
      }}
    >
      {content}
    </button>
  );
}

/** The highlighter's tip in each colour (its handle keeps its own). */
const TIP: Record<HighlightColor, string> = {
  blue: 'fill-blue',
  green: 'fill-green',
  yellow: 'fill-yellow',
  red: 'fill-red',
};

const SWATCH: Record<HighlightColor, string> = {
  blue: 'bg-blue',
  green: 'bg-green',
  yellow: 'bg-yellow',
  red: 'bg-red',
};

interface SelectionToolsProps {
  selection: VerseSelection;
  bible: Bible;
  language: string;
  verse: ShownVerse;
  select: SelectRow;
  shareVerses: ((vxs: VX[]) => void) | null;
}

/** The tools of the active row, acting on its text selection. */
function SelectionTools({ selection, bible, language, verse, select, shareVerses }: SelectionToolsProps) {
  const container = useContext(ApplicationContext)!;
  const markings = useReactiveService<MarkingStore>('markings');
  const preferences = useReactiveService<Preferences>('preferences');
  const [palette, setPalette] = useState(false);
  const parts = selection.parts;
  const overlaps = markings.overlapping(parts, 'highlight').length > 0;
  const color = (preferences.highlights?.color ?? 'blue') as HighlightColor;

  const live = () => container.make<MarkingStore>('markings');
  const stage = () => container.make<Stage>('stage');
  const has = (key: string) => stage().registry.components.has(key);
  const done = () => {
    document.getSelection()?.removeAllRanges();
    select(null, null);
  };
  const after = (work: Promise<unknown>) =>
    work.then(done, (error) => {
      console.error('Failed to change the marking.', error);
      done();
    });
  const highlight = (chosen: HighlightColor) => after(live().highlightRange(parts, chosen));
  const clearHighlights = () => after(live().clearRange(parts, 'highlight'));

  const tools: ToolDefinition[] = [
    {
      type: 'highlighter',
      icon: overlaps ? 'clear' : <HighlighterIcon className={`size-5 ${TIP[color]}`} />,
      action: () => (overlaps ? clearHighlights() : highlight(color)),
      onLongPress: () => setPalette(true),
    },
    { type: 'underliner', action: () => after(live().underlineRange(parts)) },
  ];
  if (has('sheet-note')) {
    tools.push({
      type: 'comment',
      action: () => {
        const title = rangesIntoReferenceString(verseIntoRanges(parts.map((p) => ({ vx: p.vx }))), bible.books);
        stage().pushSheet('sheet-note', {
          variant: 'editor',
          props: {
            create: true,
            edit: true,
            initialTitle: title,
            onCreate: (note: { id: string }) => after(live().commentRange(parts, note.id)),
          },
        });
      },
    });
  }
  if (has('sheet-explorer')) {
    tools.push({
      type: 'explorer',
      action: () => stage().pushSheet('sheet-explorer', { props: { verses: parts.map((p) => ({ vx: p.vx, content: p.content })), language } }),
    });
  }
  tools.push({
    type: 'copy',
    action: () => {
      const text = document.getSelection()?.toString() || verse.text;
      void writeClipboard(text).then(
        () => toast.success('Copied.'),
        () => toast.error("Couldn't copy."),
      );
      done();
    },
  });
  if (shareVerses) {
    tools.push({
      type: 'share',
      action: () => {
        shareVerses([...new Set(parts.map((p) => p.vx))]);
        done();
      },
    });
  }

  if (palette) {
    return (
      <VerseToolbar anchor={selection.range} onClose={() => setPalette(false)}>
        <div className="flex items-center gap-2 px-1" data-palette="">
          {(Object.keys(SWATCH) as HighlightColor[]).map((swatch) => (
            <button
              key={swatch}
              type="button"
              aria-label={swatch}
              data-swatch={swatch}
              className={`size-6 rounded-full ${SWATCH[swatch]}`}
              onClick={(event) => {
                event.stopPropagation();
                container.make<Preferences>('preferences').setDefaultHighlightColor(swatch);
                setPalette(false);
                void highlight(swatch);
              }}
            />
          ))}
          <button
            type="button"
            aria-label="No highlight"
            data-swatch="none"
            className="relative size-6 overflow-hidden rounded-full bg-white"
            onClick={(event) => {
              event.stopPropagation();
              setPalette(false);
              void clearHighlights();
            }}
          >
            <span className="absolute left-1/2 top-0 h-full w-0.5 -translate-x-1/2 rotate-45 bg-red" />
          </button>
          <span aria-hidden className="mx-1 h-5 w-px bg-white/30 dark:bg-dark/30" />
          <button
            type="button"
            aria-label="Close"
            className="flex size-8 items-center justify-center"
            onClick={(event) => {
              event.stopPropagation();
              setPalette(false);
            }}
          >
            <CloseIcon className="size-4" />
          </button>
        </div>
      </VerseToolbar>
    );
  }
  return <VerseToolbar tools={tools} anchor={selection.range} onClose={done} />;
}

export interface BookmarkGutterProps {
  isSelected: boolean;
  bookmark: boolean;
  verse: Verse;
  study?: boolean;
  rtl?: boolean;
}

/** The strip beside the verse that toggles its bookmark. */
export function BookmarkGutter({ isSelected, bookmark, verse, study = true, rtl = false }: BookmarkGutterProps) {
  const container = useContext(ApplicationContext);
  if (!study) return null;
  const visibility = bookmark
    ? 'opacity-100 text-orange'
    : `text-dark-gray opacity-0 pointer-fine:group-hover:opacity-100 ${isSelected ? 'pointer-coarse:opacity-100' : ''}`;
  return (
    <button
      type="button"
      data-toolbar=""
      data-bookmark={bookmark ? 'on' : 'off'}
      aria-label={bookmark ? 'Remove bookmark' : 'Bookmark'}
      className={`verse-bookmark absolute inset-y-0 flex w-6 items-start justify-center pt-1 transition-opacity ${rtl ? '-right-7' : '-left-7'} ${visibility}`}
      onClick={(event) => {
        event.stopPropagation();
        const markings = container?.bound('markings') ? container.make<MarkingStore>('markings') : null;
        markings?.bookmark(verse.vx).catch((error) => console.error('Failed to change the bookmark.', error));
      }}
    />
  );
}

// ---- attribution --------------------------------------------------------------------------------

export interface Distributor {
  name?: string | null;
  website?: string | null;
}

export interface BibleAttributionProps {
  languageName: string;
  attribution?: string | null;
  distributor?: Distributor | null;
  isComplete?: boolean;
  audioLicense?: string | null;
}

function DistributorLink({ distributor, children }: { distributor: Distributor; children: ReactNode }) {
  if (!distributor.website) return <>{children}</>;
  return (
    <a className="swk-link" href={distributor.website} target="_blank" rel="noopener noreferrer">
      {children}
    </a>
  );
}

/** The lines under a chapter naming who provides the translation. */
export function BibleAttribution({ languageName, attribution = null, distributor = null, isComplete = true, audioLicense = null }: BibleAttributionProps) {
  const name = distributor?.name ?? '';
  if (!attribution && !name) return null;
  let line: ReactNode;
  if (attribution) {
    const at = name ? attribution.indexOf(name) : -1;
    line =
      at >= 0 && distributor?.website ? (
        <>
          {attribution.slice(0, at)}
          <DistributorLink distributor={distributor}>{name}</DistributorLink>
          {attribution.slice(at + name.length)}
        </>
      ) : (
        attribution
      );
  } else {
    line = (
      <>
        The {languageName} Bible is provided by <DistributorLink distributor={distributor!}>{name}</DistributorLink>.
      </>
    );
  }
  return (
    <p data-attribution="">
      {line}
      {audioLicense ? <> {audioLicense}</> : null}
      {isComplete ? null : (
        <>
          {attribution ? <br /> : null}
          <span className="block">This Bible is not yet complete.</span>
        </>
      )}
    </p>
  );
}
