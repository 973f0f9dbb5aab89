// What the Bible screen shows or does only on interaction: the pickers, the selected row's toolbar,
// the layout chooser's open bar, the panes' actions, the screen's keys and the selection's handling. Each loads on first use; all of them are fetched once the first
// chapter is on screen, or as soon as the pointer or focus reaches the screen, so that a press
// never waits for its view.
import { loadOnce, onDemand } from '../framework/onDemand';
import { loadLayoutBar } from '../shell/views/LayoutChooser';

const loadPickers = () => import('./pickers');
export const SelectPassageSheet = onDemand(() => loadPickers().then((m) => m.SelectPassageSheet), 'SelectPassageSheet');
export const SelectLanguageSheet = onDemand(() => loadPickers().then((m) => m.SelectLanguageSheet), 'SelectLanguageSheet');
export const SelectVoiceSheet = onDemand(() => loadPickers().then((m) => m.SelectVoiceSheet), 'SelectVoiceSheet');
export const SelectionTools = onDemand(() => import('./VerseTools').then((m) => m.SelectionTools), 'SelectionTools');

export const loadPaneActions = loadOnce(() => import('./paneActions'));
export const loadScreenKeys = loadOnce(() => import('./screenKeys'));

let selectionWatch: typeof import('./selectionWatch') | null = null;
export const loadSelectionWatch = loadOnce(() => import('./selectionWatch').then((loaded) => (selectionWatch = loaded)));
export const selectionWatchLoaded = () => selectionWatch !== null;

/** Runs `run` with the panes' actions once loaded, unless stopped first; gives the stop. */
export function withPaneActions(run: (actions: typeof import('./paneActions')) => () => void): () => void {
  let stop: (() => void) | null = null;
  let live = true;
  loadPaneActions().then(
    (actions) => {
      if (live) stop = run(actions);
    },
    (error: unknown) => console.error('Failed to load the pane actions.', error),
  );
  return () => {
    live = false;
    stop?.();
  };
}

/** How long after the first chapter is on screen the views are fetched when nothing asked sooner. */
export const PRELOAD_DELAY_MS = 500;

let preloaded = false;

export function preloadReaderViews(): void {
  if (preloaded) return;
  preloaded = true;
  const views = [SelectPassageSheet, SelectLanguageSheet, SelectVoiceSheet, SelectionTools];
  Promise.all([...views.map((view) => view.preload()), loadLayoutBar(), loadPaneActions(), loadScreenKeys(), loadSelectionWatch()]).catch((error: unknown) => {
    // The next pointer-over, or a showing, tries again.
    preloaded = false;
    console.error('Failed to load the reader views.', error);
  });
}
