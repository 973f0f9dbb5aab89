import { Container, getContainer, resolveService, setContainer, type Identifier } from './container';
import { resetStart } from './later';
import { ConfigRepository, createConfigRepository, deepMerge, isPlainObject, type ConfigTree } from './config';

/* eslint-disable @typescript-eslint/no-explicit-any */

/** The base of every provider: `register` only binds; `boot` may look services up and start work. */
export class ServiceProvider {
  register(container: Container): void {
    void container;
  }
  boot(container: Container): void | Promise<void> {
    void container;
  }
  destroy(container: Container): void | Promise<void> {
    void container;
  }
}

/** A provider registered and booted only when one of the identifiers it provides is first made. */
export class DeferredServiceProvider extends ServiceProvider {
  provides(): Identifier[] {
    return [];
  }
}

/** First in every run: the run's configuration repository under "config" and its type. */
export class ConfigServiceProvider extends ServiceProvider {
  constructor(readonly repository: ConfigRepository) {
    super();
  }

  override register(container: Container): void {
    container.instance('config', this.repository);
    container.instance(ConfigRepository, this.repository);
  }
}

export interface ApplicationOptions {
  basePath: string;
  container: { factory?: () => Container } | undefined;
  config: ConfigTree;
}

export interface RunningApplication {
  container: Container;
  stop: () => void;
}

type ProviderType = new () => ServiceProvider;

function isClassSyntax(value: unknown): value is ProviderType {
  return typeof value === 'function' && /^class[\s{]/.test(Function.prototype.toString.call(value));
}

function isProviderInstance(value: unknown): value is ServiceProvider {
  if (value instanceof ServiceProvider) return true;
  return (
    typeof value === 'object' &&
    value !== null &&
    typeof (value as ServiceProvider).register === 'function' &&
    typeof (value as ServiceProvider).boot === 'function'
  );
}

export class Application {
  providers: ServiceProvider[] = [];
  options: ApplicationOptions;

  constructor(options: Partial<ApplicationOptions> = {}) {
    this.options = {
      basePath: options.basePath ?? './',
      container: options.container,
      config: options.config ?? {},
    };
  }

  static configure(options: string | Partial<ApplicationOptions> = './'): Application {
    return new Application(typeof options === 'string' ? { basePath: options } : options);
  }

  static use(x: unknown): Application {
    return Application.configure().use(x);
  }

  static make<T = any>(id: Identifier<T>): T {
    return resolveService(id);
  }

  use(x: unknown): this {
    if (Array.isArray(x)) {
      for (const each of x) this.use(each);
    } else if (isClassSyntax(x)) {
      this.use(new x());
    } else if (isProviderInstance(x)) {
      this.providers.push(x);
    } else if (typeof x === 'function') {
      throw new Error('Application.use() cannot accept a plain function; pass a class, an instance, or a config object.');
    } else if (typeof x === 'object' && x !== null) {
      deepMerge(this.options.config, isPlainObject(x) ? x : { ...x });
    }
    return this;
  }

  withProviders(list: unknown[]): this {
    return this.use(list);
  }

  getConfigItems(): ConfigRepository {
    return createConfigRepository(this.options.basePath, this.options.config);
  }

  createContainer(): Container {
    return this.options.container?.factory?.() ?? new Container();
  }

  run(): RunningApplication {
    const container = this.createContainer();
    setContainer(container);
    container.instance('app', container);

    const providers: ServiceProvider[] = [new ConfigServiceProvider(this.getConfigItems()), ...this.providers];
    const booted: ServiceProvider[] = [];

    const setAside = new Map<Identifier, DeferredServiceProvider>();
    for (const provider of providers) {
      if (provider instanceof DeferredServiceProvider) {
        for (const id of provider.provides()) setAside.set(id, provider);
      }
    }
    const deferred = new Set(setAside.values());
    if (setAside.size > 0) {
      const make = container.make.bind(container);
      container.make = <T>(id: Identifier<T>): T => {
        const provider = setAside.get(id);
        if (provider) {
          for (const provided of provider.provides()) setAside.delete(provided);
          provider.register(container);
          provider.boot(container);
          booted.push(provider);
        }
        return make(id);
      };
    }

    const active = providers.filter((provider) => !deferred.has(provider as DeferredServiceProvider));
    for (const provider of active) provider.register(container);
    // Boots are not awaited: each runs to its first wait, then the next begins.
    for (const provider of active) {
      provider.boot(container);
      booted.push(provider);
    }

    let stopped = false;
    const stop = (): void => {
      if (stopped) return;
      stopped = true;
      if (typeof window !== 'undefined') window.removeEventListener('beforeunload', stop);
      for (const provider of [...booted].reverse()) provider.destroy(container);
      container.flush();
      resetStart();
      if (getContainer() === container) setContainer(null);
    };
    if (typeof window !== 'undefined') window.addEventListener('beforeunload', stop);
    return { container, stop };
  }
}
