import { ServiceProvider } from '../application';
import type { Container } from '../container';
import { ConfigRepository } from '../config';
import type { LogDriver } from '../log';
import { loadOnce } from '../onDemand';
import { Scheduler } from '../scheduler';
import { LocalStorageDriver, PRESERVED_KEYS, StorageRepository } from '../storage';

const LEVELS = ['debug', 'info', 'warn', 'error'] as const;

/**
 * The window's log "log": its drivers, made from the configuration, load with the first entry;
 * entries written before that wait for them and are written in order.
 */
export function deferredLog(config: ConfigRepository): LogDriver {
  const manager = loadOnce(() => import('../log').then((m) => m.LogManager.fromConfig(config)));
  const log = {} as LogDriver;
  for (const level of LEVELS) {
    log[level] = (message, ...context: unknown[]) => {
      manager().then(
        (drivers) => drivers[level](message, ...context),
        (error: unknown) => console.error('Failed to load the log.', error, message, ...context),
      );
    };
  }
  return log;
}

export class LogServiceProvider extends ServiceProvider {
  override register(container: Container): void {
    container.singleton('log', (c: Container) => deferredLog(c.make<ConfigRepository>('config')));
  }
}

/** The window's scheduler, tested once a second from boot until the application stops. */
export class SchedulerServiceProvider extends ServiceProvider {
  static readonly TICK = 1000;
  ticker: ReturnType<typeof setInterval> | null = null;

  override register(container: Container): void {
    container.singleton('scheduler', () => new Scheduler());
    container.singleton(Scheduler, (c: Container) => c.make('scheduler'));
  }

  override boot(container: Container): void {
    const scheduler = container.make<Scheduler>('scheduler');
    this.ticker = setInterval(() => scheduler.run(), SchedulerServiceProvider.TICK);
  }

  override destroy(): void {
    if (this.ticker !== null) clearInterval(this.ticker);
    this.ticker = null;
  }
}

export class StorageServiceProvider extends ServiceProvider {
  override register(container: Container): void {
    container.singleton(StorageRepository, () => new StorageRepository(new LocalStorageDriver()).preserveKeys(PRESERVED_KEYS));
    container.alias('storage', StorageRepository);
  }
}
