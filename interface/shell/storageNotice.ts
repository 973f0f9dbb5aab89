// Tells the user when saved data could not be read back (a storage file the host had to rebuild at
// start, or a single stored value that no longer parses, kept aside by the storage driver) or could
// not be written (the storage is full, or the disk under it).
import { label, listen } from '../framework/bridge';
import { DAMAGE_REPORT_KEY, storeNames, type StorageRepository } from '../framework/storage';
import { Toasts } from './toasts';

export interface DamageReport {
  copy?: string;
  lost?: string[];
  unnamed?: boolean;
  whole?: boolean;
}

/** The message for the host's report of a rebuilt storage file; null when nothing was lost. */
export function reportText(report: DamageReport): string | null {
  if (report.whole) return 'Your saved data could not be read and starts afresh. A copy of the damaged file was kept.';
  const lost = Array.isArray(report.lost) ? report.lost.filter((key) => typeof key === 'string') : [];
  if (lost.length > 0) return `Some saved data could not be read and was lost: ${storeNames(lost).join(', ')}. A copy of the damaged file was kept.`;
  return report.unnamed ? 'Some saved data could not be read and was lost. A copy of the damaged file was kept.' : null;
}

/** The message for values found damaged in this page. */
export function keysText(keys: readonly string[]): string {
  return `Some saved data could not be read: ${storeNames(keys).join(', ')}. It was kept aside.`;
}

/** The message for writes the storage refused (it is full). */
export function unsavedText(keys: readonly string[]): string {
  return `Couldn't save your ${storeNames(keys).join(', ')}: there is no room left to store it.`;
}

/** The host's word that the disk holding saved data has no room left for it. */
export const DISK_FULL_EVENT = 'host://disk-full';
export const DISK_FULL_TEXT = 'The disk is full: your changes may not be saved until some space is freed.';

/** Shown here and kept until clicked away: the user should not miss it while the page starts. */
function tell(id: string, text: string): void {
  Toasts.local.error(text, { id, duration: Infinity });
}

/**
 * Shows the host's report once, in the main window, and then drops it, and there too each time the
 * host finds the disk full; and tells of every value this page finds damaged, and every write
 * refused, in one message of each kind that grows.
 */
export function watchStorageDamage(storage: StorageRepository): void {
  if (label() === 'main') {
    void storage.get<DamageReport>(DAMAGE_REPORT_KEY).then(async (report) => {
      if (!report || typeof report !== 'object') return;
      console.error('The storage file was damaged and rebuilt.', report);
      const text = reportText(report);
      if (text) tell('storage-damage', text);
      await storage.forget(DAMAGE_REPORT_KEY);
    });
    listen(DISK_FULL_EVENT, () => tell('disk-full', DISK_FULL_TEXT)).catch((error: unknown) =>
      console.error('Failed to listen for a full disk.', error),
    );
  }
  const found = { damaged: new Set<string>(), unsaved: new Set<string>() };
  storage.onTrouble(({ kind, key }) => {
    found[kind].add(key);
    if (kind === 'damaged') tell('storage-damaged-keys', keysText([...found.damaged]));
    else tell('storage-unsaved', unsavedText([...found.unsaved]));
  });
}
