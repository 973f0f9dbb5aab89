/* eslint-disable @typescript-eslint/no-explicit-any */

export type BindingValue = string | number | null | undefined;
export type SearchRecord = Record<string, string | null | undefined>;
export interface Bindings {
  search?: SearchRecord;
  [name: string]: BindingValue | SearchRecord | undefined;
}
export type RouteAction = (bindings: Bindings) => unknown;

export interface Route {
  name: string;
  pattern: string;
  action: RouteAction;
}

export interface RouterHistoryEntry {
  route: Route;
  bindings: Bindings;
}

export interface RouterState {
  name: string;
  bindings: Bindings;
}

export type PopstateHandler = (event: PopStateEvent, router: Router) => void;

/** The own history keeps this many entries. */
const HISTORY_LIMIT = 10;

/** Fewer optional and fewer named parts make a pattern more specific (a lower number). */
export function specificity(pattern: string): number {
  const parts = pattern.split('/').filter((part) => part !== '');
  const optional = parts.filter((part) => part.endsWith('?')).length;
  const named = parts.filter((part) => part.startsWith(':')).length;
  return optional * 100 + named;
}

function escapeLiteral(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

function readsAsNumber(value: string): boolean {
  return /^-?\d+(\.\d+)?$/.test(value);
}

function hasValue(value: unknown): boolean {
  return value !== undefined && value !== null && value !== '';
}

/** The address's scheme when it is absolute ("bible:", "https:"), else null. */
function schemeOf(address: string): string | null {
  const found = /^([a-zA-Z][a-zA-Z0-9+.-]*):/.exec(address);
  return found ? `${found[1].toLowerCase()}:` : null;
}

interface Location {
  protocol: string;
  origin: string;
  href: string;
  pathname: string;
  search: string;
}

/**
 * Named routes over path patterns: turns addresses into routes with their parameters, keeps the
 * browser's address bar and history in step, and keeps a short history of its own.
 */
export class Router {
  static readonly namedRouteParamPattern = /:(\w+)\??/g;

  routes: Record<string, Route> = {};
  patterns = new Map<string, RegExp>();
  history: RouterHistoryEntry[] = [];
  fallbackAction: () => unknown = () => {};
  removeListener: (() => void) | null = null;

  pattern(name: string, expression: RegExp | string): this {
    this.patterns.set(name, typeof expression === 'string' ? new RegExp(expression) : expression);
    return this;
  }

  route(name: string, pattern: string, action: RouteAction): this {
    this.routes[name] = { name, pattern, action };
    return this;
  }

  resolve(name: string): Route {
    const route = Object.hasOwn(this.routes, name) ? this.routes[name] : undefined;
    if (!route) throw new Error(`Route ${name} not registered.`);
    return route;
  }

  push(name: string, bindings: Bindings = {}): this {
    const route = this.resolve(name);
    this.history.push({ route, bindings });
    if (this.history.length > HISTORY_LIMIT) this.history.splice(0, this.history.length - HISTORY_LIMIT);
    const state: RouterState = { name, bindings };
    window.history.pushState(state, '', this.url(route.pattern, bindings));
    this.dispatch(route.action, bindings);
    return this;
  }

  replace(name: string, bindings: Bindings = {}): this {
    const route = this.resolve(name);
    const location = this.location();
    let effective = bindings;
    if (location.search !== '') {
      effective = { ...bindings, search: Object.fromEntries(new URLSearchParams(location.search)) };
    }
    const address = this.url(route.pattern, effective);
    if (address !== location.pathname + location.search) {
      const state: RouterState = { name, bindings: effective };
      window.history.replaceState(state, '', address);
    }
    return this;
  }

  /** The address of a pattern filled with bindings; a push without `search` keeps the current query. */
  url(pattern: string, bindings: Bindings = {}): string {
    const { search, ...values } = bindings;
    const query = search !== undefined ? search : Object.fromEntries(new URLSearchParams(this.location().search));
    const kept = Object.entries(query ?? {}).filter(
      ([, value]) => value !== undefined && value !== null && !(typeof value === 'string' && value.trim() === ''),
    ) as [string, string][];

    let missing: string | null = null;
    let path = pattern.replace(/(\/?):(\w+)(\?)?/g, (_whole, slash: string, name: string, optional?: string) => {
      const value = values[name];
      if (hasValue(value)) return `${slash}${String(value)}`;
      if (!optional) missing ??= name;
      return '';
    });
    if (missing !== null) throw new Error(`Missing required parameter "${missing}" for the route pattern ${pattern}.`);
    if (!path.startsWith('/')) path = `/${path}`;
    if (kept.length === 0) return path;
    return `${path}?${new URLSearchParams(kept).toString()}`;
  }

  /** The path that takes part in matching, or null when the address cannot be read. */
  pathOf(address: string): string | null {
    const location = this.location();
    const scheme = schemeOf(address);
    let raw: string;
    if (scheme !== null && scheme !== 'http:' && scheme !== 'https:') {
      // A custom-scheme address with a host ("bible://John/3/16") puts the host first in the
      // path; the page's own origin ("swk://app/...") stays a page address.
      const parts = /^[a-zA-Z][a-zA-Z0-9+.-]*:(?:\/\/([^/?#]*))?([^?#]*)/.exec(address);
      const host = parts?.[1] ?? '';
      const rest = parts?.[2] ?? '';
      const ownOrigin = scheme === location.protocol && address.toLowerCase().startsWith(`${location.origin.toLowerCase()}/`);
      if (host !== '' && !ownOrigin) raw = `/${host}${rest.startsWith('/') || rest === '' ? rest : `/${rest}`}`;
      else raw = rest === '' ? '/' : rest;
    } else {
      let parsed: URL;
      try {
        parsed = new URL(address, location.href);
      } catch {
        return null;
      }
      raw = parsed.pathname;
    }
    try {
      return decodeURIComponent(raw);
    } catch {
      // A malformed percent escape names no route.
      return null;
    }
  }

  /** The routes in the order matching tries them: most specific first, ties in registration order. */
  ordered(): Route[] {
    return Object.values(this.routes)
      .map((route, index) => ({ route, index, weight: specificity(route.pattern) }))
      .sort((a, b) => a.weight - b.weight || a.index - b.index)
      .map((each) => each.route);
  }

  expression(pattern: string): RegExp {
    let source = '';
    let last = 0;
    const finder = /\/:(\w+)(\?)?|:(\w+)(\?)?/g;
    for (let found = finder.exec(pattern); found !== null; found = finder.exec(pattern)) {
      source += escapeLiteral(pattern.slice(last, found.index));
      const name = found[1] ?? found[3];
      const optional = (found[2] ?? found[4]) === '?';
      const slash = found[1] !== undefined ? '/' : '';
      const registered = this.patterns.get(name);
      if (!registered) throw new Error(`No pattern defined for "${name}"`);
      const group = `(?<${name}>(?:${registered.source}))`;
      source += optional ? `(?:${escapeLiteral(slash)}${group})?` : `${escapeLiteral(slash)}${group}`;
      last = found.index + found[0].length;
    }
    source += escapeLiteral(pattern.slice(last));
    source = source.replace(/\\?\/$/, '');
    return new RegExp(`^${source}/?$`);
  }

  /** The route and bindings for an address without showing anything; null when none matches. */
  find(address: string): { route: Route; bindings: Bindings } | null {
    const path = this.pathOf(address);
    if (path === null) return null;
    for (const route of this.ordered()) {
      const found = this.expression(route.pattern).exec(path);
      if (!found) continue;
      const bindings: Bindings = {};
      for (const [name, value] of Object.entries(found.groups ?? {})) {
        bindings[name] = value === undefined ? undefined : readsAsNumber(value) ? Number(value) : value;
      }
      return { route, bindings };
    }
    return null;
  }

  match(address: string): this {
    const found = this.find(address);
    if (found) this.push(found.route.name, found.bindings);
    else this.fallbackAction();
    return this;
  }

  listen(address: string, onPopstate: PopstateHandler): () => void {
    this.unlisten();
    const handler = (event: PopStateEvent) => {
      event.stopImmediatePropagation();
      onPopstate(event, this);
    };
    window.addEventListener('popstate', handler);
    this.removeListener = () => window.removeEventListener('popstate', handler);
    if (address) this.match(address);
    else this.fallbackAction();
    return () => this.unlisten();
  }

  unlisten(): void {
    this.removeListener?.();
    this.removeListener = null;
  }

  fallback(fn: () => unknown): this {
    this.fallbackAction = fn;
    return this;
  }

  dispatch(action: RouteAction, bindings: Bindings = {}): void {
    void action(bindings);
  }

  clearSearch(): void {
    const location = this.location();
    if (location.search === '') return;
    const state = window.history.state as RouterState | null;
    let next: unknown = state;
    if (state && typeof state === 'object' && state.bindings && typeof state.bindings === 'object') {
      const { search: _search, ...bindings } = state.bindings;
      void _search;
      next = { ...state, bindings };
    }
    window.history.replaceState(next, '', location.pathname);
  }

  back(): void {
    window.history.back();
  }

  protected location(): Location {
    if (typeof window === 'undefined') return { protocol: 'http:', origin: 'http://localhost', href: 'http://localhost/', pathname: '/', search: '' };
    return window.location;
  }
}
