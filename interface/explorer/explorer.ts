// The explorer's data: cross-references from and to the selected verses, the user's notes on them
// and related library resources, from the service's explorer endpoint; and short passages of text.
import type { ApiClient } from '../data/ApiClient';
import { ApiRequest } from '../data/ApiRequest';
import { ChapterRequest } from '../bible/requests';
import { parseVX } from '../bible/verses';

export interface CrossReference {
  book: number;
  chapter: number;
  start: number;
  end: number;
}

export interface CrossrefEntry {
  id: string;
  vx: string;
  match: 'phrase' | 'verse';
  content?: string | null;
  value?: string | null;
  references: CrossReference[];
}

export interface NoteEntry {
  id: string;
  title: string;
  plaintext: string;
}

export interface LibraryEntry {
  id: string;
  iso3: string;
  title: string;
  author?: string;
  cover?: string;
  category?: string;
}

export interface ExplorerReply {
  data: { crossref?: CrossrefEntry[]; note?: NoteEntry[]; library?: LibraryEntry[] };
}

export const FACETS = ['crossref', 'note', 'library'] as const;

export class ExplorerRequest extends ApiRequest<ExplorerReply> {
  static override readonly requestName: string = 'ExplorerRequest';
  private _facets: string[] = [...FACETS];
  private _languages: string[] = [];
  private _verses: string[] = [];

  facets(list: string[]): this {
    this._facets = [...list];
    return this;
  }

  iso3(language: string, others: string[] = []): this {
    this._languages = [language, ...others.filter((code, i) => code !== language && others.indexOf(code) === i)];
    return this;
  }

  verse(ids: string | string[]): this {
    this._verses = (Array.isArray(ids) ? ids : [ids]).filter((id) => !!id);
    return this;
  }

  path(): string {
    const params = new URLSearchParams();
    for (const facet of this._facets) params.append('facets[]', facet);
    for (const code of this._languages) params.append('iso3[]', code);
    for (const id of this._verses) params.append('query[]', id);
    this.appendIncludesAndExpands(params);
    return `/explorer?${params.toString()}`;
  }

  async online(client: ApiClient): Promise<ExplorerReply> {
    return ApiRequest.readJson(await client.GET(this.path()));
  }
}

export interface PassageVerse {
  vx: string;
  content: string;
  [key: string]: unknown;
}

/** The service "explorer". */
export class ExplorerService {
  async explore(verses: string[], language: string, others: string[] = []): Promise<ExplorerReply> {
    if (verses.length === 0) return { data: {} };
    return new ExplorerRequest().language(language).iso3(language, others).verse(verses).get();
  }

  async passage(language: string, book: number, chapter: number, from: number, to: number): Promise<PassageVerse[]> {
    const reply = await new ChapterRequest(book, chapter).language(language).get();
    return (reply.data as unknown as PassageVerse[]).filter((v) => {
      const verse = parseVX(v.vx).verse;
      return verse >= from && verse <= to;
    });
  }
}

/** An escaped phrase pattern: the phrase as a whole word, with punctuation right around it. */
export function phrasePattern(phrase: string): RegExp {
  const escaped = phrase.trim().replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  return new RegExp(`(?<!\\p{L}\\p{P}*)\\p{P}*${escaped}\\p{P}*(?!\\p{P}*\\p{L})`, 'giu');
}
