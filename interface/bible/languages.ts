// The languages in which the service offers a Bible, with their distributors and narrators. The
// list lives in web storage, is shown from there at once and is refreshed from the service.
import { ref } from 'valtio';
import type { ApiClient } from '../data/ApiClient';
import { ApiRequest } from '../data/ApiRequest';
import { sendThroughPipeline, type BibleStorage, type RequestSender } from './ports';
import type { Distributor } from './requests';

export interface Voice {
  id: number | string;
  /** The value the preferences keep as the chosen voice. */
  name: string;
  displayName: string;
  license?: string | null;
}

export interface Language {
  iso3: string;
  /** English name of the language. */
  name: string;
  /** Its name in itself. */
  localized?: string | null;
  alignment?: 'ltr' | 'rtl' | string;
  voices?: Voice[];
  distributor?: Distributor | null;
  [field: string]: unknown;
}

export interface LanguagesReply {
  data?: Array<{ language?: Language | null; distributor?: Distributor | null; [field: string]: unknown }> | null;
}

/** OPTIONS /bible: every language with a Bible, its distributor and its voices. No offline form. */
export class LanguagesRequest extends ApiRequest<LanguagesReply> {
  static override readonly requestName: string = 'LanguagesRequest';

  constructor() {
    super();
    this.expands(['bible.language', 'bible.distributor', 'language.voices']);
  }

  async online(client: ApiClient): Promise<LanguagesReply> {
    return ApiRequest.readJson<LanguagesReply>(await client.OPTIONS(`/bible${this.buildQueryString()}`));
  }
}

/**
 * The list a reply gives: each entry's language record with the entry's distributor added,
 * ordered by English name without regard to case.
 */
export function languagesFromReply(reply: LanguagesReply | null | undefined): Language[] {
  const entries = Array.isArray(reply?.data) ? reply.data : [];
  const list: Language[] = [];
  for (const entry of entries) {
    const language = entry?.language;
    if (!language || typeof language !== 'object' || typeof language.iso3 !== 'string') continue;
    list.push({ ...language, distributor: entry.distributor ?? null });
  }
  return sortLanguages(list);
}

// Printable ASCII (lower case) in the order the default collation gives it. Names made of these
// are compared by this table, which gives localeCompare's order without loading the collation
// data into the page; any other character hands the pair to localeCompare.
const COLLATED_ASCII = " _-,;:!?.'\"()[]{}@*/\\&#%`^+<=>|~$0123456789abcdefghijklmnopqrstuvwxyz";
const RANK = new Int8Array(128).fill(-1);
for (let i = 0; i < COLLATED_ASCII.length; i++) RANK[COLLATED_ASCII.charCodeAt(i)] = i;

/** `a.localeCompare(b)`'s sign, for lower-case texts. */
export function compareNames(a: string, b: string): number {
  const n = Math.min(a.length, b.length);
  for (let i = 0; i < n; i++) {
    const x = a.charCodeAt(i);
    const y = b.charCodeAt(i);
    const rx = x < 128 ? RANK[x] : -1;
    const ry = y < 128 ? RANK[y] : -1;
    if (rx < 0 || ry < 0) return a.localeCompare(b);
    if (rx !== ry) return rx - ry;
  }
  for (let i = n; i < a.length || i < b.length; i++) {
    const c = i < a.length ? a.charCodeAt(i) : b.charCodeAt(i);
    if (c >= 128 || RANK[c] < 0) return a.localeCompare(b);
  }
  return a.length - b.length;
}

export function sortLanguages(list: Language[]): Language[] {
  const key = (l: Language) => (typeof l.name === 'string' ? l.name : '').toLowerCase();
  return [...list].sort((a, b) => compareNames(key(a), key(b)));
}

export interface LanguageStoreDeps {
  storage: BibleStorage;
  /** Settles once the preferences (and with them the API mode) have loaded. */
  preferences?: { ready(): Promise<unknown> } | null;
  send?: RequestSender;
}

/** The service "languages". A plain class; its provider makes it observable. */
export class LanguageStore {
  /** The list; replaced whole, never changed in place. */
  state: Language[] = ref([]);

  private readonly deps: { storage: BibleStorage; preferences: { ready(): Promise<unknown> } | null; send: RequestSender };

  constructor(deps: LanguageStoreDeps) {
    // Collaborators stay out of the reactive proxy the provider wraps this object in.
    this.deps = ref({
      storage: deps.storage,
      preferences: deps.preferences ?? null,
      send: deps.send ?? sendThroughPipeline,
    });
  }

  static getKey(): string {
    return 'languages';
  }

  static default(): Language[] {
    return [];
  }

  /** Shows the stored list, then asks the service; a failed refresh keeps the stored list. */
  async init(): Promise<Language[]> {
    await this.load();
    try {
      await this.refresh();
    } catch {
      // Offline or refused: the list stored at the last successful start stays.
    }
    return this.state;
  }

  async load(): Promise<Language[]> {
    const stored = await this.deps.storage.get<unknown>(LanguageStore.getKey(), LanguageStore.default());
    const list = Array.isArray(stored)
      ? stored.filter((l): l is Language => !!l && typeof l === 'object' && typeof (l as Language).iso3 === 'string')
      : LanguageStore.default();
    this.state = ref(list);
    return list;
  }

  async refresh(): Promise<Language[]> {
    await this.deps.preferences?.ready();
    const reply = await this.deps.send(new LanguagesRequest());
    const list = languagesFromReply(reply);
    this.state = ref(list);
    await this.deps.storage.set(LanguageStore.getKey(), list);
    return list;
  }

  all(): Language[] {
    return this.state;
  }

  get(iso3: string | null | undefined): Language | undefined {
    return this.state.find((l) => l.iso3 === iso3);
  }

  find(iso3: string | null | undefined): Language | undefined {
    return this.get(iso3);
  }
}
