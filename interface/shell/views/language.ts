import { headline } from '../../framework/str';

export interface LabelledLanguage {
  localized?: string | null;
  name?: string | null;
}

/** A language's label: its own name, with the English name in brackets when the two differ. */
export function languageLabel(language: LabelledLanguage | null | undefined, fallback = 'English'): string {
  if (!language) return fallback;
  const localized = language.localized || fallback;
  const name = language.name ? headline(language.name) : fallback;
  if (!localized || !name || localized.toLowerCase() === name.toLowerCase()) return localized || name || fallback;
  return `${localized} (${name})`;
}
