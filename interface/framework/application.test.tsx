// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, createElement, StrictMode, useState, type ReactNode } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { Application, DeferredServiceProvider, ServiceProvider } from './application';
import { getContainer, setContainer, type Container } from './container';
import { config } from './config';
import { ContextProvider, useReactiveService, useService } from './react';
import { ErrorBoundary } from './ErrorBoundary';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

afterEach(() => setContainer(null));

function recorder() {
  const log: string[] = [];
  const provider = (name: string, extra: Partial<ServiceProvider> = {}) =>
    Object.assign(new (class extends ServiceProvider {})(), {
      register: () => log.push(`register ${name}`),
      boot: () => log.push(`boot ${name}`),
      destroy: () => log.push(`destroy ${name}`),
      ...extra,
    });
  return { log, provider };
}

describe('Application run', () => {
  it('registers every provider before booting any, and destroys in reverse', () => {
    const { log, provider } = recorder();
    const { container, stop } = Application.use([provider('a'), provider('b')]).run();
    expect(log).toEqual(['register a', 'register b', 'boot a', 'boot b']);
    expect(container.make('app')).toBe(container);
    expect(getContainer()).toBe(container);
    stop();
    expect(log.slice(4)).toEqual(['destroy b', 'destroy a']);
    expect(getContainer()).toBeNull();
    expect(container.bound('config')).toBe(false);
    stop();
    expect(log).toHaveLength(6);
  });

  it('does not await asynchronous boot work', async () => {
    const done: string[] = [];
    const waiting = (name: string) =>
      Object.assign(new ServiceProvider(), {
        boot: async () => {
          await Promise.resolve();
          done.push(name);
        },
      });
    Application.use([waiting('first'), waiting('second')]).run();
    expect(done).toEqual([]);
    await Promise.resolve();
    await Promise.resolve();
    expect(done).toEqual(['first', 'second']);
  });

  it('lets an earlier boot make a service that a later provider registers', () => {
    let found: unknown;
    const early = Object.assign(new ServiceProvider(), { boot: (c: Container) => (found = c.make('late')) });
    const late = Object.assign(new ServiceProvider(), { register: (c: Container) => c.instance('late', 'here') });
    Application.use([early, late]).run();
    expect(found).toBe('here');
  });

  it('registers and boots a deferred provider at the first make of its identifier, once', () => {
    const { log, provider } = recorder();
    class Lazy extends DeferredServiceProvider {
      override provides() {
        return ['lazy'];
      }
      override register(c: Container) {
        log.push('register lazy');
        c.singleton('lazy', () => ({}));
      }
      override boot() {
        log.push('boot lazy');
      }
      override destroy() {
        log.push('destroy lazy');
      }
    }
    const { container, stop } = Application.use([provider('a'), new Lazy(), provider('b')]).run();
    expect(log).toEqual(['register a', 'register b', 'boot a', 'boot b']);
    container.make('lazy');
    container.make('lazy');
    expect(log.slice(4)).toEqual(['register lazy', 'boot lazy']);
    stop();
    expect(log.slice(6)).toEqual(['destroy lazy', 'destroy b', 'destroy a']);
  });

  it('stops at a provider whose boot throws, leaving later ones unbooted', () => {
    const { log, provider } = recorder();
    const failing = provider('bad', {
      boot: () => {
        throw new Error('bad boot');
      },
    });
    expect(() => Application.use([provider('a'), failing, provider('c')]).run()).toThrow('bad boot');
    expect(log).toEqual(['register a', 'register bad', 'register c', 'boot a']);
  });

  it('merges configuration objects and refuses plain functions', () => {
    const app = Application.configure().use({ api: { url: { live: 'x', preview: 'y' } } }).use({ api: { url: { live: 'z' } } });
    expect(app.options.config).toEqual({ api: { url: { live: 'z', preview: 'y' } } });
    expect(() => app.use(() => 1)).toThrow(
      'Application.use() cannot accept a plain function; pass a class, an instance, or a config object.',
    );
    class Provider extends ServiceProvider {}
    expect(app.use(Provider).providers[0]).toBeInstanceOf(Provider);
  });

  it('gives each run its own copy of the configuration', () => {
    const app = Application.use({ app: { name: 'Scrollwick' } });
    const first = app.run();
    config.set('app.name', 'Changed');
    first.stop();
    app.run();
    expect(config.get('app.name')).toBe('Scrollwick');
  });

  it('stops on the page unloading', () => {
    const { log, provider } = recorder();
    Application.use([provider('a')]).run();
    window.dispatchEvent(new Event('beforeunload'));
    expect(log).toContain('destroy a');
    expect(getContainer()).toBeNull();
  });
});

