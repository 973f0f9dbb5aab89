// The PDF viewer's configuration and palettes, in the application's colours.

export type ViewerTheme = 'system' | 'light' | 'dark';

export const viewerTheme = (preference: unknown): ViewerTheme => (preference === 'light' || preference === 'dark' ? preference : 'system');

export const PDF_PALETTES = {
  light: {
    background: { app: '#ffffff', surface: '#ffffff', surfaceAlt: '#ffffff', elevated: '#ffffff', overlay: 'rgb(210 212 215 / 0.75)', input: '#ffffff' },
    foreground: { primary: '#1d2027', secondary: '#1d2027', muted: '#818389', disabled: '#818389', onAccent: '#ffffff' },
    border: { default: '#d2d4d7', subtle: '#e5e7eb', strong: '#818389' },
    accent: { primary: '#ff912B', primaryHover: '#e67f1f', primaryActive: '#cc6f16', primaryLight: 'rgb(255 145 43 / 0.15)', primaryForeground: '#ffffff' },
    interactive: { hover: 'rgb(229 231 235 / 0.8)', active: '#d2d4d7', selected: 'rgb(255 145 43 / 0.15)', focus: '#ff912B', focusRing: 'rgb(255 145 43 / 0.3)' },
    state: {
      error: '#f0406a', errorLight: 'rgb(240 64 106 / 0.15)', warning: '#ffcd18', warningLight: 'rgb(255 205 24 / 0.18)',
      success: '#16EA61', successLight: 'rgb(22 234 97 / 0.15)', info: '#40b9f0', infoLight: 'rgb(64 185 240 / 0.15)',
    },
    scrollbar: { track: '#e5e7eb', thumb: '#818389', thumbHover: '#2E3744' },
    tooltip: { background: '#1d2027', foreground: '#ffffff' },
  },
  dark: {
    background: { app: '#1d2027', surface: '#1d2027', surfaceAlt: '#2E3744', elevated: '#2E3744', overlay: 'rgb(29 32 39 / 0.75)', input: '#2E3744' },
    foreground: { primary: '#ffffff', secondary: '#d2d4d7', muted: '#818389', disabled: '#818389', onAccent: '#ffffff' },
    border: { default: '#2E3744', subtle: '#1f2937', strong: '#818389' },
    accent: { primary: '#ff912B', primaryHover: '#ff9f45', primaryActive: '#e67f1f', primaryLight: 'rgb(255 145 43 / 0.22)', primaryForeground: '#ffffff' },
    interactive: { hover: 'rgb(46 55 68 / 0.8)', active: '#2E3744', selected: 'rgb(255 145 43 / 0.22)', focus: '#ff912B', focusRing: 'rgb(255 145 43 / 0.35)' },
    state: {
      error: '#f0406a', errorLight: 'rgb(240 64 106 / 0.18)', warning: '#ffcd18', warningLight: 'rgb(255 205 24 / 0.2)',
      success: '#16EA61', successLight: 'rgb(22 234 97 / 0.2)', info: '#40b9f0', infoLight: 'rgb(64 185 240 / 0.2)',
    },
    scrollbar: { track: '#1f2937', thumb: '#818389', thumbHover: '#d2d4d7' },
    tooltip: { background: '#2E3744', foreground: '#ffffff' },
  },
} as const;

export type PdfPalette = (typeof PDF_PALETTES)['light'] | (typeof PDF_PALETTES)['dark'];

export const SWITCHER_PALETTES = {
  light: { border: '#d2d4d7', button: '#ffffff', menu: '#ffffff', text: '#1d2027', hover: 'rgb(229 231 235 / 0.8)', accent: '#ff912B', accentText: '#ffffff', shadow: '0 10px 25px rgb(0 0 0 / 0.12)' },
  dark: { border: '#2E3744', button: '#2E3744', menu: '#2E3744', text: '#ffffff', hover: 'rgb(46 55 68 / 0.8)', accent: '#ff912B', accentText: '#ffffff', shadow: '0 10px 25px rgb(0 0 0 / 0.35)' },
} as const;

export const DISABLED_CATEGORIES = [
  'annotation', 'document', 'form', 'history', 'insert', 'pan', 'panel-comment', 'pointer', 'redaction', 'security', 'selection', 'shapes', 'tools',
] as const;

export interface PdfViewerConfig {
  src: string;
  wasmUrl: string;
  theme: { preference: ViewerTheme; light: PdfPalette; dark: PdfPalette };
  zoom: { defaultZoomLevel: 'fit-width' };
  pan: { defaultMode: 'always' };
  disabledCategories: readonly string[];
  permissions: { overrides: { print: false; copyContents: false; modifyAnnotations: false } };
}

export function pdfViewerConfig(src: string, wasmUrl: string, preference: unknown): PdfViewerConfig {
  return {
    src,
    wasmUrl,
    theme: { preference: viewerTheme(preference), light: PDF_PALETTES.light, dark: PDF_PALETTES.dark },
    zoom: { defaultZoomLevel: 'fit-width' },
    pan: { defaultMode: 'always' },
    disabledCategories: DISABLED_CATEGORIES,
    permissions: { overrides: { print: false, copyContents: false, modifyAnnotations: false } },
  };
}

/** The palette a theme shows now; "system" follows the desktop's colour scheme. */
export function resolvedTheme(theme: ViewerTheme): 'light' | 'dark' {
  if (theme !== 'system') return theme;
  return typeof matchMedia === 'function' && matchMedia('(prefers-color-scheme: dark)').matches ? 'dark' : 'light';
}
