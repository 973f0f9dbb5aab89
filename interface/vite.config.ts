/// <reference types="vitest/config" />
import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import tailwindcss from '@tailwindcss/vite';
import { fileURLToPath } from 'node:url';

const root = fileURLToPath(new URL('.', import.meta.url));

export default defineConfig({
  root,
  base: '/',
  envDir: fileURLToPath(new URL('..', import.meta.url)),
  plugins: [react(), tailwindcss()],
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
        // Class and function names appear in the container's messages and tag maps.
        keepNames: true,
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
