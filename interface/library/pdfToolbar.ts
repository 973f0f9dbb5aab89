// The viewer's toolbar additions, drawn straight into its shadow root: the rule that keeps the page
// controls visible, and the language switcher beside them.
import { SWITCHER_PALETTES } from './pdfTheme';

export const PAGE_CONTROLS_ID = 'swk-page-controls-toolbar';
export const SWITCHER_ID = 'swk-language-switcher-toolbar';

const item = (root: ShadowRoot, id: string) => root.querySelector<HTMLElement>(`[data-epdf-i="${id}"]`);

/** Keeps the page controls shown whatever the viewer's own hiding does. */
export function applyPageControlsRule(root: ShadowRoot, resourceWindow: boolean): void {
  item(root, 'divider-1')?.remove();
  let style = root.querySelector<HTMLStyleElement>('style[data-swk-pdf-page-controls-fix]');
  if (!style) {
    style = document.createElement('style');
    style.setAttribute('data-swk-pdf-page-controls-fix', '');
    root.appendChild(style);
  }
  const shown = 'opacity: 1 !important; visibility: visible !important;';
  style.textContent =
    `[data-epdf-i="${PAGE_CONTROLS_ID}"], [data-epdf-i="${PAGE_CONTROLS_ID}"] *, [data-page-controls] { ${shown} }` +
    (resourceWindow ? ' [data-epdf-i="main-toolbar"] { padding-top: 0 !important; }' : '');
  let element: HTMLElement | null = item(root, PAGE_CONTROLS_ID);
  while (element) {
    element.style.opacity = '1';
    element.style.visibility = 'visible';
    const parent: Node | null = element.parentNode;
    element = parent instanceof HTMLElement ? parent : null;
  }
}

export interface SwitcherOption {
  code: string;
  label: string;
}

export interface SwitcherSettings {
  current: string;
  label: string;
  options: SwitcherOption[];
  dark: boolean;
  choose: (code: string) => void;
}

function closeMenus(root: ShadowRoot): void {
  for (const menu of root.querySelectorAll<HTMLElement>('[data-swk-language-menu]')) menu.style.display = 'none';
  for (const button of root.querySelectorAll<HTMLElement>('[data-swk-language-button]')) button.setAttribute('aria-expanded', 'false');
  for (const chevron of root.querySelectorAll<SVGElement>('[data-swk-language-chevron]')) chevron.style.transform = '';
}

/**
 * Puts the switcher beside the page controls, reusing it when already there. Gives false when the
 * page controls are not drawn yet (the caller tries again on the next frame).
 */
