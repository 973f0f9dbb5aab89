// The update checks, as the daily task and the application menu's item run them.
import type { ConfigRepository } from '../framework/config';
import { optional, optionalReady, type Container } from '../framework/container';
import { OfflineStore } from '../data/providers';
import type { OfflineBibleStore } from '../data/offline';
import { OfflineBibles } from '../data/offlineBibles';
import { toast } from '../shell/toasts';
import type { Stage } from '../shell/stage';
import { currentPlatform, VERSION } from '../framework/platform';
import { today } from '../schedules/days';
import { openExternal } from '../framework/opener';
import type { NotificationService } from './NotificationService';
import type { UpdatableBible } from './updates';

export async function bibleUpdateCheck(container: Container): Promise<boolean> {
  const { BibleUpdateRequest, checkBibleUpdates } = await import('./updates');
  const bibles = async (): Promise<UpdatableBible[]> => {
    const store = optional<{ load(): Promise<unknown>; state: { bibles: UpdatableBible[] } }>(container, 'bible');
    if (!store) return [];
    await store.load();
    return store.state.bibles;
  };
  const offline = container.bound(OfflineStore) ? new OfflineBibles({ store: container.make<OfflineBibleStore>(OfflineStore) }) : null;
  return checkBibleUpdates({
    bibles,
    isDownloaded: async (language) => (offline ? offline.has(language) : false),
    send: (entries) => new BibleUpdateRequest(entries).get(),
    notifications: await optionalReady<NotificationService>(container, 'notification'),
    currentModalTitle: () => {
      const modal = optional<Stage>(container, 'stage')?.getCurrentModal();
      const title = (modal?.props as { title?: unknown } | undefined)?.title;
      return typeof title === 'string' ? title : null;
    },
    confirm: (props) => optional<Stage>(container, 'stage')?.pushModal('modal-confirm', { props }),
    today: () => today(),
  });
}

export async function appUpdateCheck(container: Container): Promise<boolean> {
  const { AppUpdateRequest, checkAppUpdate } = await import('./updates');
  const config = optional<ConfigRepository>(container, 'config');
  return checkAppUpdate({
    send: () => new AppUpdateRequest().get(),
    platform: currentPlatform,
    version: VERSION,
    storePage: (platform) => (config?.get(`links.store.${platform}`, null) as string | null) ?? null,
    open: (url) => openExternal(url).catch((error: unknown) => console.error('Failed to open the store.', error)),
    notifications: await optionalReady<NotificationService>(container, 'notification'),
    showToast: (text, onClick) => toast(onClick ? <span onClick={() => void onClick()} className="cursor-pointer">{text}</span> : text),
  });
}

/** Runs both checks as the application menu's item does, with its toasts. */
export async function checkForUpdates(container: Container): Promise<void> {
  let app = false;
  try {
    app = await appUpdateCheck(container);
  } catch {
    toast.error('Could not check for updates.');
    return;
  }
  const bibles = await bibleUpdateCheck(container).catch(() => false);
  if (!app && !bibles) toast('Already on latest version');
}