describe('View bindings', () => {
  let root: Root | undefined;
  let host: HTMLElement;

  async function render(node: ReactNode) {
    host = document.createElement('div');
    document.body.append(host);
    root = createRoot(host);
    await act(async () => root!.render(node));
  }

  afterEach(async () => {
    await act(async () => root?.unmount());
    root = undefined;
    host?.remove();
  });

  class Counter {
    count = 0;
    other = 0;
    increment() {
      this.count++;
    }
  }

  it('runs the application after the first render, stops it on removal', async () => {
    const { log, provider } = recorder();
    function Name() {
      return createElement('span', null, useService<{ get(k: string): string }>('config').get('app.name'));
    }
    await render(
      createElement(ContextProvider, {
        application: Application.use({ app: { name: 'Scrollwick' } }).use([provider('p')]),
        children: createElement(Name),
      }),
    );
    expect(host.textContent).toBe('Scrollwick');
    await act(async () => root!.unmount());
    root = undefined;
    expect(log).toEqual(['register p', 'boot p', 'destroy p']);
    expect(getContainer()).toBeNull();
  });

  it('re-renders a view only for the values it read', async () => {
    let renders = 0;
    let view: Counter | undefined;
    function Count() {
      renders++;
      view = useReactiveService<Counter>('counter');
      return createElement('b', null, String(view.count));
    }
    const provider = Object.assign(new ServiceProvider(), { register: (c: Container) => c.reactive('counter', Counter) });
    await render(createElement(ContextProvider, { application: Application.use([provider]), children: createElement(Count) }));
    const before = renders;
    await act(async () => view!.increment());
    expect(host.textContent).toBe('1');
    expect(renders).toBe(before + 1);
    await act(async () => {
      (getContainer()!.make('counter') as Counter).other = 5;
    });
    expect(renders).toBe(before + 1);
  });

  it('gives useService the watched view for services tagged reactive', async () => {
    function Count() {
      const counter = useService<Counter>('counter');
      return createElement('button', { onClick: () => counter.increment() }, String(counter.count));
    }
    const provider = Object.assign(new ServiceProvider(), { register: (c: Container) => c.reactive('counter', Counter) });
    await render(createElement(ContextProvider, { application: Application.use([provider]), children: createElement(Count) }));
    await act(async () => host.querySelector('button')!.click());
    await act(async () => host.querySelector('button')!.click());
    expect(host.textContent).toBe('2');
  });

  it('hands handlers the live service after a render that React threw away', async () => {
    // Setting a state to the value it already has may still run the view once; React then keeps
    // the previous output and runs no effect.
    class Toggle {
      state = { open: false };
      open() {
        this.state.open = true;
      }
    }
    let renders = 0;
    let setShade: (shade: number) => void = () => {};
    function Handle() {
      renders++;
      const toggle = useReactiveService<Toggle>('toggle');
      const [, set] = useState(0);
      setShade = set;
      return createElement('button', { onClick: () => toggle.open() }, toggle.state.open ? 'open' : 'closed');
    }
    const provider = Object.assign(new ServiceProvider(), { register: (c: Container) => c.reactive('toggle', Toggle) });
    await render(createElement(ContextProvider, { application: Application.use([provider]), children: createElement(Handle) }));
    await act(async () => setShade(1));
    const committed = renders;
    await act(async () => setShade(1));
    expect(renders).toBe(committed + 1);
    const errors: unknown[] = [];
    const onError = (event: ErrorEvent) => {
      event.preventDefault();
      errors.push(event.error);
    };
    window.addEventListener('error', onError);
    try {
      await act(async () => host.querySelector('button')!.click());
    } finally {
      window.removeEventListener('error', onError);
    }
    expect(errors).toEqual([]);
    expect(host.textContent).toBe('open');
  });

  it('refuses hooks outside an application and a provider without either source', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    function Lost() {
      useService('config');
      return null;
    }
    await render(createElement(ErrorBoundary, null, createElement(Lost)));
    expect(host.textContent).toContain('You must use `useService` inside the Application Context.');
    await act(async () => root!.render(createElement(ErrorBoundary, { key: 'fresh' }, createElement(ContextProvider, {}))));
    expect(host.textContent).toContain('ContextProvider requires either `application` or `container`.');
    errors.mockRestore();
  });

  it('shows the boot-failure panel when a boot throws', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    const failing = Object.assign(new ServiceProvider(), {
      boot: () => {
        throw new Error('storage exploded');
      },
    });
    await render(
      createElement(StrictMode, null,
        createElement(ErrorBoundary, null, createElement(ContextProvider, { application: Application.use([failing]) })),
      ),
    );
    expect(host.querySelector('h1')?.textContent).toBe('Something went wrong');
    expect(host.textContent).toContain('The app hit an unexpected error and could not finish loading.');
    expect(host.textContent).toContain('storage exploded');
    expect(host.querySelector('button')?.textContent).toBe('Reload App');
    expect(errors.mock.calls.some((call) => call[0] === 'Error caught in ErrorBoundary:')).toBe(true);
    errors.mockRestore();
  });

  it('leaves the content empty when a view inside the application fails', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    function Broken(): ReactNode {
      throw new Error('render failed');
    }
    await render(
      createElement(ErrorBoundary, null, createElement(ContextProvider, { application: Application.configure(), children: createElement(Broken) })),
    );
    expect(host.textContent).toBe('');
    errors.mockRestore();
  });

  it('reports a view failure to the "events" service as a TrestleError', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    const report = vi.fn();
    const events = Object.assign(new ServiceProvider(), { register: (c: Container) => c.instance('events', { report }) });
    function Broken(): ReactNode {
      throw new Error('render failed');
    }
    await render(
      createElement(ContextProvider, {
        application: Application.use([events]),
        errorFallback: (error: unknown) => createElement('i', null, `fallback: ${(error as Error).message}`),
        children: createElement(Broken),
      }),
    );
    expect(host.textContent).toBe('fallback: render failed');
    expect(report).toHaveBeenCalledOnce();
    expect(report.mock.calls[0][0]).toMatchObject({ name: 'TrestleError', message: 'render failed', source: 'view' });
    errors.mockRestore();
  });
});
