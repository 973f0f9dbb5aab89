import { headline } from '../../framework/words';

export interface LabelledLanguage {
  localized?: string | null;
  name?: string | null;
}

// Letters of the right-to-left scripts (Hebrew, Arabic, Syriac, Thaana, N'Ko and their forms).
const RIGHT_TO_LEFT = /[\u0590-\u08ff\ufb1d-\ufdff\ufe70-\ufeff]/;

/**
 * A right-to-left name inside a left-to-right label is set apart (first-strong isolate), so that
 * the bracketed English name stays behind it instead of jumping in front.
 */
function isolated(text: string): string {
  return RIGHT_TO_LEFT.test(text) ? `\u2068${text}\u2069` : text;
}

/** A language's label: its own name, with the English name in brackets when the two differ. */
export function languageLabel(language: LabelledLanguage | null | undefined, fallback = 'English'): string {
  if (!language) return fallback;
  const localized = language.localized || fallback;
  const name = language.name ? headline(language.name) : fallback;
  if (!localized || !name || localized.toLowerCase() === name.toLowerCase()) return isolated(localized || name || fallback);
  return `${isolated(localized)} (${name})`;
}
