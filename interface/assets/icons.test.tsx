// @vitest-environment jsdom
import { act, createRef, type ComponentType } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterEach, describe, expect, it } from 'vitest';
import * as icons from './icons';
import { columnIcons, iconsByKey, layoutIcons, type IconComponent, type IconProps } from './icons';
import { AppMark } from './logos';
import { AppLogo } from './logos/wordmark';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

/** Grids on which drawings take their colour from a fill class instead of the text colour. */
const FILL_GRIDS = new Set(['320 512', '384 512', '448 512', '512 512', '576 512', '640 512', '640 640']);

type Expectation = { grid: string; origin?: string; size?: number; defaultTitle?: string; paint?: 'text' | 'fill' };

/** Every pictogram with the grid its callers rely on. */
const EXPECTED: Record<string, Expectation> = {
  ThemeLightIcon: { grid: '25 24', defaultTitle: 'Shape' },
  ThemeDarkIcon: { grid: '19 22' },
  ThemeAutoIcon: { grid: '25 24' },
  ConfettiIcon: { grid: '24 24' },
  FocusIcon: { grid: '30 24' },
  StudyIcon: { grid: '512 512' },
  HighlighterToggleIcon: { grid: '576 512' },
  ColumnMultipleIcon: { grid: '12 11' },
  ColumnSingleIcon: { grid: '21 18' },
  ColumnInterleavedIcon: { grid: '24 21' },
  LayoutUnifiedIcon: { grid: '24 21' },
  LayoutStackedIcon: { grid: '22 25' },
  LayoutSplitIcon: { grid: '24 21' },
  UserIcon: { grid: '448 512' },
  PlusIcon: { grid: '640 640' },
  ParagraphIcon: { grid: '28 28', origin: '-3.75 -3' },
  FontModernIcon: { grid: '23 24' },
  DeveloperIcon: { grid: '640 640' },
  TrashIcon: { grid: '34 39' },
  FontClassicIcon: { grid: '26 25' },
  FontSizeIcon: { grid: '31 21' },
  PreferencesIcon: { grid: '512 512' },
  SearchIcon: { grid: '42 42' },
  SparkleIcon: { grid: '25 26' },
  // On a fill grid, but coloured by the text like the search box's other buttons.
  HistoryIcon: { grid: '640 640', paint: 'text' },
  SettingsIcon: { grid: '42 42' },
  ArrowRightIcon: { grid: '42 37', defaultTitle: 'Arrow Right Icon' },
  UnderlineIcon: { grid: '448 512' },
  HighlighterIcon: { grid: '576 512' },
  TooltipCaretIcon: { grid: '170 40' },
  ShareAddIcon: { grid: '22 22', size: 24 },
  ShareRemoveIcon: { grid: '21 21', size: 24 },
  CommentIcon: { grid: '22 22' },
  ExplorerIcon: { grid: '32 32' },
  ShareIcon: { grid: '640 640' },
  CopyIcon: { grid: '512 512' },
  UsersIcon: { grid: '640 512' },
  MusicNoteIcon: { grid: '384 512' },
  WindowsLogoIcon: { grid: '448 512' },
  CollectionIcon: { grid: '384 512' },
  FileIcon: { grid: '384 512' },
  VideoIcon: { grid: '640 640' },
  AudioWaveIcon: { grid: '24 23' },
};

const exportedIcons = Object.entries(icons).filter(
  (entry): entry is [string, IconComponent] => /^[A-Z]\w*Icon$/.test(entry[0]) && typeof entry[1] === 'function',
);

let root: Root | null = null;
let host: HTMLElement | null = null;

function render(Component: ComponentType<IconProps>, props: IconProps = {}): SVGSVGElement {
  host = document.createElement('div');
  document.body.append(host);
  root = createRoot(host);
  act(() => root!.render(<Component {...props} />));
  const svg = host.firstElementChild;
  if (!(svg instanceof SVGSVGElement)) throw new Error('icon did not render an <svg> root');
  return svg;
}

afterEach(() => {
  act(() => root?.unmount());
  host?.remove();
  root = null;
  host = null;
});

/** Elements below the root that paint something. */
const shapes = (svg: SVGSVGElement) => [...svg.querySelectorAll('path, circle, rect, ellipse, polygon, image')];

