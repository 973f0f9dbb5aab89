// The service's record of a language with a Bible: its names, script direction, voices and the
// distributor of its Bible. Shared by the languages service, the model's ports and the chapter
// requests, and importing none of them.

export interface Distributor {
  name?: string | null;
  website?: string | null;
}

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
