/**
 * Following between windows: a Bible window publishes its reading context (language and verses)
 * and keeps the panel that follows it; a panel follows one Bible window, keeps the last context
 * received and can select verses there.
 */
import { ref, subscribe } from 'valtio/vanilla';
import type { Unlisten } from '../framework/bridge';
import type { Container } from '../framework/container';
import type { Bible } from '../bible/Bible';
import type { BibleStore } from '../bible/BibleStore';
import { vx as vxOf, type VX } from '../bible/verses';
import { AppWindow } from '../windows/AppWindow';
import { Sheets } from '../shell/sheets';
import { hostBridge, popupMenu, type Bridge, type MenuItem } from './host';

export interface FollowContext {
  window: string;
  language: string;
  vxs: VX[];
}

interface Manager {
  invoke(windowId: string, service: string, method: string, ...args: unknown[]): Promise<unknown>;
  targets(kind: string): Promise<{ id: string; title: string }[]>;
  list(): Promise<{ id: string; title: string }[]>;
  labels(): Promise<string[]>;
  open(kind: string, route: string, bindings: Record<string, unknown>, requestedId: string | null): Promise<string>;
}

interface Internal {
  last: string;
  listening: Promise<void> | null;
  watched: object | null;
  unwatch: (() => void) | null;
  broadcasting: boolean;
}

const quietly = (promise: Promise<unknown>) => void promise.catch(() => {});

export class FollowService {
  static readonly key = 'FollowService';
  static readonly CHANNEL = 'bible:context';
  static readonly CLOSED = 'bible:closed';
  static readonly FOLLOWING = 'bible:following';
  static readonly FOLLOWERS = 'bible:followers';

  window: string | null = null;
  followers: string[] = [];
  language: string | null = null;
  vxs: VX[] = [];
  dragged: Record<string, VX[]> = {};
  /** Not observed: views never watch it. */
  internal: Internal = ref({ last: '', listening: null, watched: null, unwatch: null, broadcasting: false });

  constructor(
    readonly container: Container,
    readonly bridge: Bridge = hostBridge,
    readonly app: AppWindow = AppWindow.current,
  ) {}

  private store(): BibleStore | null {
    return this.container.bound('bible') ? this.container.make<BibleStore>('bible') : null;
  }

  private manager(): Manager | null {
    return this.container.bound('window') ? this.container.make<Manager>('window') : null;
  }

  /** The verses of the Bible's selection in its current chapter. */
  tapped(bible: Bible): VX[] {
    const prefix = vxOf(bible.book(), bible.chapter(), 1).slice(0, -3);
    return [...bible.selections()].filter((id) => id.startsWith(prefix)).sort();
  }

  current(): FollowContext | null {
    const bible = this.store()?.bible() ?? null;
    if (!bible) return null;
    const dragged = [...new Set(Object.values(this.dragged).flat())].sort();
    const tapped = this.tapped(bible);
    const vxs = dragged.length > 0 ? dragged : tapped.length > 0 ? tapped : [vxOf(bible.book(), bible.chapter(), 1)];
    return { window: this.app.id, language: bible.state.language, vxs };
  }

  /** Replaces the selected verses of the current chapter; other chapters' selections stay. */
  select(vxs: VX[]): void {
    const bible = this.store()?.bible() ?? null;
    if (!bible || !Array.isArray(vxs)) return;
    if (typeof window !== 'undefined') window.getSelection()?.removeAllRanges();
    const tapped = new Set(this.tapped(bible));
    const next = new Set([...bible.selections()].filter((id) => !tapped.has(id)));
    for (const id of vxs) if (typeof id === 'string') next.add(id);
    bible.selection.current = next;
  }

  selectFollowed(vxs: VX[]): Promise<unknown> | undefined {
    if (!this.window) return undefined;
    return this.manager()?.invoke(this.window, 'follow', 'select', vxs);
  }

  publish(force = false): void {
    const context = this.current();
    if (!context) return;
    const text = JSON.stringify(context);
    if (text === this.internal.last && !force) return;
    this.internal.last = text;
    quietly(this.bridge.emit(FollowService.CHANNEL, context));
  }

  drag(key: string, vxs: VX[]): void {
    this.dragged = { ...this.dragged, [key]: vxs };
    if (this.internal.broadcasting) this.publish();
  }

