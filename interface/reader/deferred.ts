// What the Bible screen shows only on interaction: the pickers, the selected row's toolbar and the
// layout chooser's open bar. Each loads on first use; all of them are fetched once the first
// chapter is on screen, or as soon as the pointer, focus or a key reaches the screen, so that a
// press never waits for its view.
import { loadOnce } from '../framework/onDemand';
import { loadLayoutBar } from '../shell/views/LayoutChooser';

export const loadPickers = loadOnce(() => import('./pickers'));
export const loadVerseTools = loadOnce(() => import('./VerseTools'));

/** How long after the first chapter is on screen the views are fetched when nothing asked sooner. */
export const PRELOAD_DELAY_MS = 500;

let preloaded = false;

export function preloadReaderViews(): void {
  if (preloaded) return;
  preloaded = true;
  Promise.all([loadPickers(), loadVerseTools(), loadLayoutBar()]).catch((error: unknown) => {
    // A later showing tries again.
    preloaded = false;
    console.error('Failed to load the reader views.', error);
  });
}
