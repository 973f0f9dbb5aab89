import type { LayoutMode, UnifiedBible } from '../../windows/Preferences';

/** What the layout chooser cycles through: the window's modes, "unified" split into its two Bibles. */
export type ChooserLayout = 'primary' | 'secondary' | Exclude<LayoutMode, 'unified'>;

export function currentLayout(mode: LayoutMode, unified: UnifiedBible, hasSecondary: boolean): ChooserLayout {
  if (mode !== 'unified') return mode;
  return unified === 'secondary' && hasSecondary ? 'secondary' : 'primary';
}
