// Where a pane's text can be read: the part of its scroller that the header (with its hanging tab
// and fade) leaves free at the top and that the floating buttons and the status bar leave free at
// the bottom. Moving to a verse, following the verse read aloud and placing the verse toolbar all
// keep to it, so nothing they show lands under the chrome that floats over the text.

/** A vertical stretch of the window, in client coordinates. */
export interface Band {
  top: number;
  bottom: number;
}

/** How far below the band's top a verse moved to lands, so its marked box shows whole. */
export const LANDING_GAP = 8;

/** The pane's scroll container: the element marked `data-scroll` around it. */
export function scrollerOf(element: Element | null): HTMLElement | null {
  return element?.closest<HTMLElement>('[data-scroll]') ?? null;
}

/**
 * The readable band of `scroller`. Its top padding is the room the screen keeps for what floats
 * above the text (measured from the header, or the lower pane's tab); the bottom stops at the
 * floating buttons of its pane while they stand over the text, and at the status bar.
 */
export function readingBand(scroller: HTMLElement): Band {
  const box = scroller.getBoundingClientRect();
  const padding = Number.parseFloat(getComputedStyle(scroller).paddingTop) || 0;
  const top = box.top + padding;
  let bottom = Math.min(box.bottom, typeof window === 'undefined' ? box.bottom : window.innerHeight);
  const status = document.getElementById('status-bar');
  if (status) bottom = Math.min(bottom, status.getBoundingClientRect().top);
  for (const bar of scroller.querySelectorAll<HTMLElement>('[data-floating]')) {
    if (bar.hasAttribute('inert')) continue;
    // At a chapter's end the bar sits below the last rows rather than over them: taking its top
    // then costs nothing, as no row lies below it.
    for (const button of bar.children) {
      const rect = button.getBoundingClientRect();
      if (rect.height > 0) bottom = Math.min(bottom, rect.top);
    }
  }
  return { top, bottom: Math.max(top, bottom) };
}

/**
 * How an element is brought into the band: "top" lands its top just below the band's top;
 * "nearest" moves only as far as needed for the whole of it to show (its top first when it is
 * taller than the band); "page" leaves it where it is while it shows whole, else lands it at the
 * top, so that what follows it shows too.
 */
export type Align = 'top' | 'nearest' | 'page';

/**
 * The scroll position that brings `rect` (client coordinates, of an element inside `scroller`)
 * into the band as `align` says; null when nothing needs to move.
 */
export function scrollTarget(scroller: { scrollTop: number }, band: Band, rect: { top: number; bottom: number }, align: Align): number | null {
  const landing = band.top + LANDING_GAP;
  const toTop = rect.top - landing;
  let delta: number | null;
  if (align === 'top') delta = toTop;
  else if (align === 'page') delta = rect.top >= band.top && rect.bottom <= band.bottom ? null : toTop;
  else if (rect.top < landing || rect.bottom - rect.top > band.bottom - landing) delta = toTop;
  else if (rect.bottom > band.bottom - LANDING_GAP) delta = rect.bottom - (band.bottom - LANDING_GAP);
  else delta = null;
  if (delta === null) return null;
  const target = Math.max(0, Math.round(scroller.scrollTop + delta));
  return target === scroller.scrollTop ? null : target;
}

/** Scrolls the pane of `element` so that it shows in the band; false when it has no pane. */
export function bringIntoBand(element: HTMLElement, align: Align, behavior: ScrollBehavior = 'smooth'): boolean {
  const scroller = scrollerOf(element);
  if (!scroller || !element.isConnected) return false;
  const target = scrollTarget(scroller, readingBand(scroller), element.getBoundingClientRect(), align);
  if (target !== null) scroller.scrollTo({ top: target, behavior });
  return true;
}

/** Whether any of `element` shows in its pane's band. */
export function showsInBand(element: HTMLElement): boolean {
  const scroller = scrollerOf(element);
  if (!scroller) return false;
  const band = readingBand(scroller);
  const rect = element.getBoundingClientRect();
  return rect.bottom > band.top && rect.top < band.bottom;
}

/**
 * Scrolls the pane of `element` just enough that its bottom clears what floats over the band's
 * bottom (the floating buttons, the status bar), when it starts below the band's top and reaches
 * under that.
 */
export function clearOfBottom(element: HTMLElement): void {
  const scroller = scrollerOf(element);
  if (!scroller) return;
  const band = readingBand(scroller);
  const rect = element.getBoundingClientRect();
  if (rect.top < band.top || rect.bottom <= band.bottom - LANDING_GAP) return;
  const target = scrollTarget(scroller, band, rect, 'nearest');
  if (target !== null) scroller.scrollTo({ top: target, behavior: 'smooth' });
}

const ROW_ID = /^[a-z]{2,3}-(\d{8})(?:-b)?$/;

/**
 * The verse at the top of the band (the identifier its row is named by), or null while the pane
 * stands at its top. Read from what is drawn there, so it costs no walk over the rows.
 */
export function verseAtTop(scroller: HTMLElement): string | null {
  if (scroller.scrollTop <= 0) return null;
  const list = scroller.querySelector('#verses');
  if (!list) return null;
  const band = readingBand(scroller);
  const box = list.getBoundingClientRect();
  const x = list.getAttribute('dir') === 'rtl' ? box.right - 24 : box.left + 24;
  for (let y = band.top + LANDING_GAP; y < band.bottom; y += 12) {
    for (let at = document.elementFromPoint(x, y); at && at !== scroller; at = at.parentElement) {
      const found = ROW_ID.exec(at.id);
      if (found) return found[1];
    }
  }
  return null;
}
