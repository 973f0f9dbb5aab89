import { useEffect } from 'react';
import { proxy } from 'valtio/vanilla';
import { useSnapshot } from 'valtio/react';
import { onDemand } from '../../framework/onDemand';
import { isHostChrome, isNativeDesktop } from '../../framework/platform';
import { EffectLayer, ModalLayer, ScreenLayer, SheetLayer } from '../layers';
import { chromeOf, chromeVariables } from './chrome';
import { useOptional } from './services';
import type { StatusBarModel } from './StatusBarView';

// The side menu is never shown inside the desktop host; elsewhere it loads behind the screen.
const SideMenu = onDemand(() => import('./SideMenu').then((m) => m.SideMenu), 'SideMenu');
// The desktop's status bar shows once a feature puts an item into it; it is fetched a moment
// after the first screen.
const StatusBarView = onDemand(() => import('./StatusBarView').then((m) => m.StatusBarView), 'StatusBarView');
const STATUS_BAR_DELAY_MS = 1000;
// The in-page caption shows only where the host draws none; there it is fetched at once.
const TitleBar = onDemand(() => import('./TitleBar').then((m) => m.TitleBar), 'TitleBar');
if (chromeOf(isNativeDesktop, isHostChrome, false).titleBar) void TitleBar.preload().catch(() => {});

/** Stands in for the status bar model in windows that have none: nothing to show. */
const noStatus = proxy({ visible: false, left: [], right: [] }) as StatusBarModel;

/**
 * The base: the title bar where the host draws no caption, then the area "base" with the side menu
 * (outside the native desktop), the screens, the status bar (native desktop, while it has items),
 * sheets, modals and effects.
 */
export function MainMenu() {
  const status = useSnapshot(useOptional<StatusBarModel>('statusbar', noStatus));
  const chrome = chromeOf(isNativeDesktop, isHostChrome, status.visible);
  useEffect(() => {
    if (!isNativeDesktop) return;
    const timer = setTimeout(() => StatusBarView.preload().catch((error: unknown) => console.error('Failed to load the status bar.', error)), STATUS_BAR_DELAY_MS);
    return () => clearTimeout(timer);
  }, []);
  return (
    <div className="fixed inset-0 flex flex-col overflow-hidden" style={chromeVariables(chrome)}>
      {chrome.titleBar ? <TitleBar /> : null}
      <div id="base" className="relative flex-1 overflow-hidden">
        {chrome.sideMenu ? <SideMenu /> : null}
        <ScreenLayer />
        {chrome.statusBar ? <StatusBarView /> : null}
        <SheetLayer />
        <ModalLayer />
        <EffectLayer />
      </div>
    </div>
  );
}
