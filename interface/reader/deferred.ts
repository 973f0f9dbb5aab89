// What the Bible screen shows only on interaction: the pickers, the selected row's toolbar and the
// layout chooser's open bar. Each loads on first use; all of them are fetched once the first
// chapter is on screen, or as soon as the pointer or focus reaches the screen, so that a press
// never waits for its view.
import { onDemand } from '../framework/onDemand';
import { loadLayoutBar } from '../shell/views/LayoutChooser';

const loadPickers = () => import('./pickers');
export const SelectPassageSheet = onDemand(() => loadPickers().then((m) => m.SelectPassageSheet), 'SelectPassageSheet');
export const SelectLanguageSheet = onDemand(() => loadPickers().then((m) => m.SelectLanguageSheet), 'SelectLanguageSheet');
export const SelectVoiceSheet = onDemand(() => loadPickers().then((m) => m.SelectVoiceSheet), 'SelectVoiceSheet');
export const SelectionTools = onDemand(() => import('./VerseTools').then((m) => m.SelectionTools), 'SelectionTools');

/** How long after the first chapter is on screen the views are fetched when nothing asked sooner. */
export const PRELOAD_DELAY_MS = 500;

let preloaded = false;

export function preloadReaderViews(): void {
  if (preloaded) return;
  preloaded = true;
  const views = [SelectPassageSheet, SelectLanguageSheet, SelectVoiceSheet, SelectionTools];
  Promise.all([...views.map((view) => view.preload()), loadLayoutBar()]).catch((error: unknown) => {
    // The next pointer-over, or a showing, tries again.
    preloaded = false;
    console.error('Failed to load the reader views.', error);
  });
}
