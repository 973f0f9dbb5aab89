// The annotation protocol. None of these has an offline form: without a connection they fail with
// the executor's offline-not-supported error, and each waits for the device's credentials.
import type { ApiClient } from '../data/ApiClient';
import { ApiRequest } from '../data/ApiRequest';
import type { Annotation } from './Marking';

export interface SyncBody {
  /** The value the last successful sync answered, sent back unchanged; null before the first. */
  synced_at: unknown;
}

export interface SyncReply {
  data: {
    annotations: unknown[];
    failed_resources?: { resource: string }[];
    synced_at: unknown;
  };
}

export class SyncRequest extends ApiRequest<SyncReply> {
  static override readonly requestName: string = 'SyncRequest';

  constructor(readonly data: SyncBody) {
    super();
  }

  async online(client: ApiClient): Promise<SyncReply> {
    return ApiRequest.readJson<SyncReply>(await client.POST('/sync', { body: this.data }));
  }
}

/** Reads a successful reply and drops it; an empty or non-JSON body does not fail the request. */
async function drop(response: Response): Promise<void> {
  await ApiRequest.expectOk(response);
  await response.text().catch(() => undefined);
}

function annotationPath(id: string): string {
  return `/annotation/${encodeURIComponent(id)}`;
}

export class CreateAnnotationRequest extends ApiRequest<void> {
  static override readonly requestName: string = 'CreateAnnotationRequest';

  constructor(readonly annotation: Annotation) {
    super();
  }

  async online(client: ApiClient): Promise<void> {
    await drop(await client.POST('/annotation', { body: this.annotation }));
  }
}

export class UpdateAnnotationRequest extends ApiRequest<void> {
  static override readonly requestName: string = 'UpdateAnnotationRequest';

  constructor(
    readonly id: string,
    readonly annotation: Annotation,
  ) {
    super();
  }

  async online(client: ApiClient): Promise<void> {
    await drop(await client.PATCH(annotationPath(this.id), { body: this.annotation }));
  }
}

export class DeleteAnnotationRequest extends ApiRequest<void> {
  static override readonly requestName: string = 'DeleteAnnotationRequest';

  constructor(readonly id: string) {
    super();
  }

  async online(client: ApiClient): Promise<void> {
    await drop(await client.DELETE(annotationPath(this.id)));
  }
}
