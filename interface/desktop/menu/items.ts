/**
 * The menu items the tray menu and the application menu share: recent verses, notes, resources
 * and searches, the audio toggle, quit and headings. Services that a window lacks make their
 * lists empty.
 */
import { optionalReady, type Container } from '../../framework/container';
import { BibleStore, type RecentChapter } from '../../bible/BibleStore';
import { bookName } from '../../bible/bookName';
import type { WindowManager } from '../WindowManager';
import { AppWindow } from '../../windows/AppWindow';
import { heading, type MenuEntry, type NormalEntry, type SubmenuEntry } from './entries';
import { service } from '../lookup';

export { heading };

export { service };

interface AudioLike {
  state?: { source?: unknown; playing?: boolean };
  source?: unknown;
  playing?: boolean;
  toggle?: () => unknown;
  load?: (source: unknown, options?: { autoplay?: boolean }) => unknown;
  loadChapter?: (bible: unknown, book: number, chapter: number, options?: { autoplay?: boolean }) => unknown;
}

export function audioState(container: Container): { source: unknown; playing: boolean } {
  const audio = service<AudioLike>(container, 'audio');
  const source = audio?.state?.source ?? audio?.source ?? null;
  return { source, playing: Boolean(audio?.state?.playing ?? audio?.playing) };
}

/** Book names of the primary translation, as it names them, by book number; empty when they cannot load. */
export async function bookNames(container: Container): Promise<Map<number, string>> {
  const names = new Map<number, string>();
  const primary = service<BibleStore>(container, 'bible')?.primary() as { getBooks?: () => Promise<{ id: number; canonical: string; title?: string | null }[]> } | null;
  try {
    for (const book of (await primary?.getBooks?.()) ?? []) names.set(book.id, bookName(book));
  } catch {
    // No list: the items read "Book " and the number.
  }
  return names;
}

export const bookLabel = (names: Map<number, string>, book: number) => names.get(book) ?? `Book ${book}`;

export class MenuItems {
  constructor(
    readonly container: Container,
    readonly windows: WindowManager,
  ) {}

  audioToggle(id = 'toggle_audio'): NormalEntry {
    const { source, playing } = audioState(this.container);
    const audio = service<AudioLike>(this.container, 'audio');
    const bible = service<BibleStore>(this.container, 'bible')?.primary() as { hasAudio?: () => boolean; audio?: unknown } | null;
    const chapterAudio = Boolean(bible && (typeof bible.hasAudio === 'function' ? bible.hasAudio() : bible.audio));
    return {
      id,
      text: playing ? 'Pause Audio' : 'Play Audio',
      enabled: Boolean(audio) && (source != null || chapterAudio),
      action: () => {
        if (!audio) return;
        if (source != null) return audio.toggle?.();
        const store = service<BibleStore>(this.container, 'bible');
        const location = (store?.state as { book?: number; chapter?: number } | undefined) ?? {};
        return audio.loadChapter?.(store?.primary(), location.book ?? 1, location.chapter ?? 1, { autoplay: true });
      },
    };
  }

  quit(id: string, text: string, accelerator?: string): NormalEntry {
    return { id, text, accelerator, action: () => this.windows.quit() };
  }

  async recentVerses(prefix = ''): Promise<NormalEntry[]> {
    const store = service<BibleStore>(this.container, 'bible');
    if (!store) return [];
    const [recent, names] = await Promise.all([store.recent().catch((): RecentChapter[] => []), bookNames(this.container)]);
    return recent.map(({ book, chapter }) => ({
      id: `${prefix}recent_verse_${book}_${chapter}`,
      text: `${bookLabel(names, book)} ${chapter}`,
      action: () => this.windows.open('bible', 'bible', { book, chapter }, 'new'),
    }));
  }

  async recentVersesMenu(): Promise<SubmenuEntry> {
    const items = await this.recentVerses();
    return { id: 'recent_verses', text: 'Recent Verses', enabled: items.length > 0, items };
  }

  recentNotes(prefix = '', open: (noteId: string) => unknown = (noteId) => this.openNote(noteId)): NormalEntry[] {
    const notes = service<{ recent?: () => { id: string; title: string }[]; recentNotes?: { id: string; title: string }[] }>(this.container, 'notes');
    const list = (typeof notes?.recent === 'function' ? notes.recent() : notes?.recentNotes) ?? [];
    return list.slice(0, 10).map((note) => ({ id: `${prefix}recent_note_${note.id}`, text: note.title, action: () => open(note.id) }));
  }

  async openNote(noteId: string): Promise<void> {
    const label = await this.windows.open('notebook', 'notebook', {});
    await this.windows.invoke(label, 'stage', 'pushSheet', 'sheet-note', { variant: 'editor', props: { noteId, edit: false } });
  }

  recentNotesMenu(): SubmenuEntry {
    const items = this.recentNotes();
    return { id: 'recent_notes', text: 'Recent Notes', enabled: items.length > 0, items };
  }

  async recentResources(prefix = ''): Promise<NormalEntry[]> {
    const library = await optionalReady<{ recent?: () => Promise<{ id: string; iso3: string; title: string | null }[]> }>(this.container, 'library').catch(() => null);
    const list = (await library?.recent?.().catch(() => [])) ?? [];
    return list.map(({ id, iso3, title }) => {
      const bindings = { ulid: id, search: { iso3 } };
      return {
        id: `${prefix}recent_resource_${id}`,
        text: title ?? id,
        action: () => this.windows.open('resource', 'resource', bindings, AppWindow.idFor('resource', { ulid: id })),
      };
    });
  }

  async recentResourcesMenu(): Promise<SubmenuEntry> {
    const items = await this.recentResources();
    return { id: 'recent_resources', text: 'Recently Opened', enabled: items.length > 0, items };
  }

  searchHistory(prefix = '', run: (keywords: string) => unknown = searchHere): NormalEntry[] {
    const search = service<{ history?: string[]; state?: { history?: string[] } }>(this.container, 'search');
    const history = search?.state?.history ?? search?.history ?? [];
    return history.map((keywords) => ({ id: `${prefix}search_history_${keywords}`, text: keywords, action: () => run(keywords) }));
  }

  searchHistoryMenu(): SubmenuEntry {
    const items = this.searchHistory();
    return { id: 'search_history', text: 'Search History', enabled: items.length > 0, items };
  }
}

/** Puts the keywords in this page's address and tells the page. */
export function searchHere(keywords: string): void {
  const url = new URL(window.location.href);
  url.searchParams.set('keywords', keywords);
  window.history.replaceState(window.history.state, '', url);
  window.dispatchEvent(new Event('searchparamschange'));
}

export type { MenuEntry };
