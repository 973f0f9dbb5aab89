// System notifications for the update checks, the donation reminder and, on phones, the Daily Word.
// On the desktop a notification is the page's own web notification, which the host shows through
// the desktop's notification service; one with a time in the future waits in this window until then.
import { invoke } from '../framework/bridge';

export interface ActionType {
  id: string;
  actions: { id: string; title: string; foreground?: boolean }[];
}

export interface NotificationRequest {
  id?: number;
  title: string;
  body?: string;
  timestamp?: Date | number | null;
  channel?: string | null;
  actionType?: string | null;
}

/** What the service needs of the platform: the web view's notifications and the host's commands. */
export interface NotificationPlatform {
  permission(): NotificationPermission | 'default';
  requestPermission(): Promise<NotificationPermission>;
  isPermissionGranted(): Promise<boolean>;
  show(title: string, options: { body?: string; tag?: string; data?: unknown }, onClick: () => void): { close(): void };
  cancel(ids: number[]): Promise<unknown>;
  now(): number;
  setTimer(run: () => void, ms: number): unknown;
  clearTimer(timer: unknown): void;
}

export const webNotifications: NotificationPlatform = {
  permission: () => (typeof Notification === 'undefined' ? 'denied' : Notification.permission),
  requestPermission: () => (typeof Notification === 'undefined' ? Promise.resolve('denied' as NotificationPermission) : Notification.requestPermission()),
  isPermissionGranted: async () => !!(await invoke<boolean>('plugin:notification|is_permission_granted')),
  show(title, options, onClick) {
    const notification = new Notification(title, options);
    notification.addEventListener('click', onClick);
    return notification;
  },
  cancel: (ids) => invoke('plugin:notification|cancel', { notifications: ids }),
  now: () => Date.now(),
  setTimer: (run, ms) => setTimeout(run, ms),
  clearTimer: (timer) => clearTimeout(timer as ReturnType<typeof setTimeout>),
};

// A browser timer holds at most about 24.8 days; a later moment is reached in steps.
const MAX_TIMER_MS = 2_147_483_647;

export class NotificationService {
  static readonly key = 'NotificationService';
  canNotify: boolean | null = null;
  actions = new Map<string, { type: ActionType; handler: (action?: string) => unknown }>();
  listening: Promise<void> | null = null;
  private shown = new Map<number, { close(): void }>();
  private waiting = new Map<number, unknown>();

  constructor(readonly platform: NotificationPlatform = webNotifications) {}

  async hydrate(): Promise<boolean> {
    const permission = this.platform.permission();
    this.canNotify = permission === 'default' ? await this.platform.isPermissionGranted() : permission === 'granted';
    return this.canNotify;
  }

  async request(): Promise<boolean> {
    this.canNotify = (await this.platform.requestPermission()) === 'granted';
    return this.canNotify;
  }

  notify(request: NotificationRequest): void {
    if (!this.canNotify) return;
    const at = request.timestamp === undefined || request.timestamp === null ? null : new Date(request.timestamp).getTime();
    const delay = at === null || Number.isNaN(at) ? 0 : at - this.platform.now();
    if (delay > 0) {
      this.schedule(request, at!);
      return;
    }
    this.show(request);
  }

  private schedule(request: NotificationRequest, at: number): void {
    const key = request.id ?? -1 - this.waiting.size;
    if (request.id !== undefined) this.clearWaiting(request.id);
    const step = () => {
      const left = at - this.platform.now();
      if (left > 0) {
        this.waiting.set(key, this.platform.setTimer(step, Math.min(left, MAX_TIMER_MS)));
        return;
      }
      this.waiting.delete(key);
      this.show(request);
    };
    step();
  }

  private show(request: NotificationRequest): void {
    const options: { body?: string; tag?: string; data?: unknown } = {};
    if (request.body !== undefined) options.body = request.body;
    if (request.id !== undefined) options.tag = String(request.id);
    options.data = { channelId: request.channel ?? undefined, actionTypeId: request.actionType ?? undefined };
    try {
      const shown = this.platform.show(request.title, options, () => this.perform(request.actionType ?? null));
      if (request.id !== undefined) this.shown.set(request.id, shown);
    } catch (error) {
      console.error('Failed to show a notification.', error);
    }
  }

  /** Runs the handler stored for the action type of a notification the user chose. */
  perform(actionTypeId: string | null, action?: string): void {
    const entry = actionTypeId === null ? undefined : this.actions.get(actionTypeId);
    if (!entry) return;
    try {
      void Promise.resolve(entry.handler(action)).catch((error: unknown) => console.error('A notification action failed.', error));
    } catch (error) {
      console.error('A notification action failed.', error);
    }
  }

  private clearWaiting(id: number): void {
    if (!this.waiting.has(id)) return;
    this.platform.clearTimer(this.waiting.get(id));
    this.waiting.delete(id);
  }

  async cancel(...ids: number[]): Promise<void> {
    for (const id of ids) {
      this.clearWaiting(id);
      this.shown.get(id)?.close();
      this.shown.delete(id);
    }
    await this.platform.cancel(ids);
  }

  /**
   * Stores a handler for an action type. The desktop's notifications carry no buttons, so a click
   * on the notification itself is the action: the listener is the notification's click.
   */
  async onAction(type: ActionType, handler: (action?: string) => unknown): Promise<void> {
    this.actions.set(type.id, { type, handler });
    this.listening ??= Promise.resolve();
    await this.listening;
  }
}
