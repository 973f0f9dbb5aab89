import { readdirSync, readFileSync } from 'node:fs';
import { join, relative, resolve } from 'node:path';
import { describe, expect, it } from 'vitest';

// The framework is the ground every subsystem builds on: it imports none of them (the composition
// roots in `roots/` are what list the subsystems). A subsystem that framework code needs registers
// with it instead, or the shared type moves down into framework/.
const framework = __dirname;

function sources(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) return sources(path);
    return /\.tsx?$/.test(entry.name) && !/\.test\.tsx?$/.test(entry.name) ? [path] : [];
  });
}

// Static, type-only and re-exporting imports, and `import()`.
const imports = /\b(?:import|export)\s+(?:type\s+)?(?:[^'";]*?\bfrom\s+)?['"](\.[^'"]+)['"]|\bimport\(\s*['"](\.[^'"]+)['"]\s*\)/g;

describe('The framework layer', () => {
  it('imports nothing from the subsystems above it', () => {
    const files = sources(framework);
    expect(files.length).toBeGreaterThan(20);
    const upward: string[] = [];
    for (const file of files) {
      for (const match of readFileSync(file, 'utf8').matchAll(imports)) {
        const target = relative(framework, resolve(file, '..', match[1] ?? match[2]));
        if (target.startsWith('..')) upward.push(`${relative(framework, file)} -> ${match[1] ?? match[2]}`);
      }
    }
    expect(upward).toEqual([]);
  });
});
