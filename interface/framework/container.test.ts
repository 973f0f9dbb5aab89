import { afterEach, describe, expect, it } from 'vitest';
import { Container, resolveService, setContainer, token } from './container';
import { createFacade } from './facade';
import { Application } from './application';

class Store {
  items: string[] = [];
}
class Other {}

describe('Container scopes', () => {
  const cases: [string, (c: Container, factory: () => object) => void, boolean][] = [
    ['singleton with a factory', (c, f) => c.singleton('s', f), true],
    ['bind with a factory', (c, f) => c.bind('s', f), false],
    ['builder to a factory', (c, f) => c.bind('s').to(f), true],
    ['builder to a factory, then transient', (c, f) => c.bind('s').to(f).inTransientScope(), false],
    ['builder to a factory, transient then singleton', (c, f) => {
      const scope = c.bind('s').to(f);
      scope.inTransientScope();
      scope.inSingletonScope();
    }, true],
    ['reactive with a factory', (c, f) => c.reactive('s', f), true],
  ];
  it.each(cases)('%s', (_name, bind, same) => {
    const c = new Container();
    let made = 0;
    bind(c, () => ({ n: ++made }));
    const first = c.make('s');
    const second = c.make('s');
    expect(first === second).toBe(same);
    expect(made).toBe(same ? 1 : 2);
  });

  it('aliases and bound types reach the same singleton', () => {
    const c = new Container();
    c.singleton(Store, Store).alias('store', Store);
    c.bind(Other, Store);
    const store = c.make(Store);
    expect(c.make('store')).toBe(store);
    expect(c.make(Other)).toBe(store);
  });

  it('singleton of a value is a constant, instance too', () => {
    const c = new Container();
    const value = { a: 1 };
    c.singleton('v', value).instance('w', 5);
    expect(c.make('v')).toBe(value);
    expect(c.make('w')).toBe(5);
    expect(c.getRawContainer().get('v')?.kind).toBe('constant');
  });

  it('bind with a plain value makes a transient factory answering that value', () => {
    const c = new Container();
    c.bind('answer', 42);
    expect(c.getRawContainer().get('answer')).toMatchObject({ kind: 'factory', scope: 'transient' });
    expect(c.make('answer')).toBe(42);
  });

  it('bind without a concrete refuses a bound name; with one it replaces, keeping tags', () => {
    const c = new Container();
    c.singleton('x', () => 1).tag('x', 'group');
    expect(() => c.bind('x')).toThrow('Cannot bind [x] because it is already bound.');
    c.bind('x', () => 2);
    expect(c.make('x')).toBe(2);
    expect(c.tagged('x')).toEqual(['group']);
  });

  it('makes unbound types anew and does not count them as bound', () => {
    const c = new Container();
    expect(c.make(Store)).not.toBe(c.make(Store));
    expect(c.has(Store)).toBe(false);
    expect(c.bound(Store)).toBe(false);
  });

  it.each([
    ['nothing', 'Container binding [nothing] is not registered.'],
    [token('Platform'), 'Container binding [Symbol(Platform)] is not registered.'],
  ])('reports an unbound identifier %s', (id, message) => {
    expect(() => new Container().make(id)).toThrow(message);
  });

  it('retries a singleton factory that produced nothing', () => {
    const c = new Container();
    let calls = 0;
    c.singleton('lazy', () => (++calls < 2 ? undefined : { ready: true }));
    expect(c.make('lazy')).toBeUndefined();
    const made = c.make('lazy');
    expect(made).toEqual({ ready: true });
    expect(c.make('lazy')).toBe(made);
    expect(calls).toBe(2);
  });

  it('leaves nothing cached when a factory throws', () => {
    const c = new Container();
    let fail = true;
    c.singleton('flaky', () => {
      if (fail) throw new Error('boom');
      return {};
    });
    expect(() => c.make('flaky')).toThrow('boom');
    fail = false;
    expect(c.make('flaky')).toEqual({});
  });

  it('makes a reactive binding observable and tags it', async () => {
    const { subscribe } = await import('valtio/vanilla');
    const c = new Container();
    c.reactive(Store, Store);
    const store = c.make(Store);
    expect(c.tagged(Store)).toEqual(['reactive']);
    const seen: number[] = [];
    subscribe(store, () => seen.push(store.items.length));
    store.items.push('a');
    store.items.push('b');
    await Promise.resolve();
    expect(seen).toEqual([2]);
  });
});

