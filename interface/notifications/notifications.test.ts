import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { NotificationService, type NotificationPlatform } from './NotificationService';
import { checkReview, feedbackAddress, remindDonation } from './prompts';
import { compareVersions } from './semver';
import { checkAppUpdate, checkBibleUpdates, type UpdatableBible } from './updates';

vi.mock('../shell/toasts', () => ({ toast: Object.assign(vi.fn(), { loading: vi.fn(() => 't1'), success: vi.fn(), error: vi.fn() }) }));

describe('compareVersions', () => {
  test.each([
    ['3.8.10', '3.8.2', 1],
    ['3.9.0-beta.1', '3.8.2', 1],
    ['3.9.0-beta.1', '3.9.0', -1],
    ['3.8.2', '3.8.2', 0],
    ['v3.8.2', '=3.8.2', 0],
    ['3.8', '3.8.0', 0],
    ['3', '3.0.1', -1],
    ['3.x', '3.9.7', 0],
    ['1.0.0-alpha', '1.0.0-alpha.1', -1],
    ['1.0.0-alpha.beta', '1.0.0-beta', -1],
    ['1.0.0-beta.2', '1.0.0-beta.11', -1],
    ['1.0.0-rc.1', '1.0.0-beta.11', 1],
    ['1.0.0+build.5', '1.0.0', 0],
  ])('%s against %s', (a, b, sign) => {
    expect(Math.sign(compareVersions(a, b))).toBe(sign);
  });

  test('a text that is no version fails', () => {
    expect(() => compareVersions('latest', '3.8.2')).toThrow('Invalid version: latest');
  });
});

function fakePlatform(permission: NotificationPermission | 'default' = 'granted') {
  const shown: { title: string; options: Record<string, unknown>; click: () => void; closed: boolean }[] = [];
  const platform: NotificationPlatform & { shown: typeof shown; cancelled: number[][] } = {
    shown,
    cancelled: [],
    permission: () => permission,
    requestPermission: async () => 'granted',
    isPermissionGranted: async () => false,
    show(title, options, click) {
      const entry = { title, options, click, closed: false };
      shown.push(entry);
      return { close: () => (entry.closed = true) };
    },
    cancel: async (ids) => void platform.cancelled.push(ids),
    now: () => Date.now(),
    setTimer: (run, ms) => setTimeout(run, ms),
    clearTimer: (t) => clearTimeout(t as ReturnType<typeof setTimeout>),
  };
  return platform;
}

describe('NotificationService', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  test('nothing shows before the permission is known or once it is refused', async () => {
    const platform = fakePlatform('default');
    const service = new NotificationService(platform);
    service.notify({ title: 'early' });
    await service.hydrate();
    service.notify({ title: 'refused' });
    expect([service.canNotify, platform.shown.length]).toEqual([false, 0]);
    await service.request();
    service.notify({ title: 'granted' });
    expect(platform.shown.map((n) => n.title)).toEqual(['granted']);
  });

  test('a future notification waits for its time, a past one shows at once, a cancelled one never', async () => {
    const platform = fakePlatform();
    const service = new NotificationService(platform);
    await service.hydrate();
    service.notify({ id: 1, title: 'later', body: 'b', timestamp: Date.now() + 3_600_000, actionType: 'donate' });
    service.notify({ id: 2, title: 'past', timestamp: Date.now() - 3_600_000 });
    service.notify({ id: 3, title: 'cancelled', timestamp: Date.now() + 60_000 });
    expect(platform.shown.map((n) => n.title)).toEqual(['past']);
    await service.cancel(3, 2);
    expect(platform.shown[0].closed).toBe(true);
    expect(platform.cancelled).toEqual([[3, 2]]);
    vi.advanceTimersByTime(3_600_000);
    expect(platform.shown.map((n) => [n.title, n.options.tag, n.options.body])).toEqual([
      ['past', '2', undefined],
      ['later', '1', 'b'],
    ]);
  });

  test('choosing a notification runs the handler of its action type; a later one for the type replaces it', async () => {
    const service = new NotificationService(fakePlatform());
    await service.hydrate();
    const calls: string[] = [];
    await service.onAction({ id: 'update', actions: [] }, () => calls.push('first'));
    await service.onAction({ id: 'update', actions: [] }, () => calls.push('second'));
    await service.onAction({ id: 'donate', actions: [] }, () => calls.push('donate'));
    service.notify({ title: 'u', actionType: 'update' });
    service.notify({ title: 'x', actionType: 'unknown' });
    for (const n of (service.platform as ReturnType<typeof fakePlatform>).shown) n.click();
    expect(calls).toEqual(['second']);
    expect([...service.actions.keys()]).toEqual(['update', 'donate']);
  });
});

