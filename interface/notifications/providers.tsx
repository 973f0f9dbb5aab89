// The notification service "notification" (inside the host only), the update checks' task, and the
// review and donation prompts that the shell schedules in the main window.
import { subscribe } from 'valtio/vanilla';
import { ServiceProvider } from '../framework/application';
import { isHost } from '../framework/bridge';
import type { ConfigRepository } from '../framework/config';
import type { Container } from '../framework/container';
import { optional } from '../framework/container';
import type { Scheduler } from '../framework/scheduler';
import { StorageRepository } from '../framework/storage';
import { OfflineStore } from '../data/providers';
import { OfflineBibles, type OfflineBibleStore } from '../data/offline';
import { toast } from '../shell/toasts';
import type { Stage } from '../shell/stage';
import { currentPlatform, isNativeDesktop, VERSION } from '../sharing/platform';
import { today } from '../schedules/days';
import { AppWindow } from '../windows/AppWindow';
import { NotificationService } from './NotificationService';
import { openExternal } from '../framework/opener';
import { checkReview, isOctober, remindDonation } from './prompts';
import { onDemand } from '../framework/onDemand';
import type { UpdatableBible } from './updates';


export class NotificationServiceProvider extends ServiceProvider {
  private stop: (() => void) | null = null;

  constructor(readonly host: boolean = isHost()) {
    super();
  }

  provides(): unknown[] {
    return [NotificationService, 'notification'];
  }

  override register(container: Container): void {
    if (!this.host) return;
    container.singleton(NotificationService, () => new NotificationService());
    container.alias('notification', NotificationService);
  }

  override boot(container: Container): void {
    if (!this.host) return;
    const service = container.make<NotificationService>(NotificationService);
    const hydrated = service.hydrate().catch((error: unknown) => {
      console.warn('Failed to read the notification permission.', error);
      return false;
    });
    const stage = optional<Stage>(container, 'stage');
    if (!stage) return;
    // Permission is asked once, the first time this window shows a screen other than the Bible.
    const check = () => {
      const screen = stage.getCurrentScreenName();
      if (screen === null || screen === 'screen-bible') return;
      this.stop?.();
      this.stop = null;
      void hydrated.then(() => (service.canNotify ? undefined : service.request())).catch((error: unknown) => console.warn('Failed to ask for notifications.', error));
    };
    this.stop = subscribe(stage, check);
  }

  override destroy(): void {
    this.stop?.();
    this.stop = null;
  }
}

// The update checks' code loads when a check first runs.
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
    notifications: optional<NotificationService>(container, 'notification'),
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
    notifications: optional<NotificationService>(container, 'notification'),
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

export class UpdateServiceProvider extends ServiceProvider {
  constructor(readonly host: boolean = isHost()) {
    super();
  }

  override boot(container: Container): void {
    if (!this.host || !AppWindow.current.isMain || !container.bound('scheduler')) return;
    const isNewInstall = async () => !!(await optional<{ isNewInstall(): Promise<boolean> }>(container, 'user')?.isNewInstall());
    container
      .make<Scheduler>('scheduler')
      .task('bible-updates', () => {
        void (async () => {
          if (await isNewInstall()) return;
          await bibleUpdateCheck(container);
        })().catch((error: unknown) => console.warn('Bible update check failed', error));
      })
      .immediately()
      .every(24, 'hours');
  }
}

const ReviewModal = onDemand(() => import('./PromptModals').then((m) => m.ReviewModal), 'ReviewModal');
const DonateModal = onDemand(() => import('./PromptModals').then((m) => m.DonateModal), 'DonateModal');

/** The shell's prompts: the two modals, and in the main window their tasks. */
export function registerPrompts(container: Container, stage: Stage): void {
  stage.register('modal-review', ReviewModal).register('modal-donate', DonateModal);
  if (!AppWindow.current.isMain || !container.bound('scheduler')) return;
  const scheduler = container.make<Scheduler>('scheduler');
  const storage = container.make(StorageRepository);
  const config = optional<ConfigRepository>(container, 'config');
  const user = () => optional<{ installedAt(): Promise<number>; isNewInstall(): Promise<boolean> }>(container, 'user');
  scheduler
    .task('donate', () => {
      void remindDonation({
        storage,
        isNewInstall: async () => !!(await user()?.isNewInstall()),
        notifications: optional<NotificationService>(container, 'notification'),
        donateLink: (config?.get('links.donate', null) as string | null) ?? null,
        pushDonate: () => {
          const windows = optional<{ run?: (service: string, method: string, ...args: unknown[]) => unknown }>(container, 'window');
          if (isNativeDesktop && typeof windows?.run === 'function') return windows.run('stage', 'pushModal', 'modal-donate');
          return stage.pushModal('modal-donate');
        },
      }).catch((error: unknown) => console.warn('Donation reminder failed', error));
    })
    .in(5, 'minutes')
    .when(() => isOctober())
    .unless(() => new Date().getDay() === 0);
  if (!isHost()) return;
  scheduler
    .task('review-prompt', () => {
      void checkReview({
        storage,
        installedAt: async () => (await user()?.installedAt()) ?? 0,
        storePage: (platform) => (config?.get(`links.store.${platform}`, null) as string | null) ?? null,
        platform: currentPlatform,
        pushReview: (url) => stage.pushModal('modal-review', { props: { url } }),
      }).catch((error: unknown) => console.warn('Review prompt failed', error));
    })
    .immediately()
    .every(1, 'hours');
}
