import { proxy, getVersion } from 'valtio/vanilla';

/* eslint-disable @typescript-eslint/no-explicit-any */

/** A class used as its own key, or constructed by the container. */
export type Type<T = any> = abstract new (...args: any[]) => T;
/** A key of a binding: a service name, a class, or a token (a described symbol). */
export type Identifier<T = any> = string | symbol | Type<T>;
export type Factory<T = any> = (container: Container) => T;
export type TagTransform = (value: any, container: Container) => any;

export interface Binding {
  kind: 'class' | 'factory' | 'constant';
  concrete?: Type | Factory;
  value?: unknown;
  scope?: 'singleton' | 'transient';
  cached?: unknown;
  transformed?: unknown;
  /** Whether `transformed` holds the constant's transformed value yet. */
  hasTransformed?: boolean;
}

/** A class may name what to inject per constructor parameter position. */
export interface Injectable {
  /** Explicit identifiers per position; a hole falls back to `paramTypes`. */
  inject?: (Identifier | undefined)[];
  /** The declared parameter types per position. */
  paramTypes?: (Identifier | undefined)[];
}

/** A unique key object with a description, for services with alternative implementations. */
export function token(description: string): symbol {
  return Symbol(description);
}

/**
 * Whether a function can be called with `new`. Arrow functions, methods and bound arrows cannot;
 * classes and plain `function` declarations can. Tested without running the function.
 */
export function isConstructible(value: unknown): value is Type {
  if (typeof value !== 'function') return false;
  try {
    Reflect.construct(String, [], value);
    return true;
  } catch {
    return false;
  }
}

/**
 * A class's text form. The shipped build renames classes, so one the container keys carries its
 * own name in a static `key`; a subclass does not inherit its parent's.
 */
function typeName(type: Function): string {
  const key = Object.hasOwn(type, 'key') ? (type as { key?: unknown }).key : undefined;
  return typeof key === 'string' ? key : type.name || 'anonymous';
}

/** The text form of an identifier, used in messages and as map keys. */
export function identifierText(id: Identifier): string {
  if (typeof id === 'string') return id;
  if (typeof id === 'symbol') return id.toString();
  return typeName(id);
}

function classify(concrete: unknown): 'type' | 'factory' | 'value' {
  if (isConstructible(concrete)) return 'type';
  if (typeof concrete === 'function') return 'factory';
  return 'value';
}

export function isObservable(value: unknown): boolean {
  return typeof value === 'object' && value !== null && getVersion(value) !== undefined;
}

export class BindingBuilder {
  readonly record: Binding = { kind: 'factory' };

  constructor(
    readonly container: Container,
    readonly identifier: Identifier,
  ) {}

  /** A type or factory becomes a singleton (unless made transient), anything else a constant. */
  to(concrete: unknown) {
    const kind = classify(concrete);
    if (kind === 'value') {
      this.store({ kind: 'constant', value: concrete });
    } else {
      this.store({ kind: kind === 'type' ? 'class' : 'factory', concrete: concrete as Type | Factory, scope: 'singleton' });
    }
    const binding = this.record;
    return {
      inSingletonScope: () => {
        if (binding.kind !== 'constant') binding.scope = 'singleton';
      },
      inTransientScope: () => {
        if (binding.kind !== 'constant') {
          binding.scope = 'transient';
          delete binding.cached;
        }
      },
    };
  }

  toConstantValue(value: unknown): void {
    this.store({ kind: 'constant', value });
  }

  private store(binding: Binding): void {
    for (const key of Object.keys(this.record) as (keyof Binding)[]) delete this.record[key];
    Object.assign(this.record, binding);
    this.container.setRecord(this.identifier, this.record);
  }
}

export class Container {
  bindings = new Map<Identifier, Binding>();
  resolving = new Set<Type>();
  identifierTags = new Map<Identifier, Set<string>>();
  tagIndex = new Map<string, Set<Identifier>>();
  tagTransforms = new Map<string, TagTransform>();
  /** Services whose code loads later: the load registers (and boots) them. */
  bodies = new Map<Identifier, () => Promise<unknown>>();

