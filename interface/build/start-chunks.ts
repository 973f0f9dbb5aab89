/**
 * Chunks of each page's start: the modules a page's entry reaches through static imports go into
 * one chunk per set of pages that reach them, so a start loads a few files instead of dozens of
 * small ones split off by the code loaded later (each with its own import and export lists).
 * Modules no page reaches at start are left to the bundler's own splitting.
 */
export interface ModuleGraph {
  getModuleInfo(id: string): { importedIds: readonly string[]; dynamicallyImportedIds: readonly string[] } | null;
}

type Names = (id: string, graph: ModuleGraph) => string | null;

/**
 * `pages` answers each page's name and its entry module's id, asked when the chunks are made (a
 * build may be given other pages than the configured ones).
 */
export function startChunkGroups(pagesNow: () => Record<string, string>): { name: Names; priority: number }[] {
  let pages: Record<string, string> = {};
  let roots = new Set<string>();
  let walked: ModuleGraph | null = null;
  let atStart = new Map<string, string[]>();
  let ever = new Map<string, string[]>();
  const walk = (graph: ModuleGraph, page: string, root: string, into: Map<string, string[]>, dynamic: boolean) => {
    const stack = [root];
    while (stack.length > 0) {
      const next = stack.pop()!;
      const reached = into.get(next) ?? [];
      if (reached.includes(page)) continue;
      into.set(next, [...reached, page]);
      const info = graph.getModuleInfo(next);
      stack.push(...(info?.importedIds ?? []), ...(dynamic ? (info?.dynamicallyImportedIds ?? []) : []));
    }
  };
  const pagesOf = (id: string, graph: ModuleGraph): string[] => {
    if (walked !== graph) {
      walked = graph;
      pages = pagesNow();
      roots = new Set(Object.values(pages));
      atStart = new Map();
      ever = new Map();
      for (const [page, root] of Object.entries(pages)) {
        walk(graph, page, root, atStart, false);
        walk(graph, page, root, ever, true);
      }
    }
    // The entries stay chunks of their own: a page must never run another page's root module.
    if (roots.has(id)) return [];
    return atStart.get(id) ?? [];
  };
  const laterIn = (id: string, graph: ModuleGraph): string[] => {
    const start = pagesOf(id, graph);
    return (ever.get(id) ?? []).filter((page) => !start.includes(page));
  };
  // One chunk per set of pages that load a module at start and set of pages that load it only
  // later: a page's later code that needs a module of another page's start fetches that chunk
  // alone, without the other page's entry. A module's imports are loaded by at least the pages
  // that load it, so these chunks import one another without cycles.
  const name: Names = (id, graph) => {
    const start = pagesOf(id, graph);
    if (start.length === 0) return null;
    const later = laterIn(id, graph);
    return `start-${[...start].sort().join('-')}${later.length > 0 ? `.later-${[...later].sort().join('-')}` : ''}`;
  };
  return [{ name, priority: 1 }];
}

/** Keeps `pages` up to date with the inputs of the running build. */
export function startPages(pages: Record<string, string>): { name: string; apply: 'build'; buildStart(options: { input: unknown }): void } {
  return {
    name: 'start-pages',
    apply: 'build',
    buildStart({ input }) {
      if (input && typeof input === 'object' && !Array.isArray(input)) {
        for (const key of Object.keys(pages)) delete pages[key];
        Object.assign(pages, input);
      }
    },
  };
}

/**
 * Every dynamic import goes through a loader that would also fetch the imported chunk's modules and
 * stylesheets ahead. With module preloading off and one stylesheet for all pages (already linked
 * by each page) it has nothing to fetch: it is made to just run the import.
 */
export function plainDynamicImports(): { name: string; apply: 'build'; enforce: 'post'; transform(code: string, id: string): { code: string; map: null } | undefined } {
  return {
    name: 'plain-dynamic-imports',
    apply: 'build',
    enforce: 'post',
    transform(_code, id) {
      if (!id.endsWith('vite/preload-helper.js')) return undefined;
      return { code: 'export const __vitePreload = (load) => load();', map: null };
    },
  };
}
