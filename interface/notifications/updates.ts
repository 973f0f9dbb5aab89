// Newer data and a newer program: the Bible update check offers to download again the offline
// translations the service has newer versions of; the application update check tells of a newer
// release for this platform.
import type { ApiClient } from '../data/ApiClient';
import { ApiRequest } from '../data/ApiRequest';
import { toast } from '../shell/toasts';
import { compareVersions } from './semver';
import type { NotificationService } from './NotificationService';

export interface BibleUpdateEntry {
  language: string;
  date: string;
}

export class BibleUpdateRequest extends ApiRequest<{ data: { language: string }[] }> {
  static override readonly requestName: string = 'BibleUpdateRequest';

  constructor(readonly bibles: BibleUpdateEntry[]) {
    super();
  }

  async online(client: ApiClient): Promise<{ data: { language: string }[] }> {
    const response = await client.POST('/bible/update', { body: JSON.stringify({ bibles: this.bibles }), headers: { 'Cache-Control': 'no-cache', 'Content-Type': 'application/json' } });
    return ApiRequest.readJson(response);
  }
}

export class AppUpdateRequest extends ApiRequest<{ data: { platform: string; semver: string }[] }> {
  static override readonly requestName: string = 'AppUpdateRequest';

  async online(client: ApiClient): Promise<{ data: { platform: string; semver: string }[] }> {
    return ApiRequest.readJson(await client.GET('/update'));
  }
}

export const BIBLE_UPDATES_TITLE = 'Bible Updates';

/** What the Bible check needs of one translation of the Bible store. */
export interface UpdatableBible {
  state: { language: string; downloadedAt?: string | null };
  language?: { localized?: string; name?: string } | null;
  languageName?: string;
  download(): Promise<unknown>;
}

export interface BibleUpdateContext {
  bibles(): Promise<UpdatableBible[]>;
  isDownloaded(language: string): Promise<boolean>;
  send(entries: BibleUpdateEntry[]): Promise<{ data: { language: string }[] }>;
  notifications: Pick<NotificationService, 'notify' | 'onAction'> | null;
  currentModalTitle(): string | null;
  confirm(options: { title: string; text: string; yesLabel: string; noLabel: string; yesAction: () => unknown }): void;
  today(): string;
}

/** A translation's display name: the localized language name, with its own name where they differ. */
export function displayName(bible: UpdatableBible): string {
  const localized = bible.language?.localized;
  const own = bible.language?.name;
  if (localized && own && localized !== own) return `${localized} (${own})`;
  return localized || own || bible.languageName || bible.state.language;
}

export async function checkBibleUpdates(context: BibleUpdateContext): Promise<boolean> {
  const kept = new Map<string, UpdatableBible>();
  for (const bible of await context.bibles()) {
    const language = bible.state.language;
    if (kept.has(language)) continue;
    let downloaded = false;
    try {
      downloaded = await context.isDownloaded(language);
    } catch {
      downloaded = false;
    }
    if (downloaded) kept.set(language, bible);
  }
  if (kept.size === 0) return false;
  const reply = await context.send([...kept.values()].map((b) => ({ language: b.state.language, date: b.state.downloadedAt || context.today() })));
  const languages = new Set((reply?.data ?? []).map((entry) => entry.language));
  if (languages.size === 0) return false;
  const all = await context.bibles();
  const targets = all.filter((b) => languages.has(b.state.language));
  const names = targets.map(displayName).join(', ');
  const showModal = () => {
    if (context.currentModalTitle() === BIBLE_UPDATES_TITLE) return;
    context.confirm({
      title: BIBLE_UPDATES_TITLE,
      text: `New versions are available for ${names}. Download them now?`,
      yesLabel: 'Update',
      noLabel: 'Later',
      yesAction: () => updateAll(targets),
    });
  };
  await context.notifications?.onAction({ id: 'bible-update', actions: [] }, showModal).catch(() => {});
  context.notifications?.notify({ title: BIBLE_UPDATES_TITLE, body: `New versions are available for ${names}.`, actionType: 'bible-update' });
  showModal();
  return true;
}

/** Downloads every translation again under one progress toast; a failed one is named at the end. */
export async function updateAll(targets: UpdatableBible[]): Promise<string> {
  const id = toast.loading('Updating Bibles…');
  const outcomes = await Promise.allSettled(targets.map((b) => b.download()));
  const failed = targets.filter((_, i) => outcomes[i].status === 'rejected');
  const text = failed.length === 0 ? 'Bibles updated' : `Couldn't update ${failed.map(displayName).join(', ')}`;
  toast.success(text, { id });
  return text;
}

export interface AppUpdateContext {
  send(): Promise<{ data: { platform: string; semver: string }[] }>;
  platform: string;
  version: string;
  storePage(platform: string): string | null;
  open(url: string): unknown;
  notifications: Pick<NotificationService, 'notify' | 'onAction'> | null;
  showToast(text: string, onClick: (() => unknown) | null): void;
}

/** The reply entry a build takes: iOS's on iOS, macOS's on macOS, and this desktop's own elsewhere. */
export function platformEntry(platform: string): string {
  if (platform === 'ios') return 'IOS';
  if (platform === 'macos') return 'MAC_OS';
  return platform.toUpperCase();
}

export async function checkAppUpdate(context: AppUpdateContext): Promise<boolean> {
  const reply = await context.send();
  const wanted = platformEntry(context.platform);
  const entry = (reply?.data ?? []).find((e) => e.platform === wanted);
  if (!entry) return false;
  if (compareVersions(entry.semver, context.version) <= 0) return false;
  const text = `Update available! ${entry.semver} is ready to install.`;
  // Only this platform's own store page: another platform's would not open here.
  const page = context.storePage(context.platform);
  const open = page ? () => context.open(page) : null;
  context.showToast(text, open);
  if (open) await context.notifications?.onAction({ id: 'update', actions: [{ id: 'update', title: 'Update', foreground: true }] }, open).catch(() => {});
  context.notifications?.notify({ title: 'Scrollwick', body: text, actionType: 'update' });
  return true;
}
