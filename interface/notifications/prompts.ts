// The review prompt (a store review after a week of use, turning into an offer to send feedback
// by mail) and the October donation reminder: their tasks and dates. The modals are in PromptModals,
// loaded when one is first shown.
import { addDays, today } from '../schedules/days';
import type { NotificationService } from './NotificationService';
import { openExternal } from '../framework/opener';

export const REVIEW_FIRST_DELAY = 7;
export const REVIEW_REPEAT_DELAY = 7;
export const REVIEW_DECLINED_DELAY = 30;
export const DONATE_TEXT = 'With your support we can get Scrollwick into the hands of every person.';

const PLATFORM_LABELS: Record<string, string> = { ios: 'iOS', android: 'Android', macos: 'macOS', windows: 'Windows' };

export const platformLabel = (platform: string) => PLATFORM_LABELS[platform] ?? platform;

export function feedbackAddress(support: string, version: string, platform: string): string {
  const subject = `Scrollwick Feedback (v${version} on ${platformLabel(platform)})`;
  return `mailto:${support}?subject=${encodeURIComponent(subject)}`;
}

export interface PromptStorage {
  get(key: string, fallback?: unknown): Promise<unknown>;
  put(key: string, value: unknown): Promise<unknown>;
}

export interface ReviewContext {
  storage: PromptStorage;
  installedAt(): Promise<number>;
  storePage(platform: string): string | null;
  platform: string;
  pushReview(url: string): unknown;
  now?: () => number;
}

/** One review check: whether the prompt was shown. */
export async function checkReview(context: ReviewContext): Promise<boolean> {
  const now = context.now?.() ?? Date.now();
  if (await context.storage.get('reviewed', null)) return false;
  const stored = (await context.storage.get('review', null)) as { due?: unknown } | null;
  const installed = (await context.installedAt()) || now;
  let due = typeof stored?.due === 'string' ? stored.due : null;
  if (due === null) {
    due = addDays(today(installed), REVIEW_FIRST_DELAY);
    await context.storage.put('review', { due });
  }
  const link = context.storePage(context.platform);
  const day = today(now);
  if (day < due || !link) return false;
  await context.storage.put('review', { due: addDays(day, REVIEW_REPEAT_DELAY) });
  context.pushReview(context.platform === 'android' ? link : `${link}?action=write-review`);
  return true;
}

export interface DonateContext {
  storage: PromptStorage;
  isNewInstall(): Promise<boolean>;
  notifications: Pick<NotificationService, 'notify' | 'onAction'> | null;
  donateLink: string | null;
  pushDonate(): unknown;
  now?: () => number;
}

/** The donation reminder's run: whether it was shown. */
export async function remindDonation(context: DonateContext): Promise<boolean> {
  const day = today(context.now?.() ?? Date.now());
  if ((await context.storage.get('donate', null)) === day || (await context.isNewInstall())) return false;
  await context.storage.put('donate', day);
  const link = context.donateLink;
  if (link) await context.notifications?.onAction({ id: 'donate', actions: [] }, () => openExternal(link)).catch(() => {});
  context.notifications?.notify({ title: 'Support Scrollwick', body: DONATE_TEXT, actionType: 'donate' });
  context.pushDonate();
  return true;
}
