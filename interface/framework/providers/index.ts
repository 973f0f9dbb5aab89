import { ServiceProvider } from '../application';
import type { Container } from '../container';
import { ConfigRepository } from '../config';
import { LogManager } from '../log';
import { Scheduler } from '../scheduler';
import { LocalStorageDriver, PRESERVED_KEYS, StorageRepository } from '../storage';

export class LogServiceProvider extends ServiceProvider {
  override register(container: Container): void {
    container.singleton('log', (c: Container) => LogManager.fromConfig(c.make<ConfigRepository>('config')));
    container.singleton(LogManager, (c: Container) => c.make('log'));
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