const bible = (language: string, downloadedAt: string | null, fail = false): UpdatableBible & { downloads: number } => ({
  state: { language, downloadedAt },
  language: { localized: language === 'spa' ? 'Spanish' : 'English', name: language === 'spa' ? 'Español' : 'English' },
  downloads: 0,
  async download() {
    this.downloads++;
    if (fail) throw new Error('no');
  },
});

describe('checkBibleUpdates', () => {
  const context = (bibles: UpdatableBible[], reply: string[], modalTitle: string | null = null) => {
    const sent: unknown[] = [];
    const modals: { title: string; text: string; yesAction: () => unknown }[] = [];
    const notified: unknown[] = [];
    return {
      sent,
      modals,
      notified,
      ctx: {
        bibles: async () => bibles,
        isDownloaded: async (language: string) => language !== 'heb',
        send: async (entries: unknown) => (sent.push(entries), { data: reply.map((language) => ({ language })) }),
        notifications: { notify: (n: unknown) => void notified.push(n), onAction: async () => {} },
        currentModalTitle: () => modalTitle,
        confirm: (m: { title: string; text: string; yesAction: () => unknown }) => void modals.push(m),
        today: () => '2026-12-16',
      },
    };
  };

  test('each downloaded language is asked once, with today for a missing download date', async () => {
    const { ctx, sent, modals, notified } = context([bible('eng', '2026-01-01'), bible('eng', '2025-01-01'), bible('spa', null), bible('heb', null)], ['spa']);
    expect(await checkBibleUpdates(ctx)).toBe(true);
    expect(sent).toEqual([[{ language: 'eng', date: '2026-01-01' }, { language: 'spa', date: '2026-12-16' }]]);
    expect(notified).toEqual([{ title: 'Bible Updates', body: 'New versions are available for Spanish (Español).', actionType: 'bible-update' }]);
    expect(modals[0].text).toBe('New versions are available for Spanish (Español). Download them now?');
  });

  test('an empty reply offers nothing; an open "Bible Updates" modal is not stacked again', async () => {
    const empty = context([bible('eng', null)], []);
    expect(await checkBibleUpdates(empty.ctx)).toBe(false);
    expect(empty.notified).toEqual([]);
    const open = context([bible('eng', null)], ['eng'], 'Bible Updates');
    expect(await checkBibleUpdates(open.ctx)).toBe(true);
    expect([open.notified.length, open.modals.length]).toEqual([1, 0]);
  });

  test('"Update" downloads every one and names those that failed', async () => {
    const good = bible('eng', null);
    const bad = bible('spa', null, true);
    const { ctx, modals } = context([good, bad], ['eng', 'spa']);
    await checkBibleUpdates(ctx);
    const { toast } = await import('../shell/toasts');
    await modals[0].yesAction();
    expect([good.downloads, bad.downloads]).toEqual([1, 1]);
    expect(toast.success).toHaveBeenCalledWith("Couldn't update Spanish (Español)", { id: 't1' });
  });
});

