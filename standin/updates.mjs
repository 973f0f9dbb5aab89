// Newer releases: which offline translations have data newer than a client's download, and the
// latest application version per platform. Tests and `make run` steer both through the releases.

export const PLATFORMS = ['IOS', 'MAC_OS', 'WINDOWS', 'LINUX'];
const DAY = /^\d{4}-\d{2}-\d{2}$/;

export class Releases {
  constructor(version = '3.8.2') {
    this.app = Object.fromEntries(PLATFORMS.map((p) => [p, version]));
    this.bibles = {}; // language -> release day of data newer than the text's own
  }

  /** Takes {app: {PLATFORM: semver}, bibles: {language: day}}; answers the problems found. */
  set({ app = {}, bibles = {} } = {}) {
    const problems = [];
    for (const [platform, semver] of Object.entries(app ?? {})) {
      if (!PLATFORMS.includes(platform) || typeof semver !== 'string') problems.push(`app.${platform}`);
      else this.app[platform] = semver;
    }
    for (const [language, day] of Object.entries(bibles ?? {})) {
      if (!/^[a-z0-9]{3}$/.test(language) || (day !== null && !DAY.test(day))) problems.push(`bibles.${language}`);
      else if (day === null) delete this.bibles[language];
      else this.bibles[language] = day;
    }
    return problems;
  }

  appReply() {
    return { data: Object.entries(this.app).map(([platform, semver]) => ({ platform, semver })) };
  }

  /**
   * The languages of `bibles` ([{language, date}]) whose data is newer than the day sent: the
   * release day of a language when one is set, else `textDate` (the day of the text it serves).
   */
  outdated(bibles, textDate) {
    const out = [];
    for (const entry of bibles) {
      const current = this.bibles[entry.language] ?? textDate(entry.language);
      if (current && entry.date < current && !out.some((o) => o.language === entry.language)) out.push({ language: entry.language });
    }
    return out;
  }
}

/** Problems of a Bible update request body, keyed as the service reports them. */
export function bibleUpdateProblems(body) {
  if (body === null || typeof body !== 'object' || !Array.isArray(body.bibles)) return { bibles: ['The bibles must be a list.'] };
  const errors = {};
  body.bibles.forEach((entry, i) => {
    if (typeof entry?.language !== 'string' || !/^[a-z0-9]{3}$/.test(entry.language)) errors[`bibles.${i}.language`] = ['The language must be a language code.'];
    if (typeof entry?.date !== 'string' || !DAY.test(entry.date)) errors[`bibles.${i}.date`] = ['The date must be a day (YYYY-MM-DD).'];
  });
  return errors;
}
