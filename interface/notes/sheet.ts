// The note sheet's rules that need no screen: the working note, its snapshot and dirtiness, the
// reading time, the shared text and the notebook's page buttons.
import { firstLine } from './Note';

export interface WorkingNote {
  id: string | null;
  title: string | null;
  content: string;
  plaintext: string;
  excerpt: string;
  [key: string]: unknown;
}

export interface NoteSnapshot {
  title: string;
  plaintext: string;
  content: string;
}

export function emptyNote(title: string | null = null): WorkingNote {
  return { id: null, title, content: '<p></p>', plaintext: '', excerpt: '' };
}

const betweenTags = (html: string) => html.trim().replace(/>\s+</g, '><');

/** Content as compared for unsaved changes: paragraphs holding only line breaks count as empty. */
export function normalizeNoteContent(html: string | null | undefined): string {
  const tight = betweenTags(html ?? '');
  const emptied = tight.replace(/<p(\s[^>]*)?>([\s\S]*?)<\/p>/g, (whole, attrs: string | undefined, inner: string) =>
    inner.replace(/<br\s*\/?>/gi, '').trim() === '' ? `<p${attrs ?? ''}></p>` : whole,
  );
  return betweenTags(emptied);
}

export function noteSnapshot(note: Pick<WorkingNote, 'title' | 'plaintext' | 'content'>): NoteSnapshot {
  return { title: note.title ?? '', plaintext: note.plaintext ?? '', content: normalizeNoteContent(note.content) };
}

export function isNoteDirty(note: WorkingNote, snapshot: NoteSnapshot): boolean {
  const now = noteSnapshot(note);
  return now.title !== snapshot.title || now.plaintext !== snapshot.plaintext || now.content !== snapshot.content;
}

/** The editor's report applied to the working note; the excerpt is the first non-blank line, uncut. */
export function withEdit(note: WorkingNote, content: string, plaintext: string): WorkingNote {
  return { ...note, content, plaintext, excerpt: firstLine(plaintext) };
}

/** Minutes at 200 words a minute; nothing to read is 0, anything else at least 1. */
export function readingMinutes(plaintext: string | null | undefined): number {
  const words = (plaintext ?? '').split(/\s+/).filter((word) => word !== '').length;
  return words === 0 ? 0 : Math.max(1, Math.ceil(words / 200));
}

export function shareText(note: Pick<WorkingNote, 'title' | 'plaintext'>): string {
  return [(note.title ?? '').trim(), (note.plaintext ?? '').trim()].filter((part) => part !== '').join('\n\n');
}

/** Up to five page numbers around the current one. */
export function pageNumbers(current: number, last: number): number[] {
  const first = Math.max(1, Math.min(current - 2, last - 4));
  return Array.from({ length: Math.min(5, last) }, (_, i) => first + i);
}
