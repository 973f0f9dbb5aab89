// The side menu's entries and its deletion of the account's data.
import type { Container } from '../../framework/container';
import type { LogDriver } from '../../framework/log';
import type { Router } from '../router';
import { toast } from '../toasts';

export interface Entry {
  title: string;
  screen: string;
  /** Extra test on the current screen's props (the schedule screen serves two entries). */
  type?: string;
  route: (container: Container) => [string, Record<string, unknown>];
}

function primaryPlace(container: Container): { book: number; chapter: number } {
  if (!container.bound('bible')) return { book: 1, chapter: 1 };
  const primary = container.make('bible')?.primary?.();
  return { book: primary?.state?.book ?? 1, chapter: primary?.state?.chapter ?? 1 };
}

export const MENU_ENTRIES: readonly Entry[] = [
  { title: 'Bible', screen: 'screen-bible', route: (c) => ['bible', primaryPlace(c)] },
  { title: 'Reading Plans', screen: 'screen-schedule', type: 'reading', route: () => ['schedule', { type: 'reading' }] },
  { title: 'Devotionals', screen: 'screen-schedule', type: 'devotional', route: () => ['schedule', { type: 'devotional' }] },
  { title: 'Live Radio', screen: 'screen-radio', route: () => ['radio', {}] },
  { title: 'Notebook', screen: 'screen-notebook', route: () => ['notebook', {}] },
  { title: 'Library', screen: 'screen-library', route: () => ['library', {}] },
];

/** Whether the entry's screen is already the current one. */
export function isCurrentEntry(entry: Pick<Entry, 'screen' | 'type'>, screen: { component: string; props?: Record<string, unknown> } | null): boolean {
  if (!screen || screen.component !== entry.screen) return false;
  return entry.type === undefined || screen.props?.type === entry.type;
}

export const DELETE_TITLE = 'Delete User Data';
export const DELETE_TEXT =
  'Your notes and annotations are securely stored in Scrollwick. Would you like to delete all user data? Once deleted, your data cannot be recovered.';

/** Deletes the account's data; the page starts afresh on success. */
export async function deleteUserData(container: Container, reload: () => void = () => window.location.reload()): Promise<void> {
  try {
    await container.make('user').deleteAccount();
  } catch (error) {
    const log: LogDriver | null = container.bound('log') ? container.make('log') : null;
    if (log) log.error('Failed to delete account data.', error);
    else console.error('Failed to delete account data.', error);
    toast.error('Failed to delete your data.');
    return;
  }
  toast.success('Your user data was deleted.');
  container.make<Router>('router').clearSearch();
  reload();
}
