/**
 * The popover's tab: the one the main window last asked for, or the user last chose in the
 * popover. The tray page follows the tab messages from its start, long before the popover is built
 * (on its first showing), so the tab the first opening asks for is not lost.
 */
import type { Unlisten } from '../../framework/bridge';
import type { Bridge } from '../bridgePort';
import { TrayTab, type TrayTabId } from './messages';

let current: TrayTabId = 'daily-word';
let listening: Promise<Unlisten> | null = null;
const watchers = new Set<() => void>();

export const trayTab = {
  current: (): TrayTabId => current,
  set(tab: TrayTabId): void {
    if (tab === current) return;
    current = tab;
    for (const watcher of watchers) watcher();
  },
  /** Starts following the messages, once per page. */
  follow(bridge?: Bridge): Promise<Unlisten> {
    listening ??= TrayTab.listen({ handle: (message) => trayTab.set(message.tab) }, bridge);
    return listening;
  },
  /** Calls `watcher` at every change of the tab; answers the call that stops it. */
  watch(watcher: () => void): () => void {
    watchers.add(watcher);
    return () => void watchers.delete(watcher);
  },
};