describe('checkAppUpdate', () => {
  const run = async (platform: string, releases: Record<string, string>) => {
    const toasts: string[] = [];
    const offered = await checkAppUpdate({
      send: async () => ({ data: Object.entries(releases).map(([p, semver]) => ({ platform: p, semver })) }),
      platform,
      version: '3.8.2',
      storePage: (p) => ({ macos: 'macappstore://x', ios: 'itms-apps://x' })[p] ?? null,
      open: () => {},
      notifications: null,
      showToast: (text) => void toasts.push(text),
    });
    return [offered, toasts] as const;
  };

  test.each([
    ['linux', { LINUX: '3.9.0', MAC_OS: '4.0.0' }, true, ['Update available! 3.9.0 is ready to install.']],
    ['linux', { MAC_OS: '4.0.0', IOS: '4.0.0' }, false, []],
    ['macos', { MAC_OS: '3.8.2' }, false, []],
    ['ios', { IOS: '3.8.10' }, true, ['Update available! 3.8.10 is ready to install.']],
  ])('on %s with %j', async (platform, releases, offered, toasts) => {
    expect(await run(platform, releases)).toEqual([offered, toasts]);
  });
});

describe('the review prompt', () => {
  const storage = (initial: Record<string, unknown> = {}) => {
    const data = new Map(Object.entries(initial));
    return { data, get: async (k: string, f: unknown = null) => (data.has(k) ? data.get(k) : f), put: async (k: string, v: unknown) => void data.set(k, v) };
  };
  const day = (text: string, hour = 10) => new Date(`${text}T${String(hour).padStart(2, '0')}:00:00`).getTime();

  test('a week after installation, then every week until answered; never without a store page', async () => {
    const store = storage();
    const pushed: string[] = [];
    const check = (now: number, platform = 'macos') =>
      checkReview({ storage: store, installedAt: async () => day('2026-10-03'), storePage: (p) => (p === 'windows' || p === 'linux' ? null : `store:${p}`), platform, pushReview: (u) => void pushed.push(u), now: () => now });
    expect(await check(day('2026-10-09', 23))).toBe(false);
    expect(store.data.get('review')).toEqual({ due: '2026-10-10' });
    expect(await check(day('2026-10-10', 0))).toBe(true);
    expect(store.data.get('review')).toEqual({ due: '2026-10-17' });
    expect(await check(day('2026-10-16'))).toBe(false);
    expect(await check(day('2026-10-17'), 'android')).toBe(true);
    expect(pushed).toEqual(['store:macos?action=write-review', 'store:android']);
    expect(await check(day('2026-12-01'), 'windows')).toBe(false);
    store.data.set('reviewed', true);
    expect(await check(day('2026-12-01'))).toBe(false);
  });

  test('an installation of unknown time counts from the first check', async () => {
    const store = storage();
    await checkReview({ storage: store, installedAt: async () => 0, storePage: () => null, platform: 'windows', pushReview: () => {}, now: () => day('2026-05-05') });
    expect(store.data.get('review')).toEqual({ due: '2026-05-12' });
  });

  test('the donation reminder shows once a day and not on a new installation', async () => {
    const store = storage();
    const shown: string[] = [];
    const remind = (isNew = false) =>
      remindDonation({ storage: store, isNewInstall: async () => isNew, notifications: null, donateLink: 'https://x/donate', pushDonate: () => void shown.push('modal'), now: () => day('2026-10-12') });
    expect(await remind(true)).toBe(false);
    expect(await remind()).toBe(true);
    expect(await remind()).toBe(false);
    expect([shown, store.data.get('donate')]).toEqual([['modal'], '2026-10-12']);
  });

  test('the feedback mail names the version and platform in its subject', () => {
    expect(feedbackAddress('help@x.org', '3.8.2', 'macos')).toBe('mailto:help@x.org?subject=Scrollwick%20Feedback%20(v3.8.2%20on%20macOS)');
    expect(feedbackAddress('help@x.org', '3.8.2', 'linux')).toBe('mailto:help@x.org?subject=Scrollwick%20Feedback%20(v3.8.2%20on%20linux)');
  });
});
