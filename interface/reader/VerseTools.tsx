// The floating toolbar of a selected row: highlight (with its palette on a long press), underline,
// comment, explore, copy and share, acting on the text selected in the row. It loads after the
// first chapter is on screen (./deferred).
import { useContext, useEffect, useLayoutEffect, useRef, useState, type PointerEvent as ReactPointerEvent, type ReactNode } from 'react';
import { CommentIcon, CopyIcon, ExplorerIcon, HighlighterIcon, ShareAddIcon, ShareIcon, ShareRemoveIcon, UnderlineIcon } from '../assets/icons/others';
import type { IconComponent } from '../assets/icons/icon';
import type { Bible } from '../bible/Bible';
import { rangesIntoReferenceString, verseIntoRanges, type VX } from '../bible/verses';
import { ApplicationContext, useReactiveService } from '../framework/react';
import type { HighlightColor, MarkingStore } from '../markings';
import type { Stage } from '../shell/stage';
import { toast } from '../shell/toasts';
import type { Preferences } from '../windows/Preferences';
import { writeClipboard } from './clipboard';
import { ClearIcon, CloseIcon } from './icons';
import type { SelectRow, ShownVerse, VerseSelection } from './shapes';
import { readingBand, scrollerOf, type Band } from './band';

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
  /** The toolbar stands above the selection (its caret below it), for want of room beneath. */
  above: boolean;
}

interface Box {
  left: number;
  right: number;
  top?: number;
  bottom: number;
  width: number;
}

/** What the toolbar must stay within vertically: its height and the pane's readable band. */
export interface ToolbarRoom {
  height: number;
  band: Band;
}

/**
 * Where the toolbar goes for a selection's rectangles: centred under the selection, 12 px below its
 * last line, kept 8 px inside the viewport, with its caret pointing at the selection. Given the
 * room, a toolbar that would reach past the band's bottom (the status bar, the window's edge)
 * goes 12 px above the selection's first line instead, and when it fits on neither side it is
 * kept inside the band.
 */
export function placeToolbar(rects: readonly Box[], toolbarWidth: number, viewport: number, parent: { left: number; top: number }, room: ToolbarRoom | null = null): ToolbarPlacement | null {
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
  let top = last.bottom + TOOLBAR_GAP;
  let above = false;
  if (room) {
    const { height, band } = room;
    const floor = band.bottom - TOOLBAR_MARGIN - height;
    if (top > floor) {
      const first = Math.min(...boxes.map((r) => r.top ?? r.bottom));
      const over = first - TOOLBAR_GAP - height;
      if (over >= band.top + TOOLBAR_MARGIN) {
        top = over;
        above = true;
      } else {
        top = Math.max(band.top + TOOLBAR_MARGIN, floor);
      }
    }
  }
  return { left: x - parent.left, top: top - parent.top, caret, above };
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
    const scroller = scrollerOf(element);
    const band = scroller ? readingBand(scroller) : { top: 0, bottom: window.innerHeight };
    setPlacement(placeToolbar([...anchor.getClientRects()], element.offsetWidth, document.documentElement.clientWidth, box, { height: element.offsetHeight, band }));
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
        className={`absolute ${placement?.above ? '-bottom-1.5' : '-top-1.5'} size-3 -translate-x-1/2 rotate-45 bg-dark dark:bg-light-gray`}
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

export interface SelectionToolsProps {
  selection: VerseSelection;
  bible: Bible;
  language: string;
  verse: ShownVerse;
  select: SelectRow;
  shareVerses: ((vxs: VX[]) => void) | null;
}

/** The tools of the active row, acting on its text selection. */
export function SelectionTools({ selection, bible, language, verse, select, shareVerses }: SelectionToolsProps) {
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

