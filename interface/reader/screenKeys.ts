// The Bible screen's arrow keys: left and right page the chapter, up and down the book; Shift acts on
// the other pane, Alt on both together and keeps them in step. Loaded with the reader's views.
import type { BibleStore } from '../bible/BibleStore';
import type { PaneName, Paging } from './shapes';

export interface ScreenKey {
  key: string;
  alt: boolean;
  shift: boolean;
}

export function screenKey(store: BibleStore, pager: Paging, visible: PaneName, interleaved: boolean, { key, alt, shift }: ScreenKey): void {
  if (store.isSyncing !== alt) store.sync(alt);
  const target: PaneName = shift ? (visible === 'primary' ? 'secondary' : 'primary') : visible;
  const model = target === 'primary' ? store.primary() : store.secondary();
  if (!model) return;
  const both = alt || interleaved;
  if (key === 'arrowleft' || key === 'left') {
    pager.previous(both ? null : target);
  } else if (key === 'arrowright' || key === 'right') {
    pager.next(both ? null : target);
  } else if (key === 'arrowup' || key === 'up' || key === 'arrowdown' || key === 'down') {
    if (key.endsWith('up')) model.nextBook();
    else model.previousBook();
    if (!alt) return;
    const partner = target === 'primary' ? store.secondary() : store.primary();
    if (!partner || partner === model) return;
    const wanted = model.book();
    void partner.getBooks().then(
      (books) => {
        if (!books.some((b) => b.id === wanted)) store.sync(false);
        else partner.book(wanted).chapter(model.chapter());
      },
      () => store.sync(false),
    );
  }
}

/** Chapter paging of one pane, or of both together led by the primary. */
export function paging(store: BibleStore, interleaved: () => boolean, offline: () => boolean): Paging {
  const model = (pane: PaneName) => (pane === 'primary' ? store.primary() : store.secondary());
  const move = (forward: boolean, pane: PaneName | null | undefined) => {
    if (offline()) return;
    if (pane) {
      const target = model(pane);
      if (forward) target?.nextChapter();
      else target?.previousChapter();
      return;
    }
    const primary = store.primary();
    if (!primary) return;
    const ids = interleaved() ? store.sharedBookIds() : null;
    if (forward) primary.nextChapter(ids);
    else primary.previousChapter(ids);
    const secondary = store.secondary();
    if (secondary && secondary !== primary) secondary.book(primary.book()).chapter(primary.chapter());
  };
  return { next: (pane) => move(true, pane), previous: (pane) => move(false, pane) };
}
