// What the stand-in offers: the translations with text (from the Debian text modules) and the
// languages list. A language may be listed without text (the right-to-left entry is such a one):
// its Bible endpoints answer 404, as for a translation the service does not carry.

const EBIBLE = Object.freeze({ name: 'eBible.org', website: 'https://ebible.org' });

export const TRANSLATIONS = Object.freeze({
  eng: Object.freeze({
    id: 1,
    iso3: 'eng',
    module: 'engWEB2015eb',
    debianPackage: 'sword-text-web',
    name: 'World English Bible',
    abbreviation: 'WEB',
    attribution: 'World English Bible. Public domain.',
    distributor: EBIBLE,
  }),
  spa: Object.freeze({
    id: 2,
    iso3: 'spa',
    module: 'spaRV1909eb',
    debianPackage: 'sword-text-sparv',
    name: 'Reina-Valera 1909',
    abbreviation: 'RV1909',
    attribution: 'Reina-Valera 1909. Dominio público.',
    distributor: EBIBLE,
  }),
});

const LANGUAGES = [
  {
    bible: { id: 1, name: 'World English Bible', abbreviation: 'WEB' },
    language: {
      iso3: 'eng',
      name: 'English',
      localized: 'English',
      alignment: 'ltr',
      voices: [
        // The second voice has no recordings: its chapters answer 404.
        { id: 1, name: 'narrator_one', displayName: 'English Narrator 1', license: 'Public domain' },
        { id: 2, name: 'narrator_two', displayName: 'English Narrator 2', license: 'Public domain' },
      ],
    },
    distributor: EBIBLE,
  },
  {
    bible: { id: 2, name: 'Reina-Valera 1909', abbreviation: 'RV1909' },
    language: {
      iso3: 'spa',
      name: 'Spanish',
      localized: 'Español',
      alignment: 'ltr',
      voices: [{ id: 3, name: 'narrator_one', displayName: 'Narrador 1', license: 'Dominio público' }],
    },
    distributor: EBIBLE,
  },
  {
    bible: { id: 3, name: 'Hebrew Bible', abbreviation: 'HEB' },
    language: { iso3: 'heb', name: 'Hebrew', localized: 'עברית', alignment: 'rtl', voices: [] },
    distributor: EBIBLE,
  },
];

/** The languages list as OPTIONS /bible answers it: one entry per Bible, with its language and distributor. */
export function languagesReply() {
  return {
    data: LANGUAGES.map((entry) => ({
      ...entry.bible,
      iso3: entry.language.iso3,
      language: entry.language,
      distributor: entry.distributor,
    })),
  };
}

/** The translation record for a language code, or undefined when the stand-in has no text for it. */
export function translationFor(iso3) {
  return Object.hasOwn(TRANSLATIONS, iso3) ? TRANSLATIONS[iso3] : undefined;
}
