// The comment buttons a verse shows, and the highlight of a comment's text while its button is
// pointed at or focused.
import type { VX } from '../bible/verses';
import type { Span } from './Marking';
import { COMMENT_HIGHLIGHT, highlightApi, highlightNamed } from './highlights';
import { rangeFromOffsets } from './drawing';

/** A comment as the reader shows it in one verse. */
export interface CommentEntry {
  /** The marking's id. */
  id: string;
  label: string;
  noteId: string;
  /** The part of the comment in this verse. */
  selection?: Span;
  text?: string;
  /** Every verse of a comment over several verses, in reading order. */
  vxs?: VX[];
  /** The start of the comment's stored span, in its first verse. */
  start?: number;
}

export type OpenComment = (event: MouseEvent, noteId: string, vxs: VX[] | undefined) => void;

export const COMMENT_BUTTON_CLASS =
  'cursor-pointer font-bold text-orange hover:opacity-70 text-sm px-0.5 align-super leading-none after:content-[attr(data-label)]';

/** Punctuation a button goes after: every kind but opening brackets and opening quotes. */
const TRAILING_PUNCTUATION = /^(?![\p{Ps}\p{Pi}])\p{P}$/u;

function matches(entry: CommentEntry, text: string): entry is CommentEntry & { selection: Span; text: string } {
  return (
    entry.text !== undefined &&
    entry.selection !== undefined &&
    text.slice(entry.selection[0], entry.selection[1]) === entry.text
  );
}

function isCommentButton(node: Node | null): boolean {
  return node?.nodeType === 1 && (node as Element).hasAttribute('data-label');
}

function isEmptyText(node: Node | null): boolean {
  return node?.nodeType === 3 && (node as Text).data === '';
}

function isFocusVisible(element: Element): boolean {
  try {
    return element.matches(':focus-visible');
  } catch {
    return false;
  }
}

/**
 * The verse element of another verse of the same comment: inside the row whose id is this row's
 * id with the verse id swapped, searched from the row's parent outward.
 */
function earlierVerse(element: Element, vx: VX): Element | null {
  const own = element.getAttribute('data-vx') ?? '';
  const row = element.parentElement?.closest('[id]');
  if (!row || !own) return null;
  const wanted = row.id.replace(own, vx);
  for (let scope = row.parentElement; scope; scope = scope.parentElement) {
    const other = [...scope.querySelectorAll('[id]')].find((candidate) => candidate.id === wanted);
    if (!other) continue;
    return [...other.querySelectorAll('[data-vx]')].find((verse) => verse.getAttribute('data-vx') === vx) ?? null;
  }
  return null;
}

/**
 * Puts one button per comment into the verse: after the commented text (and any closing
 * punctuation right after it) when the verse still holds that text, else at the verse's end.
 * The label is drawn by the stylesheet from `data-label`, so the verse's text and its offsets stay
 * as they were. Answers the step that takes the buttons away.
 */
export function placeCommentButtons(
  element: Element,
  entries: readonly CommentEntry[],
  onOpen: OpenComment,
): () => void {
  const document = element.ownerDocument;
  const text = element.textContent ?? '';
  const buttons: HTMLButtonElement[] = [];

  const paintComment = (entry: CommentEntry) => {
    const api = highlightApi();
    if (!api) return;
    const highlight = highlightNamed(api, COMMENT_HIGHLIGHT);
    highlight.clear();
    const matched = matches(entry, text);
    const own = matched
      ? rangeFromOffsets(element, entry.selection![0], entry.selection![1])
      : rangeFromOffsets(element, 0, text.length);
    if (own) highlight.add(own);
    const earlier = entry.vxs && entry.vxs.length > 1 ? entry.vxs.slice(0, -1) : [];
    earlier.forEach((vx, index) => {
      const verse = earlierVerse(element, vx);
      if (!verse) return;
      const length = (verse.textContent ?? '').length;
      const from = index === 0 && matched ? (entry.start ?? 0) : 0;
      const range = rangeFromOffsets(verse, Math.min(from, length), length);
      if (range) highlight.add(range);
    });
  };
  const clearComment = () => {
    const api = highlightApi();
    if (api) highlightNamed(api, COMMENT_HIGHLIGHT).clear();
  };

  for (const entry of entries) {
    const button = document.createElement('button');
    button.type = 'button';
    button.setAttribute('data-label', entry.label);
    button.setAttribute('aria-label', `Comment ${entry.label}`);
    button.className = COMMENT_BUTTON_CLASS;
    button.addEventListener('click', (event) => onOpen(event, entry.noteId, entry.vxs));

    const at = matches(entry, text) ? rangeFromOffsets(element, entry.selection[1], entry.selection[1]) : null;
    if (at) {
      let position = entry.selection![1];
      while (position < text.length && TRAILING_PUNCTUATION.test(text[position])) position++;
      const place = rangeFromOffsets(element, position, position) ?? at;
      place.insertNode(button);
    } else {
      element.appendChild(button);
    }
    while (isCommentButton(button.nextSibling) || isEmptyText(button.nextSibling)) {
      button.nextSibling!.after(button);
    }

    button.addEventListener('pointerenter', () => paintComment(entry));
    button.addEventListener('focus', () => {
      if (isFocusVisible(button)) paintComment(entry);
    });
    button.addEventListener('pointerleave', clearComment);
    button.addEventListener('blur', clearComment);
    buttons.push(button);
  }

  return () => {
    clearComment();
    for (const button of buttons) button.remove();
  };
}