describe('Container tags', () => {
  it('gives a map of tagged services until the tag name itself is bound', () => {
    const c = new Container();
    c.instance('one', 1).instance('two', 2).tag(['one', 'two'], 'group');
    expect(c.get('group')).toEqual({ one: 1, two: 2 });
    c.instance('group', 'service');
    expect(c.get('group')).toBe('service');
    expect(c.get(['one', 'two'])).toEqual([1, 2]);
  });

  it('keys the map by the text form of each identifier', () => {
    const c = new Container();
    const Deeplink = token('Deeplink');
    c.instance(Deeplink, 'd').singleton(Store, Store).tag([Deeplink, Store], 'group');
    expect(Object.keys(c.get('group'))).toEqual(['Symbol(Deeplink)', 'Store']);
  });

  it('transforms a tagged constant once and a tagged transient on every make', () => {
    const c = new Container();
    let runs = 0;
    c.extendTag('wrapped', (value) => {
      runs++;
      return { value };
    });
    c.instance('constant', 1).bind('transient', () => 2);
    c.tag(['constant', 'transient'], 'wrapped');
    expect(c.make('constant')).toBe(c.make('constant'));
    expect(runs).toBe(1);
    expect(c.make('transient')).toEqual({ value: 2 });
    c.make('transient');
    expect(runs).toBe(3);
  });

  it('applies transforms in the order tags were added and skips tags without one', () => {
    const c = new Container();
    c.extendTag('double', (v) => v * 2).extendTag('inc', (v) => v + 1);
    c.bind('n', () => 5).tag('n', 'inc', 'plain', 'double');
    expect(c.make('n')).toBe(12);
    c.extendTag('inc', (v) => v + 10);
    expect(c.make('n')).toBe(30);
  });

  it('unbind drops the tags; flush keeps the transforms', () => {
    const c = new Container();
    c.extendTag('t', (v) => v + 1);
    c.instance('a', 1).tag('a', 't');
    c.unbind('a');
    expect(c.bound('a')).toBe(false);
    expect(c.tagged('a')).toEqual([]);
    c.instance('b', 1).tag('b', 't');
    c.flush();
    c.instance('b', 1).tag('b', 't');
    expect(c.make('b')).toBe(2);
  });
});

describe('Container construction', () => {
  class Needy {
    static inject = ['config'];
    constructor(readonly config: unknown) {}
  }
  class Broken {
    static paramTypes = [undefined];
  }

  it('injects declared constructor parameters', () => {
    const c = new Container();
    c.instance('config', { a: 1 });
    expect(c.make(Needy).config).toEqual({ a: 1 });
  });

  it('names the parameter it cannot resolve', () => {
    expect(() => new Container().make(Broken)).toThrow('Cannot resolve parameter #0 for [Broken].');
  });

  it('detects a type that needs itself, and is not blocked afterwards', () => {
    class Loop {
      static inject: unknown[] = [];
    }
    Loop.inject = [Loop];
    const c = new Container();
    expect(() => c.make(Loop)).toThrow('Circular dependency detected while resolving [Loop].');
    expect(c.resolving.size).toBe(0);
    Loop.inject = [];
    expect(c.make(Loop)).toBeInstanceOf(Loop);
  });

  it('calls a type without a name anonymous', () => {
    const Anonymous = (() => class {})();
    Object.defineProperty(Anonymous, 'name', { value: '' });
    (Anonymous as unknown as { inject: unknown[] }).inject = [Anonymous];
    expect(() => new Container().make(Anonymous)).toThrow('Circular dependency detected while resolving [anonymous].');
  });

  it('names a class by its own key, since the shipped build renames classes', () => {
    const renamed = <T extends Function>(type: T): T => Object.defineProperty(type, 'name', { value: 'e' });
    const First = renamed(class { static readonly key = 'First'; });
    const Second = renamed(class { static readonly key = 'Second'; });
    class Child extends First {}
    const c = new Container();
    c.singleton(First, First).singleton(Second, Second).singleton(Child, Child).tag([First, Second, Child], 'group');
    expect(Object.keys(c.get('group'))).toEqual(['First', 'Second', 'Child']);
    expect(() => c.bind(Second)).toThrow('Cannot bind [Second] because it is already bound.');
  });
});

describe('Global holder and facades', () => {
  afterEach(() => setContainer(null));

  it('fails before any application runs and after it stops', () => {
    const facade = createFacade<{ get(key: string): unknown }>('config');
    expect(() => facade.get('app.name')).toThrow('Application container is not available. Call run() first.');
    const { stop } = Application.use({ app: { name: 'Scrollwick' } }).run();
    expect(facade.get('app.name')).toBe('Scrollwick');
    stop();
    expect(() => facade.get).toThrow('Application container is not available. Call run() first.');
    expect(() => resolveService('config')).toThrow('Application container is not available. Call run() first.');
  });

  it('shares macros between facades of one name and calls them with the instance first', () => {
    const c = new Container();
    c.instance('config', { greet: (who: string) => `hello ${who}`, value: 7 });
    setContainer(c);
    const one = createFacade<Record<string, unknown>>('config');
    const two = createFacade<Record<string, unknown>>('config');
    one.macro('twice', (instance: { value: number }) => instance.value * 2);
    expect(two.hasMacro('twice')).toBe(true);
    expect((two.twice as () => number)()).toBe(14);
    expect(two.callFacadeMethod('greet', ['you'])).toBe('hello you');
    expect(() => two.callFacadeMethod('value', [])).toThrow('Method [value] does not exist on resolved facade instance.');
    expect('value' in two && 'twice' in two && !('missing' in two)).toBe(true);
    two.flushMacros();
    expect(one.hasMacro('twice')).toBe(false);
  });

  it('binds methods to the resolved instance', () => {
    const c = new Container();
    c.instance('counter', {
      n: 1,
      read(this: { n: number }) {
        return this.n;
      },
    });
    setContainer(c);
    const { read } = createFacade<{ read(): number }>('counter');
    expect(read()).toBe(1);
  });
});
