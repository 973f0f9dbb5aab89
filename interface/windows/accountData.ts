/** Services reached when the API mode changes; each is optional (the tray lacks most). */
interface AccountServices {
  markings?: { clearLocalAccountData?: () => unknown; sync?: () => unknown };
  user?: { ensureRegistered?: () => unknown };
  languages?: { refresh?: () => unknown };
  notes?: { refresh?: (page?: number | null) => unknown };
}

/**
 * Clears the markings kept for the old mode's account, registers the device with the new
 * mode's service, then refreshes languages, notes (from page 1) and markings together.
 */
export async function reloadAccountData(services: (name: string) => unknown): Promise<void> {
  const look = <T>(name: string) => services(name) as T | undefined;
  const markings = look<AccountServices['markings']>('markings');
  const user = look<AccountServices['user']>('user');
  const languages = look<AccountServices['languages']>('languages');
  const notes = look<AccountServices['notes']>('notes');
  await markings?.clearLocalAccountData?.();
  await user?.ensureRegistered?.();
  await Promise.all([languages?.refresh?.(), notes?.refresh?.(1), markings?.sync?.()]);
}
