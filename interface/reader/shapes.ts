// The shapes the reader's first screen and its code loaded later (the screen's keys, the selection's
// handling, the selection toolbar) both name. They live below both, so that the later code
// imports none of the views that load it.
import type { Verse } from '../bible/verses';
import type { SelectionPart } from '../markings';

export type PaneName = 'primary' | 'secondary';

export interface Paging {
  next(pane?: PaneName | null): void;
  previous(pane?: PaneName | null): void;
}

/** A verse as a row shows it. */
export interface ShownVerse extends Verse {
  /** The content without the asterisks that mark italics. */
  text: string;
  /** The content as markup whose only elements are the italics. */
  html: string;
}

export type SelectRow = (event: Event | null, id: string | null) => void;

export interface VerseSelection {
  parts: SelectionPart[];
  range: Range;
}
