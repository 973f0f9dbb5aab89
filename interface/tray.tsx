import './assets/styles.css';
import { trayTab } from './desktop/tray/followTab';

// The popover is built the first time it is shown. Until then the hidden page only follows the
// tab the main window asks for: its application, views and their data would otherwise sit in
// memory for the whole run of a program whose popover is seldom opened.
void trayTab.follow();
document.documentElement.dataset.app = 'standby';

const build = () => void import('./desktop/tray/mount').then((m) => m.mountTray());
if (document.visibilityState === 'visible') build();
else
  document.addEventListener('visibilitychange', function shown() {
    if (document.visibilityState !== 'visible') return;
    document.removeEventListener('visibilitychange', shown);
    build();
  });
