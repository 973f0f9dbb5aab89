// Opens an address with the system: the desktop's handler inside the host, a new tab elsewhere.
import { invoke, isHost } from './bridge';

export async function openExternal(url: string): Promise<void> {
  if (isHost()) {
    await invoke('plugin:opener|open_url', { url });
    return;
  }
  window.open(url, '_blank', 'noopener,noreferrer');
}
