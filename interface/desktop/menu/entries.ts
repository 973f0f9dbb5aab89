/**
 * Menu entries: the descriptions from which native menus (the application menu bar, the tray
 * menu, popup menus) are built. Ids carry the data an item stands for, so an item whose data
 * changes gets a new id.
 */
export type MenuAction = () => unknown;

export interface NormalEntry {
  id: string;
  text: string;
  accelerator?: string;
  enabled?: boolean;
  action?: MenuAction;
}
export interface CheckEntry extends NormalEntry {
  checked: boolean;
}
export interface SubmenuEntry {
  id: string;
  text: string;
  enabled?: boolean;
  items: MenuEntry[];
}
export type PredefinedKind = 'Separator' | 'Undo' | 'Redo' | 'Cut' | 'Copy' | 'Paste' | 'Services' | 'Hide' | 'HideOthers' | 'ShowAll' | 'About';
export interface PredefinedEntry {
  item: PredefinedKind;
  text?: string;
  about?: Record<string, string>;
}
export type MenuEntry = NormalEntry | CheckEntry | SubmenuEntry | PredefinedEntry;

export const SEPARATOR: PredefinedEntry = Object.freeze({ item: 'Separator' }) as PredefinedEntry;

export const isPredefined = (entry: MenuEntry): entry is PredefinedEntry => 'item' in entry;
export const isSubmenu = (entry: MenuEntry): entry is SubmenuEntry => 'items' in entry;
export const isCheck = (entry: MenuEntry): entry is CheckEntry => 'checked' in entry && typeof (entry as CheckEntry).checked === 'boolean';

/** A disabled item that titles a section. */
export const heading = (id: string, text: string): NormalEntry => ({ id, text, enabled: false });

/** The entry as the host's menu facility takes it (actions stay here). */
export function describe(entry: MenuEntry): object {
  if (isPredefined(entry)) return { item: entry.item, text: entry.text, about: entry.about };
  if (isSubmenu(entry)) return { id: entry.id, text: entry.text, enabled: entry.enabled ?? true, items: entry.items.map(describe) };
  const out: Record<string, unknown> = { id: entry.id, text: entry.text, enabled: entry.enabled ?? true };
  if (entry.accelerator) out.accelerator = entry.accelerator;
  if (isCheck(entry)) out.checked = entry.checked;
  return out;
}

/** Every action of a tree of entries by item id. */
export function actionsOf(entries: readonly MenuEntry[], into = new Map<string, MenuAction>()): Map<string, MenuAction> {
  for (const entry of entries) {
    if (isPredefined(entry)) continue;
    if (isSubmenu(entry)) actionsOf(entry.items, into);
    else if (entry.action) into.set(entry.id, entry.action);
  }
  return into;
}
