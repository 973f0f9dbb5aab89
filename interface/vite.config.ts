/// <reference types="vitest/config" />
import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import tailwindcss from '@tailwindcss/vite';
import { fileURLToPath } from 'node:url';
import { flatEntryImports } from './build/flat-entry-imports';
import { plainDynamicImports, startChunkGroups, startPages } from './build/start-chunks';

const root = fileURLToPath(new URL('.', import.meta.url));
// The pages of the running build; a build given other inputs replaces them.
const pages: Record<string, string> = {
  main: fileURLToPath(new URL('index.html', import.meta.url)),
  tray: fileURLToPath(new URL('tray.html', import.meta.url)),
};

export default defineConfig({
  root,
  base: '/',
  envDir: fileURLToPath(new URL('..', import.meta.url)),
  plugins: [react(), tailwindcss(), flatEntryImports(), startPages(pages), plainDynamicImports()],
  build: {
    outDir: fileURLToPath(new URL('../dist', import.meta.url)),
    emptyOutDir: true,
    // The host's page scheme has no cache: a module named by a preload link and then imported
    // would be served (and unpacked) twice. Imports on a local scheme cost no round trip worth
    // hiding.
    modulePreload: false,
    // One stylesheet, linked by every page: no chunk loaded later brings a stylesheet of its own.
    cssCodeSplit: false,
    rolldownOptions: {
      input: { ...pages },
      output: {
        codeSplitting: { includeDependenciesRecursively: false, groups: startChunkGroups(() => pages) },
        // No names are kept: classes the container names in messages and tag maps carry a
        // static `key`, which spares keeping every class's and helper's name.
        minify: {
          compress: { keepNames: { function: false, class: false } },
          mangle: { keepNames: { function: false, class: false } },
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
