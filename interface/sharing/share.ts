// Sharing as links: the share host makes a link for verses, a plan's item or a resource, resolves
// a received link to what it names, and counts its reading. Screens offer what they show as the
// current sharable; the share sheet makes the link from it. The requests are in ./links.
import type { ReadResult, ResolvedLink, ShareType } from './links';

export type { LinkActions, ReadResult, ResolvedLink, SharedVerse, ShareModalProps, ShareType } from './links';

export interface Sharable {
  props: () => Record<string, unknown>;
}

export interface LinkOptions {
  report?: boolean;
  email?: string | null;
  id?: string | null;
  iso3?: string | null;
  includes?: string[];
  expands?: string[];
  language?: string | null;
}

/** The service "share": the current screen's sharable and the share host's requests. */
export class ShareService {
  static readonly key = 'ShareService';
  item: Sharable | null = null;

  constructor(private readonly pushSheet: (name: string, props: Record<string, unknown>) => unknown = () => {}) {}

  sharable(props: () => Record<string, unknown>): Sharable {
    return { props };
  }

  canShare(): boolean {
    return this.item !== null;
  }

  share(item: Sharable | null = this.item): void {
    if (!item) return;
    this.pushSheet('share-sheet', item.props());
  }

  async createLink(verses: string[], type: ShareType, options: LinkOptions = {}): Promise<{ data: { url: string } }> {
    const { ShareLinkRequest } = await import('./links');
    const request = new ShareLinkRequest()
      .verses(verses)
      .type(type)
      .report(options.report ?? false)
      .email(options.email ?? null)
      .id(options.id ?? null)
      .iso3(options.iso3 ?? null)
      .includes(options.includes ?? [])
      .expands(options.expands ?? []);
    if (options.language) request.language(options.language);
    return request.get();
  }

  async click(hash: string, idx: string | number, includes: string[] = [], expands: string[] = []): Promise<ResolvedLink> {
    const { ShareLinkClickRequest } = await import('./links');
    return new ShareLinkClickRequest(hash, idx).includes(includes).expands(expands).get();
  }

  async read(hash: string, idx: string | number, includes: string[] = [], expands: string[] = []): Promise<ReadResult> {
    const { ShareLinkReadRequest } = await import('./links');
    return new ShareLinkReadRequest(hash, idx).includes(includes).expands(expands).get();
  }
}
