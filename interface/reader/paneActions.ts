// What a pane does only when asked: locating a verse, sharing and exploring verses, and its entries
// in the desktop's status bar. Loaded on first use, and fetched with the reader's views.
import type { Bible } from '../bible/Bible';
import { rangesIntoReferenceString, verseIntoRanges, type VX } from '../bible/verses';
import type { Stage } from '../shell/stage';
import { bringIntoBand } from './band';

interface Services {
  bound(id: string): boolean;
  make<T>(id: string): T;
}

interface StatusBarLike {
  put(key: string, entry: object): () => void;
}

/** What the pane uses of the follow service: who follows this window, and its menus. */
export interface FollowLike {
  followers?: readonly string[];
  unsync?: () => unknown;
  chooseFollower?: () => unknown;
}

interface ShareServiceLike {
  sharable?: (props: () => object) => unknown;
  share?: (item?: unknown) => unknown;
}

/** Marks the row `id` as located and scrolls it to just below the header; false when it is not there. */
export function locate(id: string): boolean {
  for (const element of document.querySelectorAll('.verse-located')) element.classList.remove('verse-located');
  const element = document.getElementById(id);
  if (!element) return false;
  element.classList.add('verse-located');
  element.addEventListener(
    'click',
    (event) => {
      element.classList.remove('verse-located');
      event.stopPropagation();
    },
    { once: true, capture: true },
  );
  const scroll = () => void bringIntoBand(element, 'top');
  scroll();
  // Text set in a face that is still loading reflows once it arrives: aim again then.
  if (document.fonts && document.fonts.status !== 'loaded') void document.fonts.ready.then(scroll);
  return true;
}

export function openExplorer(container: Services, verses: { vx: VX; content: string }[], language: string): void {
  const stage = container.make<Stage>('stage');
  if (!stage.registry.components.has('sheet-explorer')) return;
  stage.pushSheet('sheet-explorer', { props: { verses, language } });
}

/**
 * Shares the verses `vxs` of the model's chapter, once its book list is there. `onNext` is the
 * share sheet's follow-up step, run as the user goes on to the link.
 */
export function shareVerses(container: Services, model: Bible, vxs: VX[], textOf: (vx: VX) => string, language: string, onNext: (() => void) | null = null): void {
  if (!container.bound('share')) return;
  void model
    .getBooks()
    .catch(() => [])
    .then(() => {
      const service = container.make<ShareServiceLike>('share');
      const selections = [...vxs].sort().map((vx) => ({ vx, content: textOf(vx) }));
      service.share?.(service.sharable?.(() => ({ selections, books: model.books, language, ...(onNext ? { onNext } : {}) })));
    });
}

/** The status bar's reference of the verses in focus; its action explores them. */
export function putReference(container: Services, model: Bible, verses: { vx: VX; content: string }[], language: string): () => void {
  const text = rangesIntoReferenceString(verseIntoRanges(verses.map(({ vx }) => ({ vx }))), model.books);
  return container.make<StatusBarLike>('statusbar').put('reference', { text, action: () => openExplorer(container, verses, language) });
}

/** The status bar's button that syncs an explorer to this window, or stops it. */
export function putFollow(container: Services, following: boolean): () => void {
  const follow = () => container.make<FollowLike>('follow');
  return container.make<StatusBarLike>('statusbar').put('follow', {
    icon: 'follow',
    label: 'Sync an Explorer',
    active: following,
    action: () => (following ? follow().unsync?.() : follow().chooseFollower?.()),
    menu: () => follow().chooseFollower?.(),
  });
}
