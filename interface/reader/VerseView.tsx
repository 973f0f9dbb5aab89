// One verse on screen (number, heading, text, markings, comment buttons, bookmark) and the floating
// toolbar that acts on the text selected in it.
import { memo, useContext, useEffect, useLayoutEffect, useRef, type MouseEvent as ReactMouseEvent, type ReactNode } from 'react';
import type { Bible } from '../bible/Bible';
import { toHtml, type Verse, type VX } from '../bible/verses';
import { ApplicationContext } from '../framework/react';
import { classNameOf, isPartial, paintMarkings, placeCommentButtons, type CommentEntry, type MarkingShape, type MarkingStore, type OpenComment } from '../markings';
import type { Stage } from '../shell/stage';
import { SelectionTools } from './deferred';
import type { SelectRow, ShownVerse, VerseSelection } from './shapes';

export interface ShareRecord {
  vx: VX;
  selected: boolean;
  isBeginning: boolean;
  isEnd: boolean;
  content: string;
}

/** Stands for "no markings" and "no comments", so unchanged rows keep equal properties. */
export const NONE: readonly never[] = Object.freeze([]);

export const CLICK_DELAY_MS = 200;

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

/** Whether the attribution already says the audio's licence ("… Public domain." and "Public domain"). */
const saysAlready = (attribution: string | null, licence: string) => {
  const words = (text: string) => text.toLowerCase().replace(/[.\s]+$/, '').trim();
  return !!attribution && words(attribution).includes(words(licence));
};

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
      {audioLicense && !saysAlready(attribution, audioLicense) ? <> {audioLicense}</> : null}
      {isComplete ? null : (
        <>
          {attribution ? <br /> : null}
          <span className="block">This Bible is not yet complete.</span>
        </>
      )}
    </p>
  );
}
