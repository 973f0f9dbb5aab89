import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';

// The shipped build keeps no class names: every class the product hands the container as an
// identifier must name itself, or its messages and tag maps would read a minified letter.
const root = join(__dirname, '..');

function sources(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) return entry.name === 'node_modules' || entry.name === 'tests' ? [] : sources(path);
    return /\.tsx?$/.test(entry.name) && !/\.test\.tsx?$/.test(entry.name) ? [path] : [];
  });
}

describe('Container identifiers in the product', () => {
  it('are classes that carry their own key', () => {
    const files = sources(root).map((path) => readFileSync(path, 'utf8'));
    const declared = new Map<string, string>();
    for (const text of files) {
      for (const [, name] of text.matchAll(/^export (?:abstract )?class (\w+)/gm)) declared.set(name, text);
    }
    const uses = new RegExp(
      [
        /\b(?:container|c|app)\.(?:bind|singleton|reactive|instance|alias|make|get|later|tag|ready|optionalReady|loadsLater|bound|has)(?:<[^>()]*>)?\(\s*\[?\s*([A-Z]\w*)/,
        /\buse(?:Reactive)?Service(?:<[^>()]*>)?\(\s*([A-Z]\w*)/,
        /\b(?:service|optional)(?:<[^>()]*>)?\(\s*\w+,\s*([A-Z]\w*)/,
      ].map((part) => part.source).join('|'),
      'g',
    );
    const identifiers = new Set<string>();
    for (const text of files) {
      for (const match of text.matchAll(uses)) {
        const name = match[1] ?? match[2] ?? match[3];
        if (declared.has(name)) identifiers.add(name);
      }
    }
    expect(identifiers.size).toBeGreaterThan(10);
    const unnamed = [...identifiers].filter((name) => !declared.get(name)!.includes(`static readonly key = '${name}';`));
    expect(unnamed, 'classes without their key').toEqual([]);
  });
});
