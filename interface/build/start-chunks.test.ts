import { describe, expect, it } from 'vitest';
import { startChunkGroups, type ModuleGraph } from './start-chunks';

// main.html → main → [reader, react, (later) sheet]; tray.html → tray → [react, (later) trayTab];
// reader → [widget]; trayTab → [widget]; sheet → [fancy]
const edges: Record<string, { importedIds: string[]; dynamicallyImportedIds: string[] }> = {
  'main.html': { importedIds: ['main'], dynamicallyImportedIds: [] },
  'tray.html': { importedIds: ['tray'], dynamicallyImportedIds: [] },
  main: { importedIds: ['reader', 'react'], dynamicallyImportedIds: ['sheet'] },
  tray: { importedIds: ['react'], dynamicallyImportedIds: ['trayTab'] },
  reader: { importedIds: ['widget'], dynamicallyImportedIds: [] },
  trayTab: { importedIds: ['widget'], dynamicallyImportedIds: [] },
  sheet: { importedIds: ['fancy'], dynamicallyImportedIds: [] },
  widget: { importedIds: [], dynamicallyImportedIds: [] },
  react: { importedIds: [], dynamicallyImportedIds: [] },
  fancy: { importedIds: [], dynamicallyImportedIds: [] },
};
const graph: ModuleGraph = { getModuleInfo: (id) => edges[id] ?? null };

describe('startChunkGroups', () => {
  it.each([
    ['main', 'start-main'],
    ['reader', 'start-main'],
    ['react', 'start-main-tray'],
    ['tray', 'start-tray'],
    // Loaded by the tray only later: kept apart from the main start chunk, which holds main's entry.
    ['widget', 'start-main.later-tray'],
    ['main.html', null],
    ['sheet', null],
    ['fancy', null],
    ['trayTab', null],
  ])('puts %s into %s', (id, chunk) => {
    const [group] = startChunkGroups(() => ({ main: 'main.html', tray: 'tray.html' }));
    expect(group.name(id, graph)).toBe(chunk);
  });
});