describe('icon contract', () => {
  it('covers exactly the listed pictograms', () => {
    expect(exportedIcons.map(([name]) => name).sort()).toEqual(Object.keys(EXPECTED).sort());
  });

  it.each(exportedIcons)('%s: grid, size and colouring', (name, Icon) => {
    const expected = EXPECTED[name]!;
    const svg = render(Icon);
    expect(svg.getAttribute('viewBox')).toBe(`${expected.origin ?? '0 0'} ${expected.grid}`);
    expect(svg.getAttribute('width')).toBe(expected.size ? String(expected.size) : null);
    expect(svg.getAttribute('height')).toBe(expected.size ? String(expected.size) : null);

    const drawn = shapes(svg);
    expect(drawn.length).toBeGreaterThan(0);
    for (const el of drawn) {
      const d = el.getAttribute('d');
      if (d !== null) expect(d).toMatch(/^M[-\d.,\sMLHVCSQTAZmlhvcsqtaz]+$/);
      expect(el.outerHTML).not.toMatch(/NaN|Infinity/);
    }

    const painted = [...svg.querySelectorAll('*')].filter((el) => el.tagName !== 'title');
    if ((expected.paint ?? (FILL_GRIDS.has(expected.grid) ? 'fill' : 'text')) === 'fill') {
      // Second kind: no colour of its own, so a fill class (or inheritance) decides.
      expect(Icon.paint).toBe('fill');
      expect(svg.hasAttribute('fill')).toBe(false);
      for (const el of painted) {
        expect(el.getAttribute('fill'), `${el.tagName} in ${name}`).toBeNull();
        expect(el.getAttribute('stroke'), `${el.tagName} in ${name}`).toBeNull();
        if (!name.startsWith('Highlighter')) expect((el as SVGElement).style.fill).toBe('');
      }
    } else {
      // First kind: everything follows the text colour.
      expect(Icon.paint).toBe('text');
      expect(svg.getAttribute('fill')).toBe('currentColor');
      for (const el of painted) {
        for (const attr of ['fill', 'stroke']) {
          const value = el.getAttribute(attr);
          if (value !== null) expect(['none', 'currentColor'], `${attr} of ${el.tagName} in ${name}`).toContain(value);
        }
      }
    }
  });

  it.each(exportedIcons)('%s: title, id, class names, other props and ref reach the root', (name, Icon) => {
    const ref = createRef<SVGSVGElement>();
    const svg = render(Icon, {
      title: 'Named',
      titleId: `${name}-title`,
      className: 'size-6 text-orange',
      'data-role': 'probe',
      ref,
    } as IconProps);
    const title = svg.querySelector('title');
    expect(title?.textContent).toBe('Named');
    expect(title?.id).toBe(`${name}-title`);
    expect(svg.firstElementChild).toBe(title);
    expect(svg.getAttribute('aria-labelledby')).toBe(`${name}-title`);
    expect(svg.hasAttribute('aria-hidden')).toBe(false);
    expect(svg.getAttribute('class')).toBe('size-6 text-orange');
    expect(svg.getAttribute('data-role')).toBe('probe');
    expect(ref.current).toBe(svg);
  });

  it.each(exportedIcons)('%s: untitled it is decorative unless it has a default title', (name, Icon) => {
    const fallback = EXPECTED[name]!.defaultTitle;
    const untitled = render(Icon);
    if (fallback) {
      expect(untitled.querySelector('title')?.textContent).toBe(fallback);
      expect(untitled.hasAttribute('aria-hidden')).toBe(false);
    } else {
      expect(untitled.querySelector('title')).toBeNull();
      expect(untitled.getAttribute('aria-hidden')).toBe('true');
    }
    act(() => root!.render(<Icon title="" />));
    const emptied = host!.firstElementChild as SVGSVGElement;
    expect(emptied.querySelector('title')).toBeNull();
    expect(emptied.getAttribute('aria-hidden')).toBe('true');
  });
});

describe('highlighter drawings', () => {
  it.each([
    ['HighlighterIcon', icons.HighlighterIcon, 'var(--handle, #818389)'],
    ['HighlighterToggleIcon', icons.HighlighterToggleIcon, '#fafafa'],
  ])('%s: the handle has its own colour, the tip follows the fill class', (_name, Icon, handle) => {
    const svg = render(Icon, { className: 'fill-green' });
    const parts = [...svg.querySelectorAll('path')];
    const handles = parts.filter((p) => p.getAttribute('style') !== null);
    expect(handles).toHaveLength(1);
    const probe = document.createElementNS('http://www.w3.org/2000/svg', 'path');
    probe.style.fill = handle;
    expect(handles[0]!.style.fill).toBe(probe.style.fill);
    expect(handles[0]!.style.fill).not.toBe('');
    const tips = parts.filter((p) => p.getAttribute('style') === null);
    expect(tips.length).toBeGreaterThan(0);
    for (const tip of tips) expect(tip.getAttribute('fill')).toBeNull();
  });
});

