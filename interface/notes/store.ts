// The note store "notes", booted once the window's first chapter is on screen.
import type { Container } from '../framework/container';
import { invoke, isHost, label as hostLabel } from '../framework/bridge';
import { StorageRepository } from '../framework/storage';
import { storagePort } from '../data/providers';
import { storageEvents, type MarkingStorage } from '../markings/ports';
import { AppWindow } from '../windows/AppWindow';
import { isNativeDesktop } from '../framework/platform';
import { answeredInvoke, answerNoteCalls } from './calls';
import { createNoteStore, NoteStore, type NoteWindows } from './NoteStore';

export interface WindowManagerLike {
  invoke?(label: string, service: string, method: string, ...args: unknown[]): Promise<unknown>;
  sendResult?: unknown;
}

/** The window manager when this window has one that makes answered calls. */
function windowManager(container: Container): WindowManagerLike | null {
  if (!container.bound('window')) return null;
  const service = container.make('window') as WindowManagerLike | null;
  return service && typeof service.invoke === 'function' ? service : null;
}

/** The window layer as the locks use it: the window manager's calls when it exists, else our own. */
export function noteWindows(container: Container, ownLabel: string = hostLabel()): NoteWindows {
  const fallbackInvoke = answeredInvoke();
  return {
    label: ownLabel,
    invoke: (target, service, method, ...args) => {
      const manager = windowManager(container);
      return manager ? manager.invoke!(target, service, method, ...args) : fallbackInvoke(target, service, method, ...args);
    },
    ensureVisible: async (target) => {
      const manager = windowManager(container);
      if (manager) return manager.invoke!(target, 'window', 'ensureWindowIsVisible');
      if (!isHost()) return undefined;
      for (const command of ['unminimize', 'show', 'set_focus']) await invoke(`plugin:window|${command}`, { target });
      return undefined;
    },
    isOpen: async (target) => {
      if (!isHost()) return target === ownLabel;
      const labels = await invoke<unknown>('plugin:window|get_all_windows');
      return Array.isArray(labels) && labels.includes(target);
    },
  };
}

export function bootNoteStore(container: Container): () => void {
  container.reactive(NoteStore, (c: Container) => {
    const storage: MarkingStorage = storagePort(c.make(StorageRepository));
    if (typeof window !== 'undefined') storage.onChange = storageEvents(window);
    return createNoteStore({
      storage,
      send: (request) => request.get(),
      markings: () => (c.bound('markings') ? c.make('markings') : null),
      windows: noteWindows(c),
    });
  });
  container.alias('notes', NoteStore);
  container.tag('notes', 'reactive');

  const stops: (() => void)[] = [];
  const store = container.make<NoteStore>(NoteStore);
  store.watch();
  void store.load().catch((error) => console.error('Failed to load the notes.', error));
  // On the desktop the window layer's storage sync reloads it in every window but the tray.
  if (!isNativeDesktop || AppWindow.current.id === 'tray') stops.push(store.followStorage());
  stops.push(() => store.unwatch());

  if (AppWindow.isMain) {
    // The window manager answers answered calls where it exists; until then the main window
    // answers the note store's own.
    const manager = container.bound('window') ? (container.make('window') as WindowManagerLike | null) : null;
    if (isHost() && typeof manager?.sendResult !== 'function') {
      let stopped = false;
      void answerNoteCalls(store).then((stop) => (stopped ? stop() : stops.push(stop)));
      stops.push(() => (stopped = true));
    }
  } else {
    stops.push(AppWindow.current.beforeClose(() => store.unlockAll()));
  }
  return () => {
    for (const stop of stops.splice(0)) stop();
  };
}
