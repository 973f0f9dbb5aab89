import { existsSync } from 'node:fs';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { compile } from 'tailwindcss';
import { beforeAll, describe, expect, it } from 'vitest';

/*
 * Builds the stylesheet the way the page build does (the utility generator
 * over our source file, for a set of class names) and reads the result as
 * plain rules. No browser: computed styles are checked elsewhere.
 */

const here = path.dirname(fileURLToPath(import.meta.url));
const stylesheet = path.join(here, 'styles.css');
const interfaceDir = path.resolve(here, '..');
const modulesDir = path.resolve(interfaceDir, '../node_modules');

interface Rule {
  /** Selector with nesting resolved, or the at-rule prelude for rules such as @font-face. */
  selector: string;
  /** Enclosing at-rules, outermost first. */
  within: string[];
  decls: Record<string, string>;
}

/** Splits CSS into rules; resolves nesting; ignores comments; respects strings and parentheses. */
function parseRules(css: string): Rule[] {
  const text = css.replace(/\/\*[\s\S]*?\*\//g, '');
  const rules: Rule[] = [];
  const stack: { prelude: string; selector: string | null; within: string[]; rule: Rule | null }[] = [];
  let buffer = '';
  let parens = 0;
  const current = () => stack[stack.length - 1];
  const flushDecl = () => {
    const decl = buffer.trim();
    buffer = '';
    const top = current();
    if (!decl || !top) return;
    const colon = decl.indexOf(':');
    if (colon < 0) return;
    if (!top.rule) {
      top.rule = { selector: top.selector ?? top.prelude, within: top.within, decls: {} };
      rules.push(top.rule);
    }
    top.rule.decls[decl.slice(0, colon).trim()] = decl.slice(colon + 1).trim();
  };
  for (let i = 0; i < text.length; i++) {
    const ch = text[i]!;
    if (ch === '"' || ch === "'") {
      const end = text.indexOf(ch, i + 1);
      buffer += text.slice(i, end + 1);
      i = end;
    } else if (ch === '(') {
      parens++;
      buffer += ch;
    } else if (ch === ')') {
      parens--;
      buffer += ch;
    } else if (ch === ';' && parens === 0) {
      flushDecl();
    } else if (ch === '{' && parens === 0) {
      const prelude = buffer.trim().replace(/\s+/g, ' ');
      buffer = '';
      const parent = current();
      const parentSelector = parent?.selector ?? null;
      let selector: string | null;
      let within = parent?.within ?? [];
      if (prelude.startsWith('@') && !/^@(font-face|property|page)\b/.test(prelude)) {
        selector = parentSelector;
        within = [...within, prelude];
      } else if (parentSelector && !parentSelector.startsWith('@')) {
        selector = splitSelectors(prelude)
          .map((part) => (part.includes('&') ? part.replaceAll('&', parentSelector) : `${parentSelector} ${part.trim()}`))
          .join(',');
      } else {
        selector = prelude;
      }
      stack.push({ prelude, selector, within, rule: null });
    } else if (ch === '}' && parens === 0) {
      flushDecl();
      stack.pop();
    } else {
      buffer += ch;
    }
  }
  return rules;
}

/** Splits a selector list at its top-level commas. */
function splitSelectors(list: string): string[] {
  const parts: string[] = [];
  let depth = 0;
  let start = 0;
  for (let i = 0; i < list.length; i++) {
    const ch = list[i];
    if (ch === '(') depth++;
    else if (ch === ')') depth--;
    else if (ch === ',' && depth === 0) {
      parts.push(list.slice(start, i).trim());
      start = i + 1;
    }
  }
  parts.push(list.slice(start).trim());
  return parts;
}

const norm = (s: string) => s.replace(/\s+/g, ' ').replace(/"/g, '').trim();

let built: Rule[] = [];
let sources: { base: string; pattern: string }[] = [];

/** The value a property takes in the last rule whose selector matches exactly. */
function valueOf(selector: string, property: string, within: string[] = []): string | undefined {
  const hits = built.filter(
    (r) =>
      splitSelectors(norm(r.selector)).includes(norm(selector)) && r.within.filter((w) => !w.startsWith('@layer')).join('|') === within.join('|'),
  );
  return hits.map((r) => r.decls[property]).filter((v) => v !== undefined).at(-1);
}

beforeAll(async () => {
  const css = await readFile(stylesheet, 'utf8');
  const compiler = await compile(css, {
    base: here,
    from: stylesheet,
    loadStylesheet: async (id, base) => {
      const file = id === 'tailwindcss' ? path.join(modulesDir, 'tailwindcss/index.css') : path.resolve(base, id);
      return { path: file, base: path.dirname(file), content: await readFile(file, 'utf8') };
    },
  });
  sources = compiler.sources;
  // Class names as components would use them; the rest must come from the stylesheet itself.
  built = parseRules(
    compiler.build(['dark:bg-dark', 'bg-orange', 'text-red', 'border-light-gray', 'size-6', 'text-xs', 'text-base', 'font-lato', 'font-optima', 'animate-fade-in-out']),
  );
});

describe('theme tokens', () => {
  it.each([
    ['--color-light', '#fff'],
    ['--color-dark', '#1d2027'],
    ['--color-inactive', '#1f2937'],
    ['--color-darker-gray', '#2e3744'],
    ['--color-green', '#16ea61'],
    ['--color-blue', '#40b9f0'],
    ['--color-dark-gray', '#818389'],
    ['--color-mid-gray', '#d2d4d7'],
    ['--color-light-gray', '#e5e7eb'],
    ['--color-red', '#f0406a'],
    ['--color-orange', '#ff912b'],
    ['--color-yellow', '#ffcd18'],
    ['--font-optima', '"Optima", serif'],
    ['--font-lato', '"Lato", sans-serif'],
    ['--default-font-family', 'var(--font-lato)'],
    ['--spacing', '0.25rem'],
  ])('%s is %s', (token, value) => {
    expect(valueOf(':root', token)).toBe(value);
  });

  it('makes colour tokens into utilities, and the dark variant keys on data-theme', () => {
    expect(valueOf('.bg-orange', 'background-color')).toBe('var(--color-orange)');
    expect(valueOf('.size-6', 'width')).toBe('calc(var(--spacing) * 6)');
    expect(valueOf('.dark\\:bg-dark:where([data-theme=dark], [data-theme=dark] *)', 'background-color')).toBe(
      'var(--color-dark)',
    );
    expect(valueOf('.animate-fade-in-out', 'animation')).toBe('var(--animate-fade-in-out)');
  });

  it('generates classes from every interface source folder', () => {
    expect(sources).toHaveLength(1);
    const [{ base, pattern }] = sources as [{ base: string; pattern: string }];
    const root = pattern.slice(0, pattern.indexOf('**'));
    expect(path.resolve(base, root)).toBe(interfaceDir);
    expect(pattern.endsWith('**/*.{ts,tsx,html}')).toBe(true);
  });
});

describe('own utilities', () => {
  it.each([
    ['.bg-default', 'background-color', '#fff', '#1d2027'],
    ['.text-default', 'color', '#1d2027', '#fff'],
    ['.\\!text-default', 'color', '#1d2027 !important', '#fff !important'],
    ['.\\!bg-default', 'background-color', '#fff !important', '#1d2027 !important'],
  ])('%s paints %s %s, and %s under the dark theme', (cls, property, light, dark) => {
    expect(valueOf(cls, property)).toBe(light);
    expect(valueOf(`${cls}:where([data-theme=dark], [data-theme=dark] *)`, property)).toBe(dark);
  });

  it.each(['blue', 'green', 'yellow', 'red'])('fill-%s exists even when no source names it', (colour) => {
    expect(valueOf(`.fill-${colour}`, 'fill')).toBe(`var(--color-${colour})`);
  });

  it('has the fade animation', () => {
    const keyframes = built.filter((r) => r.within.some((w) => w === '@keyframes fadeInOut'));
    expect(keyframes.map((r) => [norm(r.selector), r.decls.opacity])).toEqual([
      ['0%, 100%', '0.2'],
      ['50%', '0.8'],
    ]);
  });
});

describe('highlights', () => {
  it.each([
    ['blue', '#40b9f033', '#40b9f099'],
    ['green', '#16ea6133', '#16ea6180'],
    ['yellow', '#ffcd1833', '#ffcd1899'],
    ['red', '#f0406a33', '#f0406a99'],
    ['orange', '#ff912b33', '#ff912b80'],
  ])('%s: %s in the light theme, %s in the dark', (colour, light, dark) => {
    expect(valueOf(`::highlight(mark-${colour})`, 'background-color')).toBe(light);
    expect(valueOf(`[data-theme=dark] ::highlight(mark-${colour})`, 'background-color')).toBe(dark);
    expect(valueOf(':root', `--highlight-${colour}`)).toBe(light);
    expect(valueOf('[data-theme=dark]', `--highlight-${colour}`)).toBe(dark);
  });

  it('paints underline, comment and selection marks', () => {
    expect(valueOf('::highlight(mark-underline)', 'text-decoration')).toBe('underline');
    expect(valueOf('::highlight(mark-comment)', 'text-decoration')).toBe('underline 1px #ff912b');
    expect(valueOf('::highlight(mark-selection)', 'background-color')).toBe('#ffe9da');
    expect(valueOf('[data-theme=dark] ::highlight(mark-selection)', 'background-color')).toBe('#53382a');
    expect(valueOf('[data-theme=light] ::selection', 'background-color')).toBe('#ffe9da');
    expect(valueOf('[data-theme=dark] ::selection', 'background-color')).toBe('#53382a');
  });

  it('draws whole-verse boxes, blue shorter than the rest', () => {
    const boxes = ':is(.highlight-blue, .highlight-green, .highlight-yellow, .highlight-red, .verse-located)::after';
    expect(valueOf(boxes, 'inset')).toBe('-0.2rem calc(2px - 0.75rem) -0.175rem');
    expect(valueOf(boxes, 'position')).toBe('absolute');
    expect(valueOf(boxes, 'z-index')).toBe('0');
    expect(valueOf('.highlight-blue::after', 'inset')).toBe('-0.001em calc(2px - 0.75rem) -0.1rem');
    expect(valueOf('.highlight-green::after', 'background-color')).toBe('var(--highlight-green)');
    expect(valueOf(':root', '--verse-located')).toBe('#e5e7ebbf');
    expect(valueOf('[data-theme=dark]', '--verse-located')).toBe('#1f2937');
    expect(valueOf('[data-theme=dark]', '--paragraph-located')).toBe('#1f293799');
  });
});

describe('text-size scales', () => {
  const xs = ['0.75rem', '1rem'];
  const sm = ['0.875rem', '1.25rem'];
  const base = ['1rem', '1.5rem'];
  const lg = ['1.125rem', '1.75rem'];
  const xl = ['1.25rem', '1.75rem'];
  const xl2 = ['1.5rem', '2rem'];
  const xl3 = ['1.875rem', '2.25rem'];
  const xl4 = ['2.25rem', '2.5rem'];
  const xl5 = ['3rem', '1'];
  const tiny = ['0.625rem', '1rem'];
  const sizes = ['small', 'normal', 'large', 'xl', '2xl'] as const;

  it.each([
    ['#verses p', [sm, base, lg, xl, xl2]],
    ['#verses p::before', [tiny, xs, sm, base, lg]],
    ['#schedule-content h2', [xl, xl2, xl3, xl4, xl5]],
    ['#schedule-content div', [xs, base, lg, xl, xl2]],
    ['#schedule-content div span', [xs, base, lg, xl, xl2]],
    ['#schedule-content div div span', [tiny, xs, sm, base, lg]],
    ['#schedule-content div div p', [xs, base, xl, xl2, xl3]],
    ['#questions div h2', [xl, xl2, xl3, xl4, xl5]],
    ['#questions div p', [sm, base, xl, xl2, xl3]],
    ['#distributor p', [xs, sm, base, lg, xl]],
  ])('%s follows data-font-size', (element, steps) => {
    sizes.forEach((size, i) => {
      const selector = `[data-font-size=${size}] ${element}`;
      expect([valueOf(selector, 'font-size'), valueOf(selector, 'line-height')], selector).toEqual(steps[i]);
    });
  });

  it('sets only the size of paragraph text, keeping its own line height', () => {
    sizes.forEach((size, i) => {
      const selector = `[data-font-size=${size}] #verses .bible-paragraph`;
      expect(valueOf(selector, 'font-size')).toBe([sm, base, lg, xl, xl2][i]![0]);
      expect(valueOf(selector, 'line-height')).toBeUndefined();
    });
    expect(valueOf('#verses .bible-paragraph', 'line-height')).toBe('1.7');
  });

  it('grows the chrome at the three largest sizes only', () => {
    const chrome = built.filter((r) => norm(r.selector).includes('#menu li p'));
    expect(chrome).toHaveLength(1);
    const keyed = [...norm(chrome[0]!.selector).matchAll(/data-font-size=(\w+)/g)].map((m) => m[1]);
    expect(keyed).toEqual(['large', 'xl', '2xl']);
    const large = ':is([data-font-size=large], [data-font-size=xl], [data-font-size=2xl])';
    expect(valueOf(large, '--pdf-switcher-text')).toBe('1rem');
    expect(valueOf(`${large} .header-title`, 'font-size')).toBe('1.875rem');
    const screens = `${large} :is(#library, #resource, #notebook, #sheet, #tray-preferences, #search, #radio, [data-pill-select-menu])`;
    expect([valueOf(screens, '--text-xs'), valueOf(screens, '--text-xs--line-height')]).toEqual(['0.875rem', '1.25rem']);
    expect([valueOf(screens, '--text-3xl'), valueOf(screens, '--text-3xl--line-height')]).toEqual(['2.25rem', '2.5rem']);
    // The generated text classes read those variables, so redefining them moves every step.
    expect(valueOf('.text-xs', 'font-size')).toBe('var(--text-xs)');
  });
});

describe('fonts', () => {
  const faces = () =>
    built
      .filter((r) => r.selector === '@font-face')
      .map((r) => ({
        family: norm(r.decls['font-family'] ?? ''),
        weight: r.decls['font-weight'],
        style: r.decls['font-style'],
        src: r.decls.src ?? '',
        range: r.decls['unicode-range'] ?? '',
      }));
  /** The code points of a unicode-range list ("U+0020-007E, U+00A0"). */
  const points = (range: string) =>
    range.split(',').flatMap((part) => {
      const [from, to = from] = part.trim().replace(/^U\+/i, '').split('-').map((h) => Number.parseInt(h, 16));
      return Array.from({ length: to! - from! + 1 }, (_, i) => from! + i);
    });

  it.each([
    ['Lato', '400', 'normal', 'lato-light'],
    ['Lato', '400', 'italic', 'lato-lightitalic'],
    ['Lato', '700', 'normal', 'lato-bold'],
    ['Lato', '700', 'italic', 'lato-bolditalic'],
    ['Lato', '900', 'normal', 'lato-black'],
    ['Lato', '900', 'italic', 'lato-blackitalic'],
    ['Optima', '400', 'normal', 'biolinum-regular'],
    ['Optima', '700', 'normal', 'biolinum-bold'],
    ['Optima', '400', 'italic', 'biolinum-italic'],
  ])('%s %s %s comes from bundled files split by script', (family, weight, style, file) => {
    const matching = faces().filter((f) => f.family === family && f.weight === weight && f.style === style);
    const urls = matching.map((f) => [...f.src.matchAll(/url\("?([^")]+)"?\)/g)].map((m) => m[1]!));
    expect(urls).toEqual(['latin', 'latin-ext', 'other'].map((part) => [`./fonts/${file}-${part}.woff2`]));
    for (const [url] of urls) expect(existsSync(path.resolve(here, url!)), url).toBe(true);
    // Each character comes from one file, and Latin text needs the first file alone.
    const ranges = matching.map((f) => new Set(points(f.range)));
    const all = ranges.flatMap((r) => [...r]);
    expect(new Set(all).size).toBe(all.length);
    for (const c of 'Jesus answered him, “Most certainly I tell you—¿Señor?”') expect(ranges[0]!.has(c.codePointAt(0)!), c).toBe(true);
    for (const c of 'ĀőŽ') expect(ranges[1]!.has(c.codePointAt(0)!), c).toBe(true);
    for (const c of 'Ωж') expect(ranges[2]!.has(c.codePointAt(0)!), c).toBe(true);
    // The proprietary face is preferred where the system has it.
    if (family === 'Optima') for (const f of matching) expect(f.src.trimStart().startsWith('local(')).toBe(true);
  });

  it('has no other faces (no bold italic Optima: the web view synthesises it)', () => {
    expect(faces()).toHaveLength(27);
  });

  it('switches font-default on data-font-style, Lato when the attribute is absent', () => {
    expect(valueOf('.font-default', 'font-family')).toBe('var(--font-lato)');
    expect(
      valueOf('.font-default:where([data-font-style=classic], [data-font-style=classic] *)', 'font-family'),
    ).toBe('var(--font-optima)');
  });
});

describe('page frame and shared classes', () => {
  it.each([
    ['--safe-top', 'max(var(--inset-top), 24px)'],
    ['--safe-bottom', 'max(var(--inset-bottom), 24px)'],
    ['--safe-left', 'var(--inset-left)'],
    ['--safe-right', 'var(--inset-right)'],
    ['--footer-height', 'calc(var(--safe-bottom) + 2.75rem + 9px)'],
  ])('%s is %s', (variable, value) => {
    expect(valueOf(':root', variable)).toBe(value);
  });

  it.each([
    ['.sheet', 'padding-top', 'calc(var(--spacing) * 6)'],
    ['.sheet > .title', 'letter-spacing', 'var(--tracking-widest)'],
    ['.button', 'background-color', '#ff912b'],
    ['.swk-link', 'color', '#ff912b'],
    ['.search-keyword::before', 'background-color', '#ff912b80'],
    ['.verse-body + .verse-heading', 'margin-top', 'calc(var(--spacing) * 5)'],
    ['#schedule-content .verse p', 'margin-bottom', 'calc(var(--spacing) * 1.5)'],
  ])('%s sets %s to %s', (selector, property, value) => {
    expect(valueOf(selector, property)).toBe(value);
  });
});
