/// <reference types="vitest/config" />
import { defineConfig, type Plugin } from 'vite';
import react from '@vitejs/plugin-react';
import tailwindcss from '@tailwindcss/vite';
import { fileURLToPath } from 'node:url';

const root = fileURLToPath(new URL('.', import.meta.url));

/**
 * Names every module that a page's entry needs, however deep, in the entry itself, so the web view
 * fetches them all at once instead of one import level after another. The names come in the order
 * the modules would run anyway (each after its own imports), so nothing runs in a new order.
 */
function flatEntryImports(): Plugin {
  return {
    name: 'flat-entry-imports',
    apply: 'build',
    generateBundle(_options, bundle) {
      for (const entry of Object.values(bundle)) {
        if (entry.type !== 'chunk' || !entry.isEntry) continue;
        const order: string[] = [];
        const seen = new Set<string>([entry.fileName]);
        const visit = (fileName: string) => {
          const chunk = bundle[fileName];
          if (!chunk || chunk.type !== 'chunk') return;
          for (const next of chunk.imports) {
            if (seen.has(next)) continue;
            seen.add(next);
            visit(next);
            order.push(next);
          }
        };
        visit(entry.fileName);
        const direct = new Set(entry.imports);
        const hoisted = order.filter((fileName) => !direct.has(fileName));
        if (hoisted.length === 0) continue;
        const from = entry.fileName.slice(0, entry.fileName.lastIndexOf('/') + 1);
        const relative = (fileName: string) => './' + (fileName.startsWith(from) ? fileName.slice(from.length) : fileName);
        entry.code = order.map((fileName) => `import"${relative(fileName)}";`).join('') + entry.code;
      }
    },
  };
}

export default defineConfig({
  root,
  base: '/',
  envDir: fileURLToPath(new URL('..', import.meta.url)),
  plugins: [react(), tailwindcss(), flatEntryImports()],
  build: {
    outDir: fileURLToPath(new URL('../dist', import.meta.url)),
    emptyOutDir: true,
    // The host's page scheme has no cache: a module named by a preload link and then imported
    // would be served (and unpacked) twice. Imports on a local scheme cost no round trip worth
    // hiding.
    modulePreload: false,
    rolldownOptions: {
      input: {
        main: fileURLToPath(new URL('index.html', import.meta.url)),
        tray: fileURLToPath(new URL('tray.html', import.meta.url)),
      },
      output: {
        // Class names appear in the container's messages and tag maps; function names are kept
        // nowhere, which spares the libraries' thousands of renamed helpers.
        minify: {
          compress: { keepNames: { function: false, class: true } },
          mangle: { keepNames: { function: false, class: true } },
        },
      },
    },
  },
  test: {
    root,
    include: ['**/*.test.ts', '**/*.test.tsx'],
    exclude: ['tests/browser/**', 'node_modules/**'],
    environment: 'node',
  },
});
