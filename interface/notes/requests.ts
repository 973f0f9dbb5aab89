// The note endpoints. None has an offline form: without a connection each fails with the
// executor's offline-not-supported error.
import type { ApiClient } from '../data/ApiClient';
import { ApiRequest } from '../data/ApiRequest';
import type { NoteBody, Notebook, NotesPagination } from './Note';

export const NOTES_PAGE_SIZE = 10;

export interface NotesReply {
  data: unknown[];
  meta?: { notebooks?: Notebook[]; pagination?: NotesPagination };
}

export interface NoteReply {
  data: unknown;
}

function notePath(id: string, rest = ''): string {
  return `/notes/${encodeURIComponent(id)}${rest}`;
}

export class NotesRequest extends ApiRequest<NotesReply> {
  static override readonly requestName: string = 'NotesRequest';

  constructor(
    readonly page = 1,
    readonly max = NOTES_PAGE_SIZE,
  ) {
    super();
  }

  override buildQueryString(): string {
    const query = new URLSearchParams([
      ['include[]', 'meta'],
      ['page', String(this.page)],
      ['max', String(this.max)],
    ]);
    return `?${query.toString()}`;
  }

  async online(client: ApiClient): Promise<NotesReply> {
    return ApiRequest.readJson<NotesReply>(await client.GET(`/notes${this.buildQueryString()}`));
  }
}

export class CreateNoteRequest extends ApiRequest<NoteReply> {
  static override readonly requestName: string = 'CreateNoteRequest';

  constructor(readonly body: NoteBody) {
    super();
  }

  async online(client: ApiClient): Promise<NoteReply> {
    return ApiRequest.readJson<NoteReply>(await client.POST('/notes', { body: this.body }));
  }
}

export class NoteRequest extends ApiRequest<NoteReply> {
  static override readonly requestName: string = 'NoteRequest';

  constructor(readonly id: string) {
    super();
  }

  async online(client: ApiClient): Promise<NoteReply> {
    return ApiRequest.readJson<NoteReply>(await client.GET(notePath(this.id)));
  }
}

export class UpdateNoteRequest extends ApiRequest<NoteReply> {
  static override readonly requestName: string = 'UpdateNoteRequest';

  constructor(
    readonly id: string,
    readonly body: NoteBody,
  ) {
    super();
  }

  async online(client: ApiClient): Promise<NoteReply> {
    return ApiRequest.readJson<NoteReply>(await client.PATCH(notePath(this.id), { body: this.body }));
  }
}

export class DeleteNoteRequest extends ApiRequest<void> {
  static override readonly requestName: string = 'DeleteNoteRequest';

  constructor(readonly id: string) {
    super();
  }

  async online(client: ApiClient): Promise<void> {
    // Any OK status is success; the body is not read.
    await ApiRequest.expectOk(await client.DELETE(notePath(this.id)));
  }
}

export class LockNoteRequest extends ApiRequest<NoteReply> {
  static override readonly requestName: string = 'LockNoteRequest';

  constructor(readonly id: string) {
    super();
  }

  async online(client: ApiClient): Promise<NoteReply> {
    return ApiRequest.readJson<NoteReply>(await client.POST(notePath(this.id, '/lock'), { body: {} }));
  }
}

export class UnlockNoteRequest extends ApiRequest<NoteReply> {
  static override readonly requestName: string = 'UnlockNoteRequest';

  constructor(readonly id: string) {
    super();
  }

  async online(client: ApiClient): Promise<NoteReply> {
    return ApiRequest.readJson<NoteReply>(await client.DELETE(notePath(this.id, '/lock')));
  }
}