export function mountLanguageSwitcher(root: ShadowRoot | null | undefined, settings: SwitcherSettings): boolean {
  const controls = root ? item(root, PAGE_CONTROLS_ID) : null;
  const parent = controls?.parentElement;
  if (!root || !controls || !parent) return false;
  const palette = settings.dark ? SWITCHER_PALETTES.dark : SWITCHER_PALETTES.light;
  parent.style.paddingLeft = '1.75rem';

  let container = item(root, SWITCHER_ID);
  if (!container) {
    container = document.createElement('div');
    container.setAttribute('data-epdf-i', SWITCHER_ID);
    Object.assign(container.style, { display: 'flex', alignItems: 'center', marginLeft: '0.5rem', marginRight: '1.75rem', position: 'relative' });
    parent.appendChild(container);
  }

  let button = container.querySelector<HTMLButtonElement>('[data-swk-language-button]');
  if (!button) {
    button = document.createElement('button');
    button.type = 'button';
    button.setAttribute('data-swk-language-button', '');
    button.setAttribute('aria-label', 'Switch language');
    button.setAttribute('aria-expanded', 'false');
    container.appendChild(button);
  }
  Object.assign(button.style, {
    display: 'flex', alignItems: 'center', gap: '0.375rem', height: '2.25rem', maxWidth: '9rem', borderRadius: '6px', padding: '0 0.75rem',
    fontSize: 'var(--pdf-switcher-text, 0.875rem)', fontWeight: '600', border: `1px solid ${palette.border}`, background: palette.button,
    color: palette.text, cursor: 'pointer', transition: 'background-color 150ms, border-color 150ms',
  });
  button.onpointerenter = () => (button!.style.background = palette.hover);
  button.onpointerleave = () => (button!.style.background = palette.button);
  button.replaceChildren();
  const text = document.createElement('span');
  Object.assign(text.style, { overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap' });
  text.textContent = settings.label;
  const svg = document.createElementNS('http://www.w3.org/2000/svg', 'svg');
  svg.setAttribute('viewBox', '0 0 24 24');
  svg.setAttribute('data-swk-language-chevron', 'true');
  Object.assign(svg.style, { width: '0.875rem', height: '0.875rem', flexShrink: '0', transition: 'transform 150ms' });
  const path = document.createElementNS('http://www.w3.org/2000/svg', 'path');
  path.setAttribute('d', 'M6 9l6 6 6-6');
  path.setAttribute('fill', 'none');
  path.setAttribute('stroke', 'currentColor');
  path.setAttribute('stroke-width', '2.25');
  path.setAttribute('stroke-linecap', 'round');
  path.setAttribute('stroke-linejoin', 'round');
  svg.appendChild(path);
  button.append(text, svg);

  let menu = container.querySelector<HTMLElement>('[data-swk-language-menu]');
  const wasOpen = menu?.style.display === 'block';
  if (!menu) {
    menu = document.createElement('div');
    menu.setAttribute('data-swk-language-menu', '');
    menu.setAttribute('role', 'menu');
    container.appendChild(menu);
  }
  Object.assign(menu.style, {
    display: wasOpen ? 'block' : 'none', position: 'absolute', top: 'calc(100% + 0.5rem)', right: '0', minWidth: '12rem', maxWidth: '16rem',
    background: palette.menu, border: `1px solid ${palette.border}`, borderRadius: '6px', boxShadow: palette.shadow, zIndex: '50', overflow: 'hidden',
  });
  menu.replaceChildren();
  const entries = [{ code: settings.current, label: settings.label }, ...settings.options];
  for (const entry of entries) {
    const current = entry.code === settings.current;
    const option = document.createElement('button');
    option.type = 'button';
    option.setAttribute('data-swk-language-option', entry.code);
    option.textContent = entry.label || entry.code;
    Object.assign(option.style, {
      display: 'block', width: '100%', textAlign: 'left', padding: '0.75rem 1rem', border: '0',
      background: current ? palette.accent : 'transparent', color: current ? palette.accentText : palette.text,
      fontWeight: current ? '600' : '500', cursor: current ? 'default' : 'pointer', fontSize: 'var(--pdf-switcher-text, 0.875rem)',
    });
    if (!current) {
      option.onpointerenter = () => (option.style.background = palette.hover);
      option.onpointerleave = () => (option.style.background = 'transparent');
    }
    option.onclick = (event) => {
      event.stopPropagation();
      closeMenus(root);
      if (entry.code !== settings.current) settings.choose(entry.code);
    };
    menu.appendChild(option);
  }

  button.onclick = (event) => {
    event.stopPropagation();
    const open = button!.getAttribute('aria-expanded') === 'true';
    closeMenus(root);
    if (!open) {
      menu!.style.display = 'block';
      button!.setAttribute('aria-expanded', 'true');
      svg.style.transform = 'rotate(180deg)';
    }
  };

  if (!root.querySelector('[data-swk-language-dismiss]')) {
    const marker = document.createElement('span');
    marker.setAttribute('data-swk-language-dismiss', '');
    marker.hidden = true;
    root.appendChild(marker);
    root.addEventListener('click', () => closeMenus(root));
  }
  return true;
}
