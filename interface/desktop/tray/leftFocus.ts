/**
 * Whether the popover has lost the focus since it last had it. The tray page follows this from its
 * start: a popover left in the moment between its first showing and the end of its build (before
 * it listens for that itself) is then still hidden once built.
 */
import type { Unlisten } from '../../framework/bridge';
import { hostBridge, type Bridge } from '../host';

let left = false;
let following: Promise<Unlisten[]> | null = null;

export const popoverFocus = {
  /** Starts following the popover window's own focus events, once per page. */
  follow(bridge: Bridge = hostBridge): Promise<Unlisten[]> {
    following ??= Promise.all([
      bridge.listen('host://blur', (event) => {
        if (event.source === null) left = true;
      }),
      bridge.listen('host://focus', (event) => {
        if (event.source === null) left = false;
      }),
    ]);
    return following;
  },
  /** Whether the focus was lost and not taken back; stops following. */
  async take(): Promise<boolean> {
    const stops = await following;
    for (const stop of stops ?? []) stop();
    following = null;
    const answer = left;
    left = false;
    return answer;
  },
};
