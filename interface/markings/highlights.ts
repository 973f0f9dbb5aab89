// The web view's CSS custom highlight registry, seen through the few operations the drawing uses.
// Where the engine lacks it every painter does nothing.

export interface HighlightLike {
  priority: number;
  add(range: AbstractRange): unknown;
  delete(range: AbstractRange): boolean;
  clear(): void;
  has(range: AbstractRange): boolean;
  readonly size: number;
}

export interface HighlightRegistryLike {
  get(name: string): HighlightLike | undefined;
  set(name: string, highlight: HighlightLike): unknown;
  delete(name: string): boolean;
}

export interface HighlightApi {
  registry: HighlightRegistryLike;
  create(...ranges: AbstractRange[]): HighlightLike;
}

/** The registry and the highlight constructor, or null when the engine has no custom highlights. */
export function highlightApi(): HighlightApi | null {
  const scope = globalThis as unknown as {
    CSS?: { highlights?: HighlightRegistryLike };
    Highlight?: new (...ranges: AbstractRange[]) => HighlightLike;
  };
  const registry = scope.CSS?.highlights;
  const Highlight = scope.Highlight;
  if (!registry || typeof Highlight !== 'function') return null;
  return { registry, create: (...ranges) => new Highlight(...ranges) };
}

/** The highlight registered under the name, registering an empty one when there is none. */
export function highlightNamed(api: HighlightApi, name: string): HighlightLike {
  let highlight = api.registry.get(name);
  if (!highlight) {
    highlight = api.create();
    api.registry.set(name, highlight);
  }
  return highlight;
}

export const SELECTION_HIGHLIGHT = 'mark-selection';
export const UNDERLINE_HIGHLIGHT = 'mark-underline';
export const COMMENT_HIGHLIGHT = 'mark-comment';
export const colorHighlight = (color: string) => `mark-${color}`;
