import type { LayoutColumn, LayoutMode, UnifiedBible } from '../../windows/Preferences';
import type { ChooserLayout } from './chooserLayout';

// The open layout bar's rules; the chooser's button needs only the current layout.
export { currentLayout, type ChooserLayout } from './chooserLayout';

export function chooserLayouts(modes: readonly LayoutMode[]): ChooserLayout[] {
  return modes.flatMap((mode): ChooserLayout[] => (mode === 'unified' ? ['primary', 'secondary'] : [mode]));
}

/** The entry after `current`, wrapping; the first when `current` is not in the list. */
export function nextIn<T>(list: readonly T[], current: T): T | undefined {
  if (list.length === 0) return undefined;
  return list[(list.indexOf(current) + 1) % list.length];
}

/** Whether the column options may offer interleaving. */
export function canInterleave(mode: LayoutMode, hasSecondary: boolean, hasDistinctSecondary: boolean): boolean {
  return hasDistinctSecondary || (mode === 'unified' && !hasSecondary);
}

/** The next column option, or nothing when there is no real choice. */
export function nextColumn(options: readonly LayoutColumn[], current: LayoutColumn): LayoutColumn | undefined {
  return options.length < 2 ? undefined : nextIn(options, current);
}

export interface LayoutTarget {
  setLayoutMode(mode: LayoutMode): unknown;
  setUnifiedBible(which: UnifiedBible): unknown;
}

/**
 * Applies a chosen layout. Choosing the secondary Bible alone while there is none first asks for
 * one (`askSecondary`), then shows it once chosen.
 */
export function applyLayout(choice: ChooserLayout, target: LayoutTarget, hasSecondary: boolean, askSecondary: () => void): void {
  if (choice !== 'primary' && choice !== 'secondary') {
    target.setLayoutMode(choice);
    return;
  }
  if (choice === 'secondary' && !hasSecondary) askSecondary();
  target.setUnifiedBible(choice);
  target.setLayoutMode('unified');
}
