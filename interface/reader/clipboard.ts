// Writing text to the system clipboard: through the host inside the desktop host, else through the
// browser's clipboard.
import { invoke, isHost } from '../framework/bridge';

export async function writeClipboard(text: string): Promise<void> {
  if (isHost()) {
    await invoke('plugin:clipboard-manager|write_text', { label: null, text });
    return;
  }
  if (typeof navigator === 'undefined' || !navigator.clipboard) throw new Error('No clipboard.');
  await navigator.clipboard.writeText(text);
}
