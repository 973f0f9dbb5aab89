import { RemoteCall } from '../shell/remote';

/* eslint-disable @typescript-eslint/no-explicit-any */

/**
 * Makes some methods of a service act in another window: a forwarded method sends the call there
 * and returns the service at once; a replaced method is swapped for a function of this window.
 */
export class ServiceForwarder {
  forwarded = new Set<string>();
  replaced = new Map<string, (...args: any[]) => unknown>();

  constructor(
    readonly service: string,
    readonly to = 'main',
  ) {}

  forward(names: string[]): this {
    for (const name of names) this.forwarded.add(name);
    return this;
  }

  replace(map: Record<string, (...args: any[]) => unknown>): this {
    for (const [name, fn] of Object.entries(map)) this.replaced.set(name, fn);
    return this;
  }

  /** Puts the forwarding in front of the instance's prototype; the instance keeps its own fields. */
  wrap<T extends object>(instance: T): T {
    const prototype = Object.getPrototypeOf(instance) as object | null;
    const forwarder = this;
    // The proxy's target inherits the prototype, so `instanceof` still holds.
    const front = new Proxy(Object.create(prototype) as object, {
      get(target, name, receiver) {
        if (typeof name === 'string') {
          const replacement = forwarder.replaced.get(name);
          if (replacement) return replacement;
          if (forwarder.forwarded.has(name)) {
            return function forwarded(this: unknown, ...args: unknown[]) {
              void new RemoteCall(forwarder.service, name, args).emit(forwarder.to).catch((error) => console.error(error));
              return instance;
            };
          }
        }
        return Reflect.get(target, name, receiver);
      },
    });
    Object.setPrototypeOf(instance, front);
    return instance;
  }
}