describe('icon keys', () => {
  it.each([
    ['light', 'ThemeLightIcon'],
    ['dark', 'ThemeDarkIcon'],
    ['auto', 'ThemeAutoIcon'],
    ['confetti', 'ConfettiIcon'],
    ['focus', 'FocusIcon'],
    ['study', 'StudyIcon'],
    ['user', 'UserIcon'],
    ['paragraph', 'ParagraphIcon'],
    ['modern', 'FontModernIcon'],
    ['classic', 'FontClassicIcon'],
    ['developer', 'DeveloperIcon'],
    ['trash', 'TrashIcon'],
    ['fontSize', 'FontSizeIcon'],
    ['sparkle', 'SparkleIcon'],
    ['highlighter', 'HighlighterIcon'],
    ['underliner', 'UnderlineIcon'],
    ['share-add', 'ShareAddIcon'],
    ['share-remove', 'ShareRemoveIcon'],
    ['comment', 'CommentIcon'],
    ['explorer', 'ExplorerIcon'],
    ['copy', 'CopyIcon'],
    ['share', 'ShareIcon'],
    ['audio', 'AudioWaveIcon'],
    ['video', 'VideoIcon'],
    ['collection', 'CollectionIcon'],
    ['default', 'FileIcon'],
  ])('"%s" is %s', (key, name) => {
    expect((iconsByKey as Record<string, IconComponent>)[key]?.displayName).toBe(name);
  });

  it('maps the column and layout choices', () => {
    expect(Object.fromEntries(Object.entries(columnIcons).map(([k, v]) => [k, v.displayName]))).toEqual({
      multiple: 'ColumnMultipleIcon',
      single: 'ColumnSingleIcon',
      interleaved: 'ColumnInterleavedIcon',
    });
    expect(Object.fromEntries(Object.entries(layoutIcons).map(([k, v]) => [k, v.displayName]))).toEqual({
      unified: 'LayoutUnifiedIcon',
      stacked: 'LayoutStackedIcon',
      split: 'LayoutSplitIcon',
    });
  });
});

const interfaceRoot = join(dirname(fileURLToPath(import.meta.url)), '..');

/** Width and height from a PNG's header chunk; the artwork is a data address or a file of the interface. */
function pngSize(address: string): [number, number] {
  const prefix = 'data:image/png;base64,';
  const bytes = address.startsWith(prefix)
    ? Buffer.from(address.slice(prefix.length), 'base64')
    : readFileSync(join(interfaceRoot, address.split('?')[0]!));
  expect(bytes.subarray(1, 4).toString('latin1')).toBe('PNG');
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
}

describe('logo and mark', () => {
  it.each([
    ['AppLogo', AppLogo, '0 0 200 46', null, [400, 92], ['199.549296', '46']],
    ['AppMark', AppMark, '0 0 36 36', '36', [72, 72], ['36', '36']],
  ] as const)('%s embeds its PNG artwork in the vector frame', (_name, Logo, viewBox, size, pixels, placed) => {
    const ref = createRef<SVGSVGElement>();
    const svg = render(Logo, { className: 'rounded-full', title: 'Scrollwick', titleId: 'logo-t', ref });
    expect(svg.getAttribute('viewBox')).toBe(viewBox);
    expect(svg.getAttribute('width')).toBe(size);
    expect(svg.getAttribute('height')).toBe(size);
    expect(svg.getAttribute('class')).toBe('rounded-full');
    expect(svg.getAttribute('aria-labelledby')).toBe('logo-t');
    expect(svg.querySelector('title')?.id).toBe('logo-t');
    expect(ref.current).toBe(svg);
    const images = svg.querySelectorAll('image');
    expect(images).toHaveLength(1);
    expect(pngSize(images[0]!.getAttribute('href')!)).toEqual(pixels);
    expect([images[0]!.getAttribute('width'), images[0]!.getAttribute('height')]).toEqual(placed);
  });

  it('is decorative without a title', () => {
    expect(render(AppMark).getAttribute('aria-hidden')).toBe('true');
  });
});
