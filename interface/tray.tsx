import './assets/styles.css';
import { trayTab } from './desktop/tray/followTab';
import { popoverFocus } from './desktop/tray/leftFocus';
import { applyTheme, PREFERENCES_KEY, storedTheme } from './windows/pageTheme';

// The popover is built the first time it is shown. Until then the hidden page only follows the
// tab the main window asks for, the stored theme (so that it opens in its colours) and whether its
// window lost the focus (a popover left while it builds still hides): its application, views and
// their data would otherwise sit in memory for the whole run of a program whose popover is seldom
// opened.
void trayTab.follow();
void popoverFocus.follow();
const root = document.documentElement;
root.dataset.app = 'standby';
let unfollowScheme = applyTheme(root, storedTheme());
const restyle = (event: StorageEvent) => {
  if (event.key !== PREFERENCES_KEY) return;
  unfollowScheme();
  unfollowScheme = applyTheme(root, storedTheme());
};
window.addEventListener('storage', restyle);

function build() {
  // From here the application's preferences keep the theme.
  window.removeEventListener('storage', restyle);
  unfollowScheme();
  void import('./roots/trayMount').then((m) => m.mountTray());
}

if (document.visibilityState === 'visible') build();
else
  document.addEventListener('visibilitychange', function shown() {
    if (document.visibilityState !== 'visible') return;
    document.removeEventListener('visibilitychange', shown);
    build();
  });