  /** Bible windows: publish on every change of the Bible, its selection or the layout. */
  async broadcast(): Promise<void> {
    this.internal.broadcasting = true;
    const refresh = () => {
      const selection = this.store()?.bible()?.selection ?? null;
      if (selection !== this.internal.watched) {
        this.internal.unwatch?.();
        this.internal.unwatch = selection ? subscribe(selection, () => this.publish()) : null;
        this.internal.watched = selection;
      }
      this.publish();
    };
    this.store()?.subscribe(refresh);
    if (this.container.bound('preferences')) {
      try {
        subscribe((this.container.make('preferences') as { layout: object }).layout, refresh);
      } catch {
        // A preferences object that is not observable gives no layout changes.
      }
    }
    refresh();
    this.app.beforeClose(() => this.bridge.emit(FollowService.CLOSED, this.app.id));
    await this.trackFollowers();
  }

  async trackFollowers(): Promise<void> {
    await this.bridge.listen<{ panel?: unknown; window?: unknown }>(FollowService.FOLLOWING, (event) => {
      const { panel, window } = event.payload ?? {};
      if (typeof panel !== 'string' || event.source !== panel) return;
      const others = this.followers.filter((label) => label !== panel);
      if (window !== this.app.id) {
        this.followers = others;
        return;
      }
      for (const other of others) quietly(this.manager()?.invoke(other, 'follow', 'unfollow') ?? Promise.resolve());
      this.followers = [panel];
    });
    await this.bridge.emit(FollowService.FOLLOWERS, null);
  }

  announce(window: string | null = this.window): Promise<void> {
    return this.bridge.emit(FollowService.FOLLOWING, { panel: this.app.id, window });
  }

  async follow(label: string): Promise<void> {
    const manager = this.manager();
    if (!manager || !(await manager.labels()).includes(label)) return;
    this.window = label;
    this.internal.listening ??= this.listen();
    await this.internal.listening;
    await this.announce();
    await manager.invoke(label, 'follow', 'publish', true);
  }

  unfollow(): Promise<void> {
    this.window = null;
    return this.announce();
  }

  /** Asks every follower of this Bible window to stop following. */
  unsync(): void {
    for (const panel of this.followers) quietly(this.manager()?.invoke(panel, 'follow', 'unfollow') ?? Promise.resolve());
  }

  private async listen(): Promise<void> {
    const stops: Unlisten[] = [];
    this.app.beforeClose(() => this.announce(null));
    stops.push(await this.bridge.listen(FollowService.FOLLOWERS, () => quietly(this.announce())));
    stops.push(
      await this.bridge.listen<FollowContext>(FollowService.CHANNEL, (event) => {
        const context = event.payload;
        if (!context || context.window !== this.window || event.source !== this.window) return;
        if (typeof context.language === 'string') this.language = context.language;
        if (Array.isArray(context.vxs)) this.vxs = context.vxs.filter((id) => typeof id === 'string');
      }),
    );
    stops.push(
      await this.bridge.listen<string>(FollowService.CLOSED, (event) => {
        if (event.payload === this.window && event.source === this.window) quietly(this.unfollow());
      }),
    );
  }

  /** A panel's "Sync with a Bible window" menu. */
  async choose({ language, book, chapter, verse }: { language: string; book: number; chapter: number; verse?: number | null }): Promise<void> {
    const manager = this.manager();
    if (!manager) return;
    const targets = await manager.targets('bible');
    const items: MenuItem[] = targets.map((target) => ({
      id: `follow_${target.id}`,
      text: target.title,
      checked: target.id === this.window,
      action: () => (target.id === this.window ? this.unfollow() : this.follow(target.id)),
    }));
    if (items.length > 0) items.push({ separator: true });
    items.push({
      id: 'follow_new',
      text: 'Open in New Window',
      action: async () => {
        const label = await manager.open('bible', 'bible-language', { lang: language, book, chapter, verse }, 'new');
        await this.follow(label);
      },
    });
    await popupMenu(items, this.bridge);
  }

  /** A Bible window's "Sync an Explorer" menu. */
  async chooseFollower(): Promise<void> {
    const manager = this.manager();
    if (!manager) return;
    const openNew = async () => {
      const context = this.current();
      if (!context) return;
      await Sheets.popOut('sheet-explorer', { props: { verses: context.vxs.map((id) => ({ vx: id })), language: context.language } });
    };
    const panels = (await manager.list()).filter((entry) => entry.id.startsWith('panel-explorer-'));
    if (panels.length === 0) {
      await openNew();
      return;
    }
    await popupMenu(
      [
        ...panels.map((panel) => ({
          id: `follower_${panel.id}`,
          text: panel.title,
          checked: this.followers.includes(panel.id),
          action: () =>
            this.followers.includes(panel.id)
              ? manager.invoke(panel.id, 'follow', 'unfollow')
              : manager.invoke(panel.id, 'follow', 'follow', this.app.id),
        })),
        { separator: true as const },
        { id: 'follower_new', text: 'Open in New Window', action: openNew },
      ],
      this.bridge,
    );
  }
}