  bind(id: Identifier): BindingBuilder;
  bind(id: Identifier, concrete: unknown): this;
  bind(id: Identifier, ...rest: unknown[]): this | BindingBuilder {
    if (rest.length === 0) {
      if (this.bindings.has(id)) throw new Error(`Cannot bind [${identifierText(id)}] because it is already bound.`);
      return new BindingBuilder(this, id);
    }
    const concrete = rest[0];
    const kind = classify(concrete);
    if (kind === 'type' && concrete === id) {
      return this.put(id, { kind: 'class', concrete: concrete as Type, scope: 'transient' });
    }
    if (kind === 'type') {
      return this.put(id, { kind: 'factory', concrete: (c: Container) => c.make(concrete as Type), scope: 'transient' });
    }
    if (kind === 'factory') return this.put(id, { kind: 'factory', concrete: concrete as Factory, scope: 'transient' });
    return this.put(id, { kind: 'factory', concrete: () => concrete, scope: 'transient' });
  }

  singleton(id: Identifier, concrete: unknown): this {
    const kind = classify(concrete);
    if (kind === 'type') return this.put(id, { kind: 'class', concrete: concrete as Type, scope: 'singleton' });
    if (kind === 'factory') return this.put(id, { kind: 'factory', concrete: concrete as Factory, scope: 'singleton' });
    return this.put(id, { kind: 'constant', value: concrete });
  }

  /** A singleton made observable (views re-render when it changes), tagged "reactive". */
  reactive(id: Identifier, concrete: unknown): this {
    const kind = classify(concrete);
    const produce = (c: Container): unknown => {
      let instance: unknown;
      if (kind === 'type') instance = concrete === id ? c.construct(concrete as Type) : c.make(concrete as Type);
      else if (kind === 'factory') instance = (concrete as Factory)(c);
      else instance = concrete;
      if (typeof instance === 'object' && instance !== null && !isObservable(instance)) return proxy(instance);
      return instance;
    };
    this.put(id, { kind: 'factory', concrete: produce, scope: 'singleton' });
    return this.tag(id, 'reactive');
  }

  instance(id: Identifier, value: unknown): this {
    return this.put(id, { kind: 'constant', value });
  }

  alias(id: Identifier, target: Identifier): this {
    return this.put(id, { kind: 'factory', concrete: (c: Container) => c.make(target), scope: 'transient' });
  }

  make<T = any>(id: Identifier<T>): T {
    const binding = this.bindings.get(id);
    if (binding) {
      if (binding.kind === 'constant') {
        if (!this.hasTags(id)) return binding.value as T;
        if (!binding.hasTransformed) {
          binding.transformed = this.applyTransforms(id, binding.value);
          binding.hasTransformed = true;
        }
        return binding.transformed as T;
      }
      if (binding.scope === 'singleton' && binding.cached != null) return binding.cached as T;
      let value =
        binding.kind === 'class' ? this.construct(binding.concrete as Type) : (binding.concrete as Factory)(this);
      value = this.applyTransforms(id, value);
      // A singleton whose factory produced nothing is asked again next time.
      if (binding.scope === 'singleton' && value != null && this.bindings.get(id) === binding) binding.cached = value;
      return value as T;
    }
    if (isConstructible(id)) return this.construct(id) as T;
    throw new Error(`Container binding [${identifierText(id)}] is not registered.`);
  }

  get<T = any>(id: Identifier<T> | Identifier[]): any {
    if (Array.isArray(id)) return id.map((each) => this.make(each));
    if (typeof id === 'string' && !this.bindings.has(id) && this.tagIndex.has(id)) {
      const members = [...(this.tagIndex.get(id) ?? [])];
      return Object.fromEntries(members.map((member) => [identifierText(member), this.make(member)]));
    }
    return this.make(id);
  }

  /** Names services that `load` binds when it runs; until then they are not bound. */
  later(ids: Identifier[], load: () => Promise<unknown>): this {
    for (const id of ids) this.bodies.set(id, load);
    return this;
  }

  /** Whether the service's code loads later and has not loaded yet. */
  loadsLater(id: Identifier): boolean {
    return !this.bindings.has(id) && this.bodies.has(id);
  }

