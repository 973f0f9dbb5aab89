// Share links as requests to the share host, and what a received link shows: its quotation and
// the received-share modal's props. Loaded with the first link made or received.
import type { ApiClient } from '../data/ApiClient';
import { ApiRequest, type RequestTarget } from '../data/ApiRequest';
import { parseVX } from '../bible/verses';

/** What a link shares: verses, a plan's item or a resource. */
export type ShareType = 'reference' | 'schedule' | 'resource' | string;

export class ShareLinkRequest extends ApiRequest<{ data: { url: string } }> {
  static override readonly requestName: string = 'ShareLinkRequest';
  override target: RequestTarget = 'share';
  private _verses: string[] = [];
  private _email: string | null = null;
  private _report = false;
  private _type: ShareType = 'reference';
  private _id: string | null = null;
  private _iso3: string | null = null;

  verses(list: string[]): this {
    this._verses = [...list];
    return this;
  }
  email(address: string | null): this {
    this._email = address;
    return this;
  }
  report(flag = false): this {
    this._report = flag;
    return this;
  }
  type(value: ShareType): this {
    this._type = value;
    return this;
  }
  id(value: string | null): this {
    this._id = value;
    return this;
  }
  iso3(value: string | null): this {
    this._iso3 = value;
    return this;
  }

  path(): string {
    const params = new URLSearchParams();
    for (const vx of this._verses) params.append('verses[]', vx);
    params.append('report', this._report ? '1' : '0');
    params.append('type', this._type);
    if (this._id !== null) params.append('id', this._id);
    if (this._iso3 !== null) params.append('iso3', this._iso3);
    if (this._email !== null) params.append('email', this._email);
    this.appendIncludesAndExpands(params);
    return `/link?${params.toString()}`;
  }

  async online(client: ApiClient): Promise<{ data: { url: string } }> {
    return ApiRequest.readJson(await client.POST(this.path()));
  }
}

abstract class ShareLinkTargetRequest<T> extends ApiRequest<T> {
  override target: RequestTarget = 'share';
  constructor(
    readonly hash: string,
    readonly idx: string | number,
  ) {
    super();
  }
  path(): string {
    return `/${encodeURIComponent(this.hash)}/${encodeURIComponent(String(this.idx))}${this.buildQueryString()}`;
  }
}

export class ShareLinkClickRequest extends ShareLinkTargetRequest<ResolvedLink> {
  static override readonly requestName: string = 'ShareLinkClickRequest';
  async online(client: ApiClient): Promise<ResolvedLink> {
    return (await ApiRequest.readJson<{ data: ResolvedLink }>(await client.GET(this.path()))).data;
  }
}

export class ShareLinkReadRequest extends ShareLinkTargetRequest<ReadResult> {
  static override readonly requestName: string = 'ShareLinkReadRequest';
  async online(client: ApiClient): Promise<ReadResult> {
    return (await ApiRequest.readJson<{ data: ReadResult }>(await client.POST(this.path()))).data;
  }
}

export interface SharedVerse {
  vx: string;
  content: string;
}

export interface ResolvedLink {
  type: string;
  data: {
    item?: { id?: string; title?: string; content?: { main?: string }; schedule?: { type?: string; title?: string; permalink?: string } } | null;
    schedule?: { type?: string; title?: string; permalink?: string } | null;
    id?: string;
    iso3?: string;
    reference?: { value?: string[]; verses?: SharedVerse[] } | null;
    translation?: string | null;
  };
}

export interface ReadResult {
  verses?: string[] | Record<string, unknown>;
}

/** The quotation of shared verses: consecutive ones joined by a space, gaps by "... ". */
export function sharedText(verses: SharedVerse[]): string {
  if (verses.length === 0) return '';
  let text = verses[0].content ?? '';
  for (let i = 1; i < verses.length; i++) {
    text = text.replace(/[.:;]+$/, '');
    text += Number(verses[i].vx) === Number(verses[i - 1].vx) + 1 ? ' ' : '... ';
    text += verses[i].content ?? '';
  }
  return text.replaceAll('*', '');
}

export interface ShareModalProps {
  type?: string;
  title: string;
  content: string;
  html?: string | null;
  route: string;
  action: (window?: string) => Promise<void>;
}

/** What acting on a received link needs: the read request, the aim at a window and the router. */
export interface LinkActions {
  read(): Promise<ReadResult>;
  aim(window: string | undefined): void;
  push(route: string, bindings: Record<string, unknown>): void;
}

function act(actions: LinkActions, route: (read: ReadResult) => [string, Record<string, unknown>] | null) {
  return async (window?: string) => {
    const read = await actions.read();
    const target = route(read);
    if (!target) return;
    actions.aim(window);
    actions.push(target[0], target[1]);
  };
}

/** The modal's props for a received plan item or plan; null when it names none. */
export function scheduleModal(data: ResolvedLink['data'], actions: LinkActions): ShareModalProps | null {
  const item = data.item ?? null;
  const schedule = item?.schedule ?? data.schedule ?? null;
  if (!schedule) return null;
  return {
    type: schedule.type ?? 'schedule',
    title: item?.title || schedule.title || '',
    html: item?.content?.main ?? null,
    content: item ? '' : `Open ${schedule.title ?? ''} in Scrollwick.`,
    route: 'schedule',
    action: act(actions, () => ['schedule', { type: schedule.type, permalink: schedule.permalink, ...(item?.id ? { id: item.id } : {}) }]),
  };
}

/** The modal's props for received verses; null without a reference. */
export function versesModal(data: ResolvedLink['data'], actions: LinkActions): ShareModalProps | null {
  const reference = data.reference;
  if (!reference) return null;
  return {
    title: (reference.value ?? []).join('; '),
    content: sharedText(reference.verses ?? []),
    route: 'bible',
    action: act(actions, (read) => {
      const verses = read?.verses;
      const first = Array.isArray(verses) ? verses[0] : verses && typeof verses === 'object' ? Object.values(verses)[0] : undefined;
      if (typeof first !== 'string') return null;
      const { book, chapter, verse } = parseVX(first);
      return data.translation ? ['bible-language', { lang: data.translation, book, chapter, verse }] : ['bible', { book, chapter, verse }];
    }),
  };
}
