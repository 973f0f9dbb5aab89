// The languages in which the service offers a Bible, with their distributors and narrators. The
// list lives in web storage, is shown from there at once and is refreshed from the service.
import { ref } from 'valtio';
import type { ApiClient } from '../data/ApiClient';
import { ApiRequest } from '../data/ApiRequest';
import type { Language, LanguagesReply } from './languageRecords';
import { sendThroughPipeline, type BibleStorage, type RequestSender } from './ports';

export type { Language, LanguagesReply, Voice } from './languageRecords';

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

export interface LanguageStoreDeps {
  storage: BibleStorage;
  /** Settles once the preferences (and with them the API mode) have loaded. */
  preferences?: { ready(): Promise<unknown> } | null;
  send?: RequestSender;
}

/** The service "languages". A plain class; its provider makes it observable. */
export class LanguageStore {
  static readonly key = 'LanguageStore';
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
    // The reply's reading and ordering come with it, out of the start's script.
    const [reply, { languagesFromReply }] = await Promise.all([this.deps.send(new LanguagesRequest()), import('./languageOrder')]);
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
