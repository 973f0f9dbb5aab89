// Comment order, labels and buttons. The labels are shared by the reader's buttons and the explorer:
// one counter per chapter, verse by verse, and within a verse by the end of each comment's span
// with whole-verse comments last.
import type { VX } from '../bible/verses';
import { localSpan, type MarkingShape } from './Marking';
import { loadOnce } from '../framework/onDemand';
import type { CommentEntry, OpenComment } from './commentButtons';

export type { CommentEntry, OpenComment } from './commentButtons';

interface CommentMarking extends MarkingShape {
  id: string;
}

/** The order key of a comment: the end of its span, whole-verse comments last. */
export function markingEnd(marking: MarkingShape): number {
  if (marking.text === undefined || !marking.selection) return Number.MAX_SAFE_INTEGER;
  return marking.selection[1];
}

/** The label of the n-th comment of a chapter, from 0: "a" to "z", then "aa", "ab", ... */
export function commentLabel(n: number): string {
  let rest = Math.floor(n) + 1;
  let label = '';
  while (rest > 0) {
    rest -= 1;
    label = String.fromCharCode(97 + (rest % 26)) + label;
    rest = Math.floor(rest / 26);
  }
  return label;
}

/**
 * The labelled comments of a chapter: for each verse in display order, its comments that link a
 * note, in comment order. Verses without comments are left out.
 */
export function chapterComments<M extends CommentMarking>(
  verses: readonly VX[],
  markingsOf: (vx: VX) => readonly M[],
): Map<VX, { marking: M; label: string }[]> {
  const found = new Map<VX, { marking: M; label: string }[]>();
  let counter = 0;
  for (const vx of verses) {
    const comments = markingsOf(vx)
      .filter((marking) => marking.type === 'note' && marking.note_id)
      .map((marking, position) => ({ marking, position }))
      // An explicit tie-break keeps equal keys in stored order.
      .sort((x, y) => markingEnd(x.marking) - markingEnd(y.marking) || x.position - y.position);
    if (comments.length === 0) continue;
    // The verses will place buttons: their code starts loading now.
    void loadCommentButtons().catch(() => {});
    found.set(
      vx,
      comments.map(({ marking }) => ({ marking, label: commentLabel(counter++) })),
    );
  }
  return found;
}

/** The entry a verse shows for a labelled comment. */
export function commentEntry(marking: CommentMarking, label: string): CommentEntry {
  const local = localSpan(marking);
  const entry: CommentEntry = { id: marking.id, label, noteId: marking.note_id ?? '' };
  if (local.selection) entry.selection = local.selection;
  if (local.text !== undefined) entry.text = local.text;
  if (marking.vxs) entry.vxs = marking.vxs;
  if (marking.selection) entry.start = marking.selection[0];
  return entry;
}

type Buttons = typeof import('./commentButtons');
let buttons: Buttons | null = null;

/** The buttons' code, which only chapters with comments run. */
export const loadCommentButtons = loadOnce(() => import('./commentButtons').then((loaded) => (buttons = loaded)));

/**
 * Puts one button per comment into the verse (see `commentButtons.ts`); before their code is in,
 * they are placed once it arrives unless the step that takes them away has run. Answers that step.
 */
export function placeCommentButtons(element: Element, entries: readonly CommentEntry[], onOpen: OpenComment): () => void {
  if (buttons) return buttons.placeCommentButtons(element, entries, onOpen);
  let undo: (() => void) | null = null;
  let undone = false;
  loadCommentButtons().then(
    (loaded) => {
      if (!undone) undo = loaded.placeCommentButtons(element, entries, onOpen);
    },
    (error: unknown) => console.error('Failed to load the comment buttons.', error),
  );
  return () => {
    undone = true;
    undo?.();
  };
}
