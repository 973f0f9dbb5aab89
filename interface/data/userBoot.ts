import { RequestFailedError } from './errors';
import type { Logger } from './ports';
import type { UserService } from './UserService';

export interface StageWatch {
  subscribe(callback: () => void): () => void;
  getCurrentScreenName(): string | null;
}

export interface UserBootDeps {
  logger: Logger;
  stage?: StageWatch | null;
  /** The document whose "visibilitychange" re-syncs push; none outside a page. */
  document?: Pick<Document, 'addEventListener' | 'removeEventListener' | 'visibilityState'> | null;
}

/**
 * What a window does with its user service when its interface boots: register, keep push in step
 * (phones only), and ask for push permission once the installation is no longer new.
 * Answers a function that undoes the subscriptions.
 */
export function bootUserService(user: UserService, deps: UserBootDeps): () => void {
  const { logger } = deps;
  const describe = (error: unknown) => describeFailure(error, user.credentials()?.token);

  const boot = user.ensureRegistered();
  boot.catch((error) => logger.error('Failed to register.', describe(error)));
  boot
    .then(() => user.syncPush())
    .catch((error) => logger.warn('Push sync failed.', describe(error)));

  const undo: Array<() => void> = [];

  const stage = deps.stage;
  if (stage) {
    let screen = stage.getCurrentScreenName();
    let unsubscribe: (() => void) | null = null;
    unsubscribe = stage.subscribe(() => {
      const previous = screen;
      screen = stage.getCurrentScreenName();
      if (previous !== 'screen-bible' || screen === 'screen-bible') return;
      void user
        .isNewInstall()
        .then(async (isNew) => {
          if (isNew || !unsubscribe) return;
          unsubscribe();
          unsubscribe = null;
          await boot;
          await user.registerPush();
        })
        .catch((error) => logger.warn('Push registration failed.', describe(error)));
    });
    undo.push(() => {
      unsubscribe?.();
      unsubscribe = null;
    });
  }

  const doc = deps.document;
  if (doc) {
    const onVisibility = () => {
      if (doc.visibilityState !== 'visible') return;
      user.syncPush().catch((error) => logger.warn('Push sync failed.', describe(error)));
    };
    doc.addEventListener('visibilitychange', onVisibility);
    undo.push(() => doc.removeEventListener('visibilitychange', onVisibility));
  }

  return () => undo.forEach((fn) => fn());
}

/**
 * A failure as it may be logged: its name, message and status only. The answer's body and the
 * error object itself stay out of the log, and the registration token is blotted out should any
 * message carry it.
 */
export function describeFailure(
  error: unknown,
  secret?: string | null,
): { name: string; message: string; status?: number } {
  const redact = (text: string) => (secret ? text.split(secret).join('[redacted]') : text);
  if (error instanceof Error) {
    const out: { name: string; message: string; status?: number } = {
      name: error.name,
      message: redact(error.message),
    };
    if (error instanceof RequestFailedError) out.status = error.status;
    return out;
  }
  return { name: 'Error', message: redact(String(error)) };
}
