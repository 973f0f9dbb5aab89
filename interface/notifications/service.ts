// The notification service "notification", booted once the window's first chapter is on screen.
import { subscribe } from 'valtio/vanilla';
import { optional, type Container } from '../framework/container';
import type { Stage } from '../shell/stage';
import { NotificationService } from './NotificationService';

export function bootNotifications(container: Container): () => void {
  container.singleton(NotificationService, () => new NotificationService());
  container.alias('notification', NotificationService);
  const service = container.make<NotificationService>(NotificationService);
  const hydrated = service.hydrate().catch((error: unknown) => {
    console.warn('Failed to read the notification permission.', error);
    return false;
  });
  const stage = optional<Stage>(container, 'stage');
  if (!stage) return () => {};
  // Permission is asked once, the first time this window shows a screen other than the Bible.
  let stop: (() => void) | null = null;
  const check = () => {
    const screen = stage.getCurrentScreenName();
    if (screen === null || screen === 'screen-bible') return;
    stop?.();
    stop = null;
    void hydrated.then(() => (service.canNotify ? undefined : service.request())).catch((error: unknown) => console.warn('Failed to ask for notifications.', error));
  };
  stop = subscribe(stage, check);
  // The window may have left the Bible before this code loaded.
  check();
  return () => stop?.();
}
