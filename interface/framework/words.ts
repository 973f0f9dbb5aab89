/**
 * The word split and capitalising behind `headline`, apart from the rest of the text operations
 * (`str.ts`): the first screen's labels need only these.
 */

export const chars = (text: string): string[] => Array.from(text);

export const capitalise = (word: string): string => {
  const [first = '', ...rest] = chars(word);
  return first.toUpperCase() + rest.join('').toLowerCase();
};

/** The shared word split of headline, snake, kebab, studly and camel. */
export function splitWords(text: string): string[] {
  const spaced = text
    .replace(/([a-z0-9])([A-Z])/g, '$1 $2')
    .replace(/[_\-.]+/g, ' ')
    .trim();
  return spaced === '' ? [] : spaced.split(/\s+/);
}

/** Keys and names as labels: "sheet_select-voice" gives "Sheet Select Voice". */
export function headline(text: string): string {
  return splitWords(text).map(capitalise).join(' ');
}
