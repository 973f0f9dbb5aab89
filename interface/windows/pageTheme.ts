/**
 * The theme on the page's root element (`data-theme`, which the stylesheet's dark variant reads):
 * "light" or "dark" as chosen, or, for "auto", the system's colour scheme, followed while it
 * changes. Kept apart from the preferences store so that a page can colour itself before its
 * application runs.
 */
export type Theme = 'light' | 'dark' | 'auto';

const DARK_SCHEME = '(prefers-color-scheme: dark)';

export function systemPrefersDark(): boolean {
  if (typeof window === 'undefined' || typeof window.matchMedia !== 'function') return false;
  return window.matchMedia(DARK_SCHEME).matches;
}

/** Sets `theme` on `element`; answers the call that stops following the system's scheme. */
export function applyTheme(element: HTMLElement, theme: Theme): () => void {
  if (theme !== 'auto') {
    element.dataset.theme = theme;
    return () => {};
  }
  if (typeof window === 'undefined' || typeof window.matchMedia !== 'function') {
    element.dataset.theme = 'light';
    return () => {};
  }
  const query = window.matchMedia(DARK_SCHEME);
  element.dataset.theme = query.matches ? 'dark' : 'light';
  const follow = (event: MediaQueryListEvent) => {
    element.dataset.theme = event.matches ? 'dark' : 'light';
  };
  query.addEventListener('change', follow);
  return () => query.removeEventListener('change', follow);
}

/** The web storage key of the global preferences record, stored as {state, version}. */
export const PREFERENCES_KEY = 'preferences';

/** The theme of the stored preferences record, read straight from web storage. */
export function storedTheme(): Theme {
  try {
    const theme = JSON.parse(localStorage.getItem(PREFERENCES_KEY) ?? 'null')?.state?.theme;
    return theme === 'light' || theme === 'dark' ? theme : 'auto';
  } catch {
    return 'auto';
  }
}
