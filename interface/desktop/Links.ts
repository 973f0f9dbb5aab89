/**
 * Window links: links into the Bible or the library that may open in another window. Ctrl-click
 * (Command-click) opens one in a new window; its context menu offers the windows that can show it.
 */
import { AppWindow, type WindowKind } from '../windows/AppWindow';
import type { WindowManager } from './WindowManager';
import type { MenuItem } from './host';

export class Links {
  static readonly SELECTOR = '[data-window-link], a.swk-link';

  constructor(
    readonly app: AppWindow,
    readonly windows: WindowManager,
    readonly doc: Document = document,
  ) {}

  listen(): () => void {
    const click = (event: MouseEvent) => this.click(event);
    const menu = (event: MouseEvent) => void this.menu(event).catch((error) => console.error(error));
    this.doc.addEventListener('click', click, true);
    this.doc.addEventListener('contextmenu', menu);
    return () => {
      this.doc.removeEventListener('click', click, true);
      this.doc.removeEventListener('contextmenu', menu);
    };
  }

  link(event: Event): HTMLElement | null {
    const target = event.target as Element | null;
    return (target?.closest?.(Links.SELECTOR) as HTMLElement | null) ?? null;
  }

  click(event: MouseEvent): void {
    if ((event.metaKey || event.ctrlKey) && this.link(event)) this.app.next('new');
  }

  async menu(event: MouseEvent): Promise<void> {
    const link = this.link(event);
    if (!link) return;
    event.preventDefault();
    const kind = (link.getAttribute('data-window-link') || 'bible') as WindowKind;
    const aimAndClick = (label: string | null) => () => {
      if (label) this.app.next(label);
      link.click();
    };
    const targets = await this.windows.targets(kind);
    const items: MenuItem[] = [
      { id: 'link_open', text: 'Open', action: aimAndClick(null) },
      { id: 'link_new_window', text: 'Open in New Window', action: aimAndClick('new') },
      ...targets.map((target) => ({ id: `link_${target.id}`, text: `Open in ${target.title}`, action: aimAndClick(target.id) })),
    ];
    await this.windows.popupMenu(items as never);
  }
}
