// What the book filter suggests for a typed query, best first.

export interface PillOption {
  value: string;
  id: string;
  label: string;
  disabled: boolean;
}

const normal = (text: string) => text.toLowerCase().replace(/[^a-z0-9]/g, '');

/** The score of an option for a query, or null when it does not match. */
export function scoreOption(option: Pick<PillOption, 'value' | 'label'>, typed: string): number | null {
  const query = typed.trim().toLowerCase();
  const nquery = normal(query);
  const label = option.label.toLowerCase();
  const value = option.value.toLowerCase();
  const nlabel = normal(label);
  const nvalue = normal(value);
  const words = label.split(/\s+/).filter((w) => w !== '');
  const initials = words.map((w) => normal(w).charAt(0)).join('');
  const matches =
    label.includes(query) ||
    value.includes(query) ||
    words.some((w) => w.startsWith(query)) ||
    (nquery !== '' && (nlabel.includes(nquery) || nvalue.includes(nquery) || initials.startsWith(nquery)));
  if (!matches) return null;
  let score = 0;
  if (label === query || value === query) score += 100;
  if (nlabel === nquery || nvalue === nquery) score += 90;
  if (initials === nquery) score += 85;
  if (initials.startsWith(nquery)) score += 70;
  if (label.startsWith(query) || value.startsWith(query)) score += 60;
  if (nlabel.startsWith(nquery) || nvalue.startsWith(nquery)) score += 50;
  if (words.some((w) => w.startsWith(query))) score += 40;
  if (label.includes(query) || value.includes(query)) score += 20;
  if (nlabel.includes(nquery) || nvalue.includes(nquery)) score += 20;
  if (!option.value.startsWith('book:')) score += 5;
  return score;
}

/** Options not yet chosen that match the query, best first; an empty query lists them all in order. */
export function suggest(options: readonly PillOption[], chosen: readonly string[], typed: string): PillOption[] {
  const open = options.filter((option) => !chosen.includes(option.value));
  if (typed.trim() === '') return open;
  return open
    .map((option) => ({ option, score: scoreOption(option, typed) }))
    .filter((entry): entry is { option: PillOption; score: number } => entry.score !== null)
    .sort((a, b) => b.score - a.score || a.option.label.localeCompare(b.option.label))
    .map((entry) => entry.option);
}

/**
 * The next enabled suggestion in a direction, wrapping; from none, down starts at the first and
 * up starts as if the last were highlighted. Null when nothing can be highlighted.
 */
export function stepHighlight(list: readonly PillOption[], current: number | null, direction: 1 | -1): number | null {
  const n = list.length;
  if (n === 0) return null;
  let at = current ?? (direction === 1 ? -1 : n - 1);
  for (let step = 0; step < n; step++) {
    at = (at + direction + n) % n;
    if (!list[at].disabled) return at;
  }
  return null;
}

/** The normalised options: entries without a value are dropped. */
export function normaliseOptions(options: readonly unknown[], label: (value: string) => string): PillOption[] {
  const out: PillOption[] = [];
  for (const option of options) {
    if (typeof option === 'string') {
      if (option !== '') out.push({ value: option, id: option, label: label(option), disabled: false });
      continue;
    }
    if (option === null || typeof option !== 'object') continue;
    const o = option as { value?: unknown; name?: unknown; id?: unknown; label?: unknown; disabled?: unknown };
    const value = typeof o.value === 'string' && o.value !== '' ? o.value : typeof o.name === 'string' && o.name !== '' ? o.name : null;
    if (value === null) continue;
    out.push({
      value,
      id: typeof o.id === 'string' && o.id !== '' ? o.id : value,
      label: typeof o.label === 'string' && o.label !== '' ? o.label : label(value),
      disabled: o.disabled === true,
    });
  }
  return out;
}
