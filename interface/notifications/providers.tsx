// The notification service "notification" (inside the host only), the update checks' task, and the
// review and donation prompts that the shell schedules in the main window.
import { ServiceProvider } from '../framework/application';
import { isHost } from '../framework/bridge';
import type { Container } from '../framework/container';
import { optional } from '../framework/container';
import type { Scheduler } from '../framework/scheduler';
import type { Stage } from '../shell/stage';
import { AppWindow } from '../windows/AppWindow';
import { onDemand } from '../framework/onDemand';
import { bootLater, whenStarted } from '../framework/later';

export class NotificationServiceProvider extends ServiceProvider {
  private stops: (() => void)[] = [];

  constructor(readonly host: boolean = isHost()) {
    super();
  }

  // The service's code loads after the first chapter, or when first awaited.
  override register(container: Container): void {
    if (!this.host) return;
    bootLater(container, ['notification'], () => import('./service').then((m) => m.bootNotifications), 'the notifications', this.stops);
  }

  override destroy(): void {
    for (const stop of this.stops.splice(0)) stop();
  }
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
          await whenStarted();
          if (await isNewInstall()) return;
          const { bibleUpdateCheck } = await import('./checks');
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
  // What the tasks do loads when they first run.
  const tasks = () => import('./promptTasks');
  scheduler
    .task('donate', () => {
      void tasks()
        .then(({ offerDonation }) => offerDonation(container, stage))
        .catch((error: unknown) => console.warn('Donation reminder failed', error));
    })
    .in(5, 'minutes')
    .when(() => new Date().getMonth() === 9)
    .unless(() => new Date().getDay() === 0);
  if (!isHost()) return;
  scheduler
    .task('review-prompt', () => {
      void whenStarted()
        .then(tasks)
        .then(({ offerReview }) => offerReview(container, stage))
        .catch((error: unknown) => console.warn('Review prompt failed', error));
    })
    .immediately()
    .every(1, 'hours');
}