  /** The service, after its code has loaded where it loads later. */
  async ready<T = any>(id: Identifier<T>): Promise<T> {
    if (this.loadsLater(id)) await this.bodies.get(id)!();
    return this.make(id);
  }

  bound(id: Identifier): boolean {
    return this.bindings.has(id);
  }

  has(id: Identifier): boolean {
    return this.bindings.has(id);
  }

  tag(ids: Identifier | Identifier[], ...tags: (string | string[])[]): this {
    const list = Array.isArray(ids) ? ids : [ids];
    for (const tag of tags.flat()) {
      for (const id of list) {
        let own = this.identifierTags.get(id);
        if (!own) this.identifierTags.set(id, (own = new Set()));
        own.add(tag);
        let index = this.tagIndex.get(tag);
        if (!index) this.tagIndex.set(tag, (index = new Set()));
        index.add(id);
      }
    }
    return this;
  }

  tagged(id: Identifier): string[] {
    return [...(this.identifierTags.get(id) ?? [])];
  }

  extendTag(tag: string, transform: TagTransform): this {
    this.tagTransforms.set(tag, transform);
    return this;
  }

  unbind(id: Identifier): this {
    this.bindings.delete(id);
    for (const tag of this.identifierTags.get(id) ?? []) {
      const index = this.tagIndex.get(tag);
      index?.delete(id);
      if (index && index.size === 0) this.tagIndex.delete(tag);
    }
    this.identifierTags.delete(id);
    return this;
  }

  unbindAll(): this {
    this.bindings.clear();
    this.bodies.clear();
    this.resolving.clear();
    this.identifierTags.clear();
    this.tagIndex.clear();
    return this;
  }

  flush(): this {
    return this.unbindAll();
  }

  getRawContainer(): Map<Identifier, Binding> {
    return this.bindings;
  }

  setRecord(id: Identifier, binding: Binding): this {
    this.bindings.set(id, binding);
    return this;
  }

  /** Constructs a type with its declared constructor parameters made through the container. */
  construct<T>(type: Type<T>): T {
    if (this.resolving.has(type)) throw new Error(`Circular dependency detected while resolving [${typeName(type)}].`);
    this.resolving.add(type);
    try {
      const { inject = [], paramTypes = [] } = type as unknown as Injectable;
      const count = Math.max(inject.length, paramTypes.length);
      const args: unknown[] = [];
      for (let position = 0; position < count; position++) {
        const id = inject[position] ?? paramTypes[position];
        if (id === undefined) throw new Error(`Cannot resolve parameter #${position} for [${typeName(type)}].`);
        args.push(this.make(id));
      }
      return Reflect.construct(type, args) as T;
    } finally {
      this.resolving.delete(type);
    }
  }

  private put(id: Identifier, binding: Binding): this {
    // Replacing a binding keeps the identifier's tags.
    this.bindings.delete(id);
    this.bindings.set(id, binding);
    return this;
  }

  private hasTags(id: Identifier): boolean {
    return (this.identifierTags.get(id)?.size ?? 0) > 0;
  }

  private applyTransforms(id: Identifier, value: unknown): unknown {
    for (const tag of this.identifierTags.get(id) ?? []) {
      const transform = this.tagTransforms.get(tag);
      if (transform) value = transform(value, this);
    }
    return value;
  }
}

let held: Container | null = null;

export function setContainer(container: Container | null | undefined): void {
  held = container ?? null;
}

export function getContainer(): Container | null {
  return held;
}

export function resolveService<T = any>(id: Identifier<T>): T {
  if (!held) throw new Error('Application container is not available. Call run() first.');
  return held.make(id);
}

/** The service bound under `id`, or null in a window that has none. */
export function optional<T = any>(container: Pick<Container, 'bound' | 'make'>, id: Identifier): T | null {
  return container.bound(id) ? (container.make(id) as T) : null;
}

/** Like `optional`, for a service whose code may load later: waits for it where it does. */
export async function optionalReady<T = any>(container: Container, id: Identifier): Promise<T | null> {
  return container.bound(id) || container.bodies.has(id) ? container.ready<T>(id) : null;
}
