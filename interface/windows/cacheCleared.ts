// "Cache cleared." outlives the reload that follows clearing the storage. Every other window
// reloads as the shared storage empties; the window where the user cleared it reloads itself and
// would lose a toast shown before. It keeps a mark in its session storage instead (its own, and
// kept across a reload) and shows the toast in itself once it has started again.
import { Toasts } from '../shell/toasts';

const MARK = 'cache-cleared';
export const CACHE_CLEARED = 'Cache cleared.';

type Session = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;

function sessionStorageOrNull(): Session | null {
  try {
    return typeof sessionStorage === 'undefined' ? null : sessionStorage;
  } catch {
    return null;
  }
}

/** Marks this window as the one that cleared the storage, then reloads it. */
export function reloadAfterClearing(reload: () => void = () => window.location.reload(), session: Session | null = sessionStorageOrNull()): void {
  try {
    session?.setItem(MARK, '1');
  } catch {
    // Without a session storage the reload still happens; only the toast is lost.
  }
  reload();
}

/** Shows "Cache cleared." here when this window cleared the storage before its reload. */
export function announceCacheCleared(session: Session | null = sessionStorageOrNull(), show: (text: string) => unknown = (text) => Toasts.local.success(text)): boolean {
  try {
    if (!session || session.getItem(MARK) === null) return false;
    session.removeItem(MARK);
  } catch {
    return false;
  }
  show(CACHE_CLEARED);
  return true;
}
