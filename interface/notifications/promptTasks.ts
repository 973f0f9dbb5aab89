// The review and donation prompts' tasks, as the main window runs them.
import type { ConfigRepository } from '../framework/config';
import { optional, type Container } from '../framework/container';
import { StorageRepository } from '../framework/storage';
import type { Stage } from '../shell/stage';
import { currentPlatform, isNativeDesktop } from '../framework/platform';
import type { NotificationService } from './NotificationService';
import { checkReview, remindDonation } from './prompts';

type User = { installedAt(): Promise<number>; isNewInstall(): Promise<boolean> };

export function offerDonation(container: Container, stage: Stage): Promise<boolean> {
  const config = optional<ConfigRepository>(container, 'config');
  return remindDonation({
    storage: container.make(StorageRepository),
    isNewInstall: async () => !!(await optional<User>(container, 'user')?.isNewInstall()),
    notifications: optional<NotificationService>(container, 'notification'),
    donateLink: (config?.get('links.donate', null) as string | null) ?? null,
    pushDonate: () => {
      const windows = optional<{ run?: (service: string, method: string, ...args: unknown[]) => unknown }>(container, 'window');
      if (isNativeDesktop && typeof windows?.run === 'function') return windows.run('stage', 'pushModal', 'modal-donate');
      return stage.pushModal('modal-donate');
    },
  });
}

export function offerReview(container: Container, stage: Stage): Promise<boolean> {
  const config = optional<ConfigRepository>(container, 'config');
  return checkReview({
    storage: container.make(StorageRepository),
    installedAt: async () => (await optional<User>(container, 'user')?.installedAt()) ?? 0,
    storePage: (platform) => (config?.get(`links.store.${platform}`, null) as string | null) ?? null,
    platform: currentPlatform,
    pushReview: (url) => stage.pushModal('modal-review', { props: { url } }),
  });
}
