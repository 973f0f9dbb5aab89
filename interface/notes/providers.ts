/**
 * Wires the notes into a window's application: the note store "notes" with its storage, requests,
 * markings and cross-window locks; the notebook screen, the note sheet and the route "notebook".
 */
import { ServiceProvider } from '../framework/application';
import type { Container } from '../framework/container';
import { onDemand } from '../framework/onDemand';
import { bootLater } from '../framework/later';
import type { Router } from '../shell/router';
import type { Stage } from '../shell/stage';

export class NotesServiceProvider extends ServiceProvider {
  private stops: (() => void)[] = [];
  private store: () => Promise<void> = () => Promise.resolve();

  // The store's code loads after the first chapter, or with the first view or call that needs it.
  override register(container: Container): void {
    this.store = bootLater(container, ['notes'], () => import('./store').then((m) => m.bootNoteStore), 'the notes', this.stops);
  }

  override boot(container: Container): void {
    if (container.bound('stage')) {
      const stage = container.make<Stage>('stage');
      // The notebook screen and the note sheet (with the editor) load when first shown.
      const NotebookScreen = onDemand(() => this.store().then(() => import('./NotebookScreen')).then((m) => m.NotebookScreen), 'NotebookScreen');
      const NoteSheet = onDemand(() => this.store().then(() => import('./NoteSheet')).then((m) => m.NoteSheet), 'NoteSheet');
      stage.register('screen-notebook', NotebookScreen).register('sheet-note', NoteSheet);
      if (container.bound('router')) {
        container.make<Router>('router').route('notebook', '/notebook', () => {
          stage.popScreen().pushScreen('screen-notebook');
        });
      }
    }
  }

  override destroy(): void {
    for (const stop of this.stops.splice(0)) stop();
  }
}
