// A published resource of the library (sermon, podcast, station, video, book, collection) and the
// attachments it opens. Parts the catalogue leaves out are fetched through the library store on
// first use and folded in, so a resource fills itself as screens ask for more.

export type AttachmentType = 'stream' | 'pdf' | 'video' | 'resource' | 'audio' | 'book' | 'collection' | string;

export interface AttachmentRecord {
  id?: string | null;
  type: AttachmentType;
  uri: string;
}

export interface ResourceRecord {
  entity?: string;
  id: string;
  iso3: string;
  category?: string | null;
  title?: string | null;
  author?: string | null;
  publisher?: string | null;
  description?: string | null;
  cover?: string | null;
  attachments?: (string | AttachmentRecord)[] | null;
  meta?: Record<string, unknown> | null;
  languages?: unknown;
  links?: Record<string, unknown> | null;
  collections?: ResourceRecord[] | null;
}

export interface FetchOptions {
  includes?: string[];
  expands?: string[];
}

/** What a resource needs of the library store. */
export interface ResourceLibrary {
  get(id: string, iso3: string, options?: FetchOptions): Promise<Resource>;
  uri(address: string, options?: FetchOptions): Promise<Resource>;
  stream(id: string, iso3: string, includes?: string[]): Promise<unknown>;
}

export interface Resolution {
  attachment: Attachment | null;
  resource: Resource | null;
  displayType: string | null;
}

export const STREAM_INCLUDES = ['track', 'history', 'server'];

export const RECURSION_MESSAGE = 'Recursive resource attachment detected.';

export class Attachment {
  id: string | null;
  type: AttachmentType;
  uri: string;

  constructor(record: AttachmentRecord) {
    this.id = record.id ?? null;
    this.type = record.type;
    this.uri = record.uri;
  }

  /** Follows resource attachments to the thing to open; a chain that comes back on itself fails. */
  async resolve(library: ResourceLibrary, seen: Set<string> = new Set(), resource: Resource | null = null): Promise<Resolution> {
    if (this.type !== 'resource') return { attachment: this, resource: null, displayType: this.type };
    const key = this.id ?? this.uri;
    if (seen.has(key)) throw new Error(RECURSION_MESSAGE);
    seen.add(key);
    const target = resource ?? (await library.uri(this.uri, { expands: ['resource.attachment'], includes: ['resource.languages'] }));
    const attachments = await target.attachments();
    if (attachments.length !== 1) return { attachment: null, resource: target, displayType: target.category };
    const inner = await attachments[0].resolve(library, seen);
    return {
      attachment: inner.attachment,
      resource: inner.resource ?? target,
      displayType: inner.displayType ?? target.category,
    };
  }
}

type Element = string | Attachment;

/** An attachment's identity in a list: an identifier is its own key, a record its id or its JSON. */
export function attachmentKey(element: Element | AttachmentRecord): string {
  if (typeof element === 'string') return element;
  return element.id ?? JSON.stringify({ id: element.id ?? null, type: element.type, uri: element.uri });
}

/** Both lists in first-seen order; an expanded record replaces its identifier and is never undone by one. */
export function mergeAttachments(a: Element[], b: Element[]): Element[] {
  const kept = new Map<string, Element>();
  for (const element of [...a, ...b]) {
    const key = attachmentKey(element);
    const existing = kept.get(key);
    if (typeof element === 'string' && existing !== undefined && typeof existing !== 'string') continue;
    kept.set(key, element);
  }
  return [...kept.values()];
}

/** Language codes of a list of codes or language records, without empty values or repeats. */
export function normalizeLanguages(value: unknown): string[] | null {
  if (!Array.isArray(value)) return null;
  const codes: string[] = [];
  for (const element of value) {
    const code = typeof element === 'string' ? element : element && typeof element === 'object' ? (element as { iso3?: unknown }).iso3 : null;
    if (typeof code === 'string' && code !== '' && !codes.includes(code)) codes.push(code);
  }
  return codes;
}

const hasValue = (value: unknown) => value !== null && value !== undefined;

export class Resource {
  readonly entity = 'resource';
  id: string;
  iso3: string;
  category: string | null;
  title: string | null;
  author: string | null;
  description: string;
  publisher: string | null;
  cover: string | null;
  _meta: Record<string, unknown> | null;
  _languages: string[] | null;
  _links: Record<string, unknown> | null;
  _collections: Resource[] | null;
  _attachments: Element[];

  constructor(
    readonly library: ResourceLibrary,
    record: ResourceRecord,
  ) {
    if (record.entity !== 'resource') throw new Error(`Cannot make resource from entity: ${record.entity}`);
    this.id = record.id;
    this.iso3 = record.iso3;
    this.category = record.category ?? null;
    this.title = record.title ?? null;
    this.author = record.author ?? null;
    this.description = record.description ?? '';
    this.publisher = record.publisher ?? null;
    this.cover = record.cover ?? null;
    this._attachments = (record.attachments ?? []).map((a) => (typeof a === 'string' ? a : new Attachment(a)));
    this._meta = record.meta ?? null;
    this._links = record.links ?? null;
    this._languages = normalizeLanguages(record.languages);
    this._collections = Array.isArray(record.collections) ? record.collections.map((c) => new Resource(library, c)) : null;
  }

  private async fetch(options: FetchOptions): Promise<void> {
    this.merge(await this.library.get(this.id, this.iso3, options));
  }

  async meta(): Promise<Record<string, unknown> | null> {
    if (this._meta === null) await this.fetch({ includes: ['resource.meta'] });
    return this._meta;
  }

  async languages(): Promise<string[] | null> {
    if (this._languages === null) await this.fetch({ includes: ['resource.languages'] });
    return this._languages;
  }

  async collections(): Promise<Resource[] | null> {
    if (this._collections === null) await this.fetch({ includes: ['resource.collections'] });
    return this._collections;
  }

  async links(): Promise<Record<string, unknown> | null> {
    if (this._links === null) await this.fetch({ includes: ['resource.links'] });
    return this._links;
  }

  async attachments(): Promise<Attachment[]> {
    if (this._attachments.some((a) => typeof a === 'string')) await this.fetch({ expands: ['resource.attachment'] });
    return this._attachments.filter((a): a is Attachment => a instanceof Attachment);
  }

  /** The station's stream information; no includes asks for all three parts. */
  stream(includes: string[] = []): Promise<unknown> {
    return this.library.stream(this.id, this.iso3, includes.length > 0 ? includes : STREAM_INCLUDES);
  }

  merge(other: Resource): this {
    if (other.id !== this.id || other.iso3 !== this.iso3) throw new Error('Cannot merge two different resources.');
    for (const field of ['category', 'title', 'description', 'author', 'publisher', 'cover'] as const) {
      if (hasValue(other[field]) && other[field] !== '') (this as Record<string, unknown>)[field] = other[field];
    }
    this._attachments = mergeAttachments(this._attachments, other._attachments);
    this._meta ??= other._meta;
    this._languages ??= other._languages;
    this._links ??= other._links;
    this._collections ??= other._collections;
    return this;
  }

  mergeAttachments(a: Element[], b: Element[]): Element[] {
    return mergeAttachments(a, b);
  }

  attachmentKey(element: Element): string {
    return attachmentKey(element);
  }
}
