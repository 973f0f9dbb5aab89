import type { Plugin } from 'vite';

/**
 * The imports to put before an entry's own: every module it needs, however deep, in the order they
 * run anyway (each after its own imports). Empty when the entry already names all it needs.
 */
export function entryPrelude(entry: string, importsOf: (fileName: string) => readonly string[] | undefined): string {
  const order: string[] = [];
  const seen = new Set<string>([entry]);
  const visit = (fileName: string) => {
    for (const next of importsOf(fileName) ?? []) {
      if (seen.has(next)) continue;
      seen.add(next);
      visit(next);
      order.push(next);
    }
  };
  visit(entry);
  const direct = new Set(importsOf(entry) ?? []);
  if (order.every((fileName) => direct.has(fileName))) return '';
  const folder = entry.slice(0, entry.lastIndexOf('/') + 1);
  const relative = (fileName: string) => './' + (fileName.startsWith(folder) ? fileName.slice(folder.length) : fileName);
  return order.map((fileName) => `import"${relative(fileName)}";`).join('');
}

/**
 * Names every module that a page's entry needs in the entry itself, so the web view fetches them
 * all at once instead of one import level after another.
 */
export function flatEntryImports(): Plugin {
  return {
    name: 'flat-entry-imports',
    apply: 'build',
    generateBundle(_options, bundle) {
      const importsOf = (fileName: string) => {
        const chunk = bundle[fileName];
        return chunk?.type === 'chunk' ? chunk.imports : undefined;
      };
      for (const entry of Object.values(bundle)) {
        if (entry.type === 'chunk' && entry.isEntry) entry.code = entryPrelude(entry.fileName, importsOf) + entry.code;
      }
    },
  };
}
