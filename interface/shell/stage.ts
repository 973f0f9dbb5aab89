import { cloneElement, createElement, isValidElement, type ComponentType, type ReactElement, type ReactNode } from 'react';
import { ref } from 'valtio/vanilla';
import { isNativeDesktop } from '../framework/platform';

/* eslint-disable @typescript-eslint/no-explicit-any */

export const LAYERS = ['base', 'screen', 'sheet', 'modal', 'effect'] as const;
export type Layer = (typeof LAYERS)[number];

export type StageProps = Record<string, any>;

/** What a caller may pass along with a key; any further option is kept on the entry. */
export interface StageOptions {
  props?: StageProps;
  overlay?: boolean;
  ontop?: boolean;
  loop?: boolean;
  variant?: 'default' | 'editor' | string;
  [option: string]: unknown;
}

export interface StageEntry extends StageOptions {
  layer: Layer;
  component: string;
  /** Identity of the entry for the element cache; unique within the window. */
  _key: number;
}

export interface ResolvedEntry extends StageEntry {
  resolved: ReactElement;
}

export type StageComponent = ComponentType<any> | ReactElement;

export class ComponentRegistry {
  components = new Map<string, StageComponent>();

  bind(name: string, component: StageComponent): this {
    this.components.set(name, component);
    return this;
  }

  resolve(name: string): StageComponent {
    const component = this.components.get(name);
    if (component === undefined) throw new Error(`Could not resolve component: ${name}`);
    return component;
  }
}

export class MenuState {
  state = { open: false };

  open(): this {
    this.state.open = true;
    return this;
  }

  close(): this {
    this.state.open = false;
    return this;
  }

  isOpen(): boolean {
    return this.state.open;
  }
}

let nextKey = 1;

export class StageStack {
  state: StageEntry[] = [];

  push(layer: Layer, name: string, options: StageOptions = { overlay: false, ontop: false }): this {
    const { props, ...rest } = options;
    const entry: StageEntry = { layer, component: name, ...rest, _key: nextKey++ };
    // Props are handed over by reference and never watched: the caller may keep and change them.
    if (props !== undefined && props !== null) entry.props = typeof props === 'object' ? ref(props) : props;
    if (layer === 'base') {
      const index = this.state.findIndex((each) => each.layer === 'base');
      if (index !== -1) {
        this.state[index] = entry;
        return this;
      }
    }
    this.state.push(entry);
    return this;
  }

  /** Removes every entry of the layer, not only the last. */
  pop(layer: Layer): this {
    const kept = this.state.filter((entry) => entry.layer !== layer);
    if (kept.length !== this.state.length) this.state.splice(0, this.state.length, ...kept);
    return this;
  }

  find(layer: Layer): StageEntry | null {
    for (let index = this.state.length - 1; index >= 0; index--) {
      if (this.state[index].layer === layer) return this.state[index];
    }
    return null;
  }

  base() {
    return this.find('base');
  }
  screen() {
    return this.find('screen');
  }
  sheet() {
    return this.find('sheet');
  }
  modal() {
    return this.find('modal');
  }
  effect() {
    return this.find('effect');
  }
}

const LAYER_DEFAULTS: Record<Layer, StageOptions> = {
  base: {},
  screen: { overlay: false, ontop: false },
  sheet: { overlay: true, ontop: false },
  modal: { overlay: true, ontop: true },
  effect: { loop: false, overlay: false, ontop: false },
};

interface CachedElement {
  key: number;
  element: ReactElement;
}

function build(component: StageComponent, props: StageProps | undefined): ReactElement {
  if (isValidElement(component)) return cloneElement(component, props ?? {});
  return createElement(component as ComponentType<any>, props ?? {});
}

/**
 * What the window shows: one stack of entries over five layers, the registry of stage keys, and
 * a few shared fields. Bound as an observable: views that read the stack or a field re-render when
 * it changes; props inside entries are never watched.
 */
export class Stage {
  title: string | null = null;
  showFooter: boolean = !isNativeDesktop;
  tabAction: (() => void) | null = null;
  appId: string | null = null;
  registry: ComponentRegistry;
  menu: MenuState;
  stack: StageStack = new StageStack();
  /** The element last built for each layer's current entry; not watched. */
  _elements: Partial<Record<Layer, CachedElement>>;

  constructor(menu: MenuState = new MenuState()) {
    this.menu = menu;
    this.registry = ref(new ComponentRegistry());
    this._elements = ref({} as Partial<Record<Layer, CachedElement>>);
  }

  register(name: string, component: StageComponent): this {
    this.registry.bind(name, component);
    return this;
  }

  push(layer: Layer, name: string, options: StageOptions = {}): this {
    if (layer === 'screen') this.title = null;
    this.stack.push(layer, name, { ...LAYER_DEFAULTS[layer], ...options });
    return this;
  }

  pushBase(name: string): this {
    return this.push('base', name);
  }
  pushScreen(name: string, options: StageOptions = {}): this {
    return this.push('screen', name, options);
  }
  pushSheet(name: string, options: StageOptions = {}): this {
    return this.push('sheet', name, options);
  }
  pushModal(name: string, options: StageOptions = {}): this {
    return this.push('modal', name, options);
  }
  pushEffect(name: string, options: StageOptions = {}): this {
    return this.push('effect', name, options);
  }

  popScreen(): this {
    this.stack.pop('screen');
    return this;
  }
  popSheet(): this {
    this.stack.pop('sheet');
    return this;
  }
  popModal(): this {
    this.stack.pop('modal');
    return this;
  }
  popEffect(): this {
    this.stack.pop('effect');
    return this;
  }

  /** The layer's current entry with its element; the element is kept while the entry stays current. */
  current(layer: Layer): ResolvedEntry | null {
    const entry = this.stack.find(layer);
    if (!entry) return null;
    const cached = this._elements[layer];
    if (cached && cached.key === entry._key) return { ...entry, resolved: cached.element };
    const element = build(this.registry.resolve(entry.component), entry.props);
    this._elements[layer] = { key: entry._key, element };
    return { ...entry, resolved: element };
  }

  getCurrentScreen() {
    return this.current('screen');
  }
  getCurrentSheet() {
    return this.current('sheet');
  }
  getCurrentModal() {
    return this.current('modal');
  }
  getCurrentEffect() {
    return this.current('effect');
  }

  getCurrentScreenName(): string | null {
    return this.stack.find('screen')?.component ?? null;
  }

  getBase(props: StageProps = {}): ReactNode {
    const entry = this.stack.find('base');
    return entry ? build(this.registry.resolve(entry.component), props) : null;
  }

  getHeader(props: StageProps = {}): ReactNode {
    return build(this.registry.resolve('header'), props);
  }

  getFooter(props: StageProps = {}): ReactNode {
    return build(this.registry.resolve('footer'), props);
  }

  /** Merges props into the current sheet's props when that sheet is `name`; rebuilds nothing. */
  updateSheet(name: string, props: StageProps): this {
    const entry = this.stack.find('sheet');
    if (!entry || entry.component !== name) return this;
    if (entry.props && typeof entry.props === 'object') Object.assign(entry.props, props);
    else entry.props = ref({ ...props });
    return this;
  }

  setTitle(title: string | null): this {
    this.title = title;
    return this;
  }

  setTabAction(fn: (() => void) | null): this {
    this.tabAction = fn;
    return this;
  }

  setAppId(id: string | null): this {
    this.appId = id;
    return this;
  }

  clear(): this {
    this.title = null;
    return this;
  }

  openMenu(): this {
    this.menu.open();
    return this;
  }

  closeMenu(): this {
    this.menu.close();
    return this;
  }
}
