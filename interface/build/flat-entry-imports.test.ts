import { describe, expect, it } from 'vitest';
import { entryPrelude } from './flat-entry-imports';

const graph = (edges: Record<string, string[]>) => (fileName: string) => edges[fileName];

describe('entryPrelude', () => {
  it('names every needed module in the order the imports run them', () => {
    // main → [runtime, roots]; roots → [bridge, icons]; bridge → [runtime]; icons → [jsx]
    const importsOf = graph({
      'assets/main.js': ['assets/runtime.js', 'assets/roots.js'],
      'assets/roots.js': ['assets/bridge.js', 'assets/icons.js'],
      'assets/bridge.js': ['assets/runtime.js'],
      'assets/icons.js': ['assets/jsx.js'],
      'assets/runtime.js': [],
      'assets/jsx.js': [],
    });
    expect(entryPrelude('assets/main.js', importsOf)).toBe(
      'import"./runtime.js";import"./bridge.js";import"./jsx.js";import"./icons.js";import"./roots.js";',
    );
  });

  it('adds nothing to an entry that names all it needs, and survives import cycles', () => {
    expect(entryPrelude('assets/a.js', graph({ 'assets/a.js': ['assets/b.js'], 'assets/b.js': [] }))).toBe('');
    const cyclic = graph({ 'assets/a.js': ['assets/b.js'], 'assets/b.js': ['assets/c.js'], 'assets/c.js': ['assets/b.js', 'assets/a.js'] });
    expect(entryPrelude('assets/a.js', cyclic)).toBe('import"./c.js";import"./b.js";');
  });
});
