import { ConfigRepository } from './config';

export const LOG_LEVELS = ['debug', 'info', 'warn', 'error'] as const;
export type LogLevel = (typeof LOG_LEVELS)[number];

export type DriverCreator<D> = (config: ConfigRepository) => D;

/** Owns named drivers, made ready up front or created on first use, one of them active. */
export class DriverManager<D> {
  drivers: Map<string, D>;
  customCreators = new Map<string, DriverCreator<D>>();
  active: string;
  config: ConfigRepository;

  constructor(drivers: Map<string, D> | Record<string, D> = {}, active = 'default', config?: ConfigRepository) {
    this.drivers = new Map(drivers instanceof Map ? drivers : Object.entries(drivers));
    this.config = config ?? new ConfigRepository();
    this.active = this.drivers.has(active) ? active : this.defaultDriverName;
  }

  get defaultDriverName(): string {
    const first = this.drivers.keys().next();
    return first.done ? 'default' : first.value;
  }

  get driverType(): string {
    return 'Driver';
  }

  extend(name: string, creator: DriverCreator<D>): this {
    this.customCreators.set(name, creator);
    return this;
  }

  use(name: string): this {
    this.resolve(name);
    this.active = name;
    return this;
  }

  createDriver(driver: D): D {
    return driver;
  }

  resolve(name: string): D {
    const ready = this.drivers.get(name);
    if (ready !== undefined) return ready;
    const creator = this.customCreators.get(name);
    if (!creator) throw new Error(`${this.driverType} [${name}] is not defined.`);
    const driver = this.createDriver(creator(this.config));
    this.drivers.set(name, driver);
    return driver;
  }

  driver(): D {
    return this.resolve(this.active);
  }
}

export interface LogDriver {
  debug(message: unknown, context?: unknown): void;
  info(message: unknown, context?: unknown): void;
  warn(message: unknown, context?: unknown): void;
  error(message: unknown, context?: unknown): void;
}

export class ConsoleLogDriver implements LogDriver {
  private readonly threshold: number;

  constructor(level: string = 'debug') {
    // A level outside the list lets every entry through.
    this.threshold = Math.max(0, LOG_LEVELS.indexOf(level as LogLevel));
  }

  private write(level: LogLevel, message: unknown, context: unknown, hasContext: boolean): void {
    if (LOG_LEVELS.indexOf(level) < this.threshold) return;
    if (hasContext) console[level](message, context);
    else console[level](message);
  }

  debug(message: unknown, ...context: unknown[]): void {
    this.write('debug', message, context[0], context.length > 0 && context[0] !== undefined);
  }
  info(message: unknown, ...context: unknown[]): void {
    this.write('info', message, context[0], context.length > 0 && context[0] !== undefined);
  }
  warn(message: unknown, ...context: unknown[]): void {
    this.write('warn', message, context[0], context.length > 0 && context[0] !== undefined);
  }
  error(message: unknown, ...context: unknown[]): void {
    this.write('error', message, context[0], context.length > 0 && context[0] !== undefined);
  }
}

export class NullLogDriver implements LogDriver {
  debug(): void {}
  info(): void {}
  warn(): void {}
  error(): void {}
}

/** Passes every entry to each member; one member's failure does not keep it from the others. */
export class StackLogDriver implements LogDriver {
  constructor(public drivers: LogDriver[] = []) {}

  private each(level: LogLevel, message: unknown, context: unknown[]): void {
    for (const driver of this.drivers) {
      try {
        driver[level](message, ...context);
      } catch {
        // a failing destination must not silence the rest
      }
    }
  }

  debug(message: unknown, ...context: unknown[]): void {
    this.each('debug', message, context);
  }
  info(message: unknown, ...context: unknown[]): void {
    this.each('info', message, context);
  }
  warn(message: unknown, ...context: unknown[]): void {
    this.each('warn', message, context);
  }
  error(message: unknown, ...context: unknown[]): void {
    this.each('error', message, context);
  }
}

export class LogManager extends DriverManager<LogDriver> implements LogDriver {
  override get driverType(): string {
    return 'Log driver';
  }

  static fromConfig(config: ConfigRepository): LogManager {
    const manager = new LogManager({}, String(config.get('logging.default', 'console')), config);
    manager.active = String(config.get('logging.default', 'console'));
    manager.extend('console', (c) => new ConsoleLogDriver(String(c.get('logging.drivers.console.level', 'debug'))));
    manager.extend('null', () => new NullLogDriver());
    manager.extend('stack', (c) => {
      const names = c.get('logging.drivers.stack.drivers', []);
      const list = Array.isArray(names) ? names.filter((name) => name !== 'stack') : [];
      return new StackLogDriver(list.map((name: unknown) => manager.resolve(String(name))));
    });
    return manager;
  }

  debug(message: unknown, ...context: unknown[]): void {
    this.driver().debug(message, ...context);
  }
  info(message: unknown, ...context: unknown[]): void {
    this.driver().info(message, ...context);
  }
  warn(message: unknown, ...context: unknown[]): void {
    this.driver().warn(message, ...context);
  }
  error(message: unknown, ...context: unknown[]): void {
    this.driver().error(message, ...context);
  }
}
