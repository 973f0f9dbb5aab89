/**
 * Brings a native menu up to date with a list of entries using the fewest operations: items are
 * matched by id (predefined items by position), moved only when out of place, created when new,
 * removed when gone, and only the text, enabled state or check that changed is sent.
 */
import { describe, isCheck, isPredefined, isSubmenu, type MenuAction, type MenuEntry } from './entries';

/** The operations the host's menu facility carries out, in order, on one menu. */
export type MenuOp =
  | { op: 'insert'; parent: string | null; index: number; item: object }
  | { op: 'remove'; parent: string | null; index: number }
  | { op: 'set'; id: string; text?: string; enabled?: boolean; checked?: boolean };

export interface ItemState {
  text: string;
  enabled: boolean;
  checked: boolean | undefined;
}

/** What this side knows of a native item. */
export interface MenuItemHandle {
  id: string | null;
  entry: MenuEntry;
  items: MenuItemHandle[];
}

export function state(entry: MenuEntry): ItemState | null {
  if (isPredefined(entry)) return null;
  return { text: entry.text, enabled: entry.enabled ?? true, checked: isCheck(entry) ? entry.checked : undefined };
}

export class MenuSync {
  /** Item id to the state last applied. */
  readonly shown = new Map<string, ItemState>();
  /** Item id to the action it was created with. */
  readonly actions = new Map<string, MenuAction>();
  readonly root: MenuItemHandle = { id: null, entry: { id: '', text: '', items: [] }, items: [] };
  ops: MenuOp[] = [];

  /** Runs after a check item's action, so the mark the system toggled is corrected from the store. */
  constructor(readonly afterCheck: () => unknown = () => {}) {}

  /** Synchronises the whole menu and answers the operations it took. */
  run(entries: MenuEntry[]): MenuOp[] {
    this.ops = [];
    this.sync(this.root, entries);
    return this.ops;
  }

  matches(item: MenuItemHandle, entry: MenuEntry): boolean {
    if (isPredefined(entry)) return isPredefined(item.entry);
    return !isPredefined(item.entry) && item.id === entry.id;
  }

  sync(menu: MenuItemHandle, entries: MenuEntry[]): void {
    const list = menu.items;
    // Items no entry wants go first, so that the ones after them are not moved one by one.
    const wanted = new Set(entries.map((entry) => (isPredefined(entry) ? null : entry.id)));
    for (let i = list.length - 1; i >= 0; i--) {
      if (list[i].id === null || wanted.has(list[i].id)) continue;
      this.release(list.splice(i, 1)[0]);
      this.ops.push({ op: 'remove', parent: menu.id, index: i });
    }
    entries.forEach((entry, p) => {
      let found = -1;
      for (let i = p; i < list.length; i++) {
        if (this.matches(list[i], entry)) {
          found = i;
          break;
        }
      }
      if (found !== p) {
        let item: MenuItemHandle;
        if (found < 0) {
          item = this.create(entry);
        } else {
          item = list.splice(found, 1)[0];
          this.ops.push({ op: 'remove', parent: menu.id, index: found });
        }
        list.splice(p, 0, item);
        this.ops.push({ op: 'insert', parent: menu.id, index: p, item: this.describeHandle(item) });
      }
      this.apply(list[p], entry);
    });
    while (list.length > entries.length) {
      const gone = list.pop()!;
      this.release(gone);
      this.ops.push({ op: 'remove', parent: menu.id, index: list.length });
    }
  }

  create(entry: MenuEntry): MenuItemHandle {
    if (isPredefined(entry)) return { id: null, entry, items: [] };
    this.shown.set(entry.id, state(entry)!);
    if (!isSubmenu(entry) && entry.action) {
      const action = entry.action;
      this.actions.set(
        entry.id,
        isCheck(entry)
          ? async () => {
              this.shown.delete(entry.id);
              await action();
              await this.afterCheck();
            }
          : action,
      );
    }
    return { id: entry.id, entry: isSubmenu(entry) ? { ...entry, items: [] } : entry, items: [] };
  }

  apply(item: MenuItemHandle, entry: MenuEntry): void {
    if (isPredefined(entry) || item.id === null) return;
    if (isSubmenu(entry)) this.sync(item, entry.items);
    const next = state(entry)!;
    const last = this.shown.get(item.id);
    const change: { text?: string; enabled?: boolean; checked?: boolean } = {};
    if (next.text !== last?.text) change.text = next.text;
    if (next.enabled !== last?.enabled) change.enabled = next.enabled;
    if (next.checked !== undefined && next.checked !== last?.checked) change.checked = next.checked;
    if (Object.keys(change).length > 0) this.ops.push({ op: 'set', id: item.id, ...change });
    this.shown.set(item.id, next);
    item.entry = isSubmenu(entry) ? { ...entry, items: [] } : entry;
  }

  /** The item as it stands now (its last applied state and its current children). */
  private describeHandle(item: MenuItemHandle): object {
    const base = describe(item.entry) as Record<string, unknown>;
    const shown = item.id ? this.shown.get(item.id) : undefined;
    if (shown) {
      base.text = shown.text;
      base.enabled = shown.enabled;
      if (shown.checked !== undefined) base.checked = shown.checked;
    }
    if (isSubmenu(item.entry)) base.items = item.items.map((child) => this.describeHandle(child));
    return base;
  }

  private release(item: MenuItemHandle): void {
    if (item.id) {
      this.shown.delete(item.id);
      this.actions.delete(item.id);
    }
    item.items.forEach((child) => this.release(child));
  }
}
