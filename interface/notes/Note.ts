// A note as the lists keep it (metadata) and as the note sheet edits it (full note), built from
// whatever the service sends: missing members get their defaults, the rest is kept as sent.

export const UNTITLED_NOTE = 'Untitled note';
export const EPOCH_ISO = new Date(0).toISOString();
const EXCERPT_LENGTH = 140;

export interface NoteMetadata {
  id: string;
  account_id: string;
  hash: string;
  title: string;
  excerpt: string;
  notebook_id: string | null;
  annotation_id: string | null;
  created_at: string;
  updated_at: string;
  deleted_at: string | null;
  lock?: unknown;
  [key: string]: unknown;
}

export interface FullNote extends NoteMetadata {
  content: string;
  plaintext: string;
}

export interface Notebook {
  id: string;
  title: string;
}

export interface NotesPagination {
  current_page?: number;
  last_page?: number;
  [key: string]: unknown;
}

/** The three members every create and update sends. */
export interface NoteBody {
  title: string;
  content: string;
  plaintext: string;
}

type Raw = Record<string, unknown>;

const text = (value: unknown): string => (typeof value === 'string' ? value : '');
const textOrNull = (value: unknown): string | null => (typeof value === 'string' ? value : null);
const isBlank = (value: string) => value.trim() === '';

/** The first line of the text that is not blank, trimmed; '' when there is none. */
export function firstLine(plain: string): string {
  return plain.split('\n').find((line) => !isBlank(line))?.trim() ?? '';
}

export class Note {
  static title(raw: unknown): string {
    return typeof raw === 'string' && !isBlank(raw) ? raw.trim() : UNTITLED_NOTE;
  }

  static excerpt(raw: Raw): string {
    if (typeof raw.excerpt === 'string' && !isBlank(raw.excerpt)) return raw.excerpt.trim();
    return firstLine(text(raw.plaintext)).slice(0, EXCERPT_LENGTH);
  }

  static toMetadata(value: unknown): NoteMetadata {
    const raw: Raw = value !== null && typeof value === 'object' ? (value as Raw) : {};
    const created = typeof raw.created_at === 'string' ? raw.created_at : EPOCH_ISO;
    const { content: _content, plaintext: _plaintext, lock, ...rest } = raw;
    const metadata: NoteMetadata = {
      ...rest,
      id: text(raw.id),
      account_id: text(raw.account_id),
      hash: text(raw.hash),
      title: Note.title(raw.title),
      excerpt: Note.excerpt(raw),
      notebook_id: textOrNull(raw.notebook_id),
      annotation_id: textOrNull(raw.annotation_id),
      created_at: created,
      updated_at: typeof raw.updated_at === 'string' ? raw.updated_at : created,
      deleted_at: textOrNull(raw.deleted_at),
    };
    if (lock !== undefined && lock !== null && lock !== false && lock !== 0 && lock !== '') metadata.lock = lock;
    return metadata;
  }

  static fromApi(value: unknown): FullNote {
    const raw: Raw = value !== null && typeof value === 'object' ? (value as Raw) : {};
    return { ...Note.toMetadata(raw), content: text(raw.content), plaintext: text(raw.plaintext) };
  }

  static isComment(note: Pick<NoteMetadata, 'annotation_id'>): boolean {
    return note.annotation_id !== null && note.annotation_id !== undefined;
  }
}
