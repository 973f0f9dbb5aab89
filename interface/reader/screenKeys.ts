// The Bible screen's arrow keys: left and right page the chapter, up and down the book; Shift acts on
// the other pane, Alt on both together and keeps them in step. Loaded with the reader's views.
import type { BibleStore } from '../bible/BibleStore';
import type { Paging } from './BibleScreen';
import type { PaneName } from './ChapterView';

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
