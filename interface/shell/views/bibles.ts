import { useContext } from 'react';
import { ApplicationContext, useReactiveService } from '../../framework/react';
import type { Preferences } from '../../windows/Preferences';
import type { BibleStore } from '../../bible/BibleStore';
import type { Bible } from '../../bible/Bible';
import type { LabelledLanguage } from './language';

/** What the chrome needs to know of the window's two Bibles; all empty without a Bible store. */
export interface BiblePair {
  primary: Bible | null;
  secondary: Bible | null;
  /** A secondary exists and its language differs from the primary's. */
  distinct: boolean;
  /** The two panes page together. */
  syncing: boolean;
  secondaryLanguage: LabelledLanguage | null;
}

const NONE: BiblePair = { primary: null, secondary: null, distinct: false, syncing: false, secondaryLanguage: null };

/**
 * Watches the window's Bible store when it has one. Whether a service is bound never changes while
 * the window runs, so the store's hooks are called on every render or on none.
 */
export function useBiblePair(): BiblePair {
  const container = useContext(ApplicationContext);
  if (!container?.bound('bible')) return NONE;
  const store = container.make<BibleStore>('bible');
  const primary = store.usePrimary();
  const secondary = store.useSecondary();
  const primaryLanguage = store.useStore((state) => state.primary);
  const syncing = store.useStore((state) => state.sync);
  return {
    primary,
    secondary,
    distinct: secondary !== null && secondary.state.language !== primaryLanguage,
    syncing,
    secondaryLanguage: (secondary?.language as LabelledLanguage | undefined) ?? null,
  };
}

/** The layout choices the chrome reacts to. */
export function useLayoutChoices() {
  const preferences = useReactiveService<Preferences>('preferences');
  return {
    mode: preferences.layout.mode,
    column: preferences.layout.column,
    unified: preferences.layout.unified,
    paragraph: preferences.text.paragraph,
    focus: preferences.focus,
  };
}

/** Two Bibles side by side: any layout but unified, or interleaved with a distinct secondary. */
export function showsTwoBibles(mode: string, column: string, distinct: boolean): boolean {
  return mode !== 'unified' || (column === 'interleaved' && distinct);
}

/** The header's second tab: split, or interleaved with a distinct secondary and not stacked. */
export function showsSecondaryTab(mode: string, column: string, distinct: boolean): boolean {
  return mode === 'split' || (column === 'interleaved' && distinct && mode !== 'stacked');
}

/** The header tab's sync indicator. */
export function showsSyncIndicator(mode: string, column: string, distinct: boolean, syncing: boolean): boolean {
  return (column === 'interleaved' && distinct) || (syncing && mode !== 'unified');
}
