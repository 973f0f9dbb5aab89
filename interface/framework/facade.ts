import { resolveService, type Container } from './container';

/* eslint-disable @typescript-eslint/no-explicit-any */

type Macro = (instance: any, ...args: any[]) => unknown;

/** Macro tables belong to the service name, so every facade over one name shares them. */
const macroTables = new Map<string, Map<string, Macro>>();

function macrosOf(name: string): Map<string, Macro> {
  let table = macroTables.get(name);
  if (!table) macroTables.set(name, (table = new Map()));
  return table;
}

export interface FacadeOperations {
  getFacadeAccessor(): string;
  macro(key: string, fn: Macro): void;
  hasMacro(key: string): boolean;
  flushMacros(): void;
  callFacadeMethod(key: string, args: unknown[]): unknown;
  use(...args: unknown[]): Facade;
}

export type Facade<T = any> = FacadeOperations & T;

/**
 * A handle on a service name that holds no instance: every use resolves the service from the
 * running application's container at that moment, so facades made at module load stay valid
 * across application runs.
 */
export function createFacade<T = any>(name: string): Facade<T> {
  const macros = macrosOf(name);
  const operations: FacadeOperations = {
    getFacadeAccessor: () => name,
    macro: (key, fn) => {
      macros.set(key, fn);
    },
    hasMacro: (key) => macros.has(key),
    flushMacros: () => macros.clear(),
    callFacadeMethod: (key, args) => {
      const instance = resolveService(name);
      const macro = macros.get(key);
      if (macro) return macro(instance, ...args);
      const member = instance?.[key];
      if (typeof member !== 'function') throw new Error(`Method [${key}] does not exist on resolved facade instance.`);
      return member.apply(instance, args);
    },
    use: (...args) => {
      const instance = resolveService(name);
      if (typeof instance?.use === 'function') instance.use(...args);
      return facade;
    },
  };

  const facade: Facade<T> = new Proxy(operations as Facade<T>, {
    get(target, key) {
      if (typeof key === 'string' && Object.hasOwn(operations, key)) return operations[key as keyof FacadeOperations];
      if (typeof key === 'string' && macros.has(key)) {
        const macro = macros.get(key)!;
        return (...args: unknown[]) => macro(resolveService(name), ...args);
      }
      const instance = resolveService(name);
      const member = instance?.[key];
      return typeof member === 'function' ? member.bind(instance) : member;
    },
    has(target, key) {
      if (typeof key === 'string' && (Object.hasOwn(operations, key) || macros.has(key))) return true;
      const instance = resolveService(name);
      return typeof instance === 'object' && instance !== null && key in instance;
    },
  });
  return facade;
}

/** The container of the running application, bound under "app". */
export const app = createFacade<Container>('app');
