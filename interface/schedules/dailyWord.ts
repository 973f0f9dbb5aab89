// When the Daily Word is offered: once a day but never on a Sunday, by the main window only, and
// not in a new installation's first days. On the desktop it opens in the tray popover; elsewhere
// (or when there is no tray) the sheet is pushed, unless a share or review modal is in the way.
import type { ScheduleStore } from './ScheduleStore';
import { today } from './days';

export const DAILY_WORD_KEY = 'daily-word';

export const DailyWordNotificationId = { DAILY_WORD_READY: 1, DAILY_WORD_START: 2 } as const;

export interface DailyWordStage {
  pushSheet(name: string, options?: { props?: Record<string, unknown> }): unknown;
  getCurrentModal(): { component: string } | null;
}

export interface DailyWordContext {
  storage: { get(key: string): Promise<unknown>; put(key: string, value: unknown): Promise<unknown> };
  isNewInstall(): Promise<boolean>;
  primaryLanguage(): string | null;
  store: Pick<ScheduleStore, 'setLanguage'>;
  stage: DailyWordStage;
  /** The window service's popover (tab): true once the tray popover shows that tab. */
  popover: ((tab: string) => Promise<boolean> | boolean) | null;
  now?: () => number;
}

export async function showDailyWord(stage: DailyWordStage, popover: DailyWordContext['popover']): Promise<boolean> {
  if (popover) {
    try {
      if (await popover('daily-word')) return true;
    } catch (error) {
      console.error('Failed to open the Daily Word in the tray.', error);
    }
  }
  const modal = stage.getCurrentModal()?.component ?? null;
  if (modal === 'share-modal' || modal === 'modal-review') return false;
  stage.pushSheet('sheet-daily-word');
  return true;
}

/** The task's run: whether the Daily Word was offered now. */
export async function offerDailyWord(context: DailyWordContext): Promise<boolean> {
  const day = today(context.now?.() ?? Date.now());
  if ((await context.storage.get(DAILY_WORD_KEY)) === day) return false;
  if (await context.isNewInstall()) return false;
  context.store.setLanguage(context.primaryLanguage() || 'eng');
  if (!(await showDailyWord(context.stage, context.popover))) return false;
  await context.storage.put(DAILY_WORD_KEY, day);
  return true;
}

export const isSunday = (now: number = Date.now()) => new Date(now).getDay() === 0;

/**
 * The body of the notification that tomorrow's words are ready, from the series of tomorrow's
 * plans (empty where a fetch failed).
 */
export function readyBody(series: string[]): string {
  const named = series.filter((s) => s !== '');
  if (named.length === 0) return 'Your Daily Word is ready.';
  if (named.length === 1) return `Your Daily Word in ${named[0]} is ready.`;
  const others = named.length - 1;
  return `Your Daily Word in ${named[0]} and +${others} ${others === 1 ? 'other' : 'others'} is ready.`;
}

export interface NotificationPort {
  cancel(ids: number[]): unknown;
  notify(notification: { title: string; id: number; body: string; timestamp: number }): unknown;
}

/**
 * Keeps the phone's local notification for tomorrow's Daily Word up to date. The desktop shows no
 * such notification, so there it returns at once.
 */
export async function refreshDailyWordNotification(
  store: Pick<ScheduleStore, 'active'>,
  notifications: NotificationPort | null,
  phone: boolean,
  now: number = Date.now(),
): Promise<void> {
  if (!phone || !notifications) return;
  const tomorrow = new Date(now + 86_400_000);
  const plans = store.active(tomorrow.getTime());
  let id: number = DailyWordNotificationId.DAILY_WORD_START;
  let body = 'Start a new Daily Word schedule.';
  if (plans.length > 0) {
    const series = await Promise.all(plans.map((p) => p.for(tomorrow.getTime()).then((item) => item.series, () => '')));
    id = DailyWordNotificationId.DAILY_WORD_READY;
    body = readyBody(series);
  }
  await notifications.cancel([DailyWordNotificationId.DAILY_WORD_READY, DailyWordNotificationId.DAILY_WORD_START]);
  tomorrow.setMinutes(0, 0, 0);
  await notifications.notify({ title: 'Daily Word', id, body, timestamp: tomorrow.getTime() });
}
