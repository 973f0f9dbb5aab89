import { useEffect, useState, useSyncExternalStore } from 'react';
import { OnlineStatusMachine, type ConnectivityDeps, type OnlineStatus } from './connectivity';

/** {ipAddress, online} for a view: the online flag and, off the web, one probe per mounting. */
export function useOnlineStatus(deps?: ConnectivityDeps): OnlineStatus {
  const [machine] = useState(() => new OnlineStatusMachine(deps));
  useEffect(() => machine.mount(typeof window === 'undefined' ? null : window), [machine]);
  // The flag is read at each render as well as on the window's events.
  machine.update(false);
  return useSyncExternalStore(machine.subscribe, machine.getSnapshot, machine.getSnapshot);
}
