import { useContext, useEffect, useRef, useSyncExternalStore } from 'react';
import { ApplicationContext } from '../../framework/react';
import { TabBar, type FooterItem } from '../../shell/views/Footer';
import { AudioWaveIcon, PreferencesIcon } from '../../assets/icons';
import { ClockIcon } from '../../schedules/icons';
import { onDemand } from '../../framework/onDemand';
import { getContainer, optionalReady } from '../../framework/container';
import { HostWindow } from '../host';
import { TRAY_TABS } from './messages';
import { trayTab } from './followTab';

// The tabs' views load apart from the popover's own code, and the Preferences tab's code only when
// it is chosen.
// The sheet needs the plans' store, whose code loads after the page's start.
const DailyWordSheet = onDemand(
  () => optionalReady(getContainer()!, 'schedules').then(() => import('../../schedules/DailyWordSheet').then((m) => m.DailyWordSheet)),
  'DailyWordSheet',
);
const TrayAudioTab = onDemand(() => import('./TrayAudioTab').then((m) => m.TrayAudioTab), 'TrayAudioTab');
const PreferencesSheet = onDemand(() => import('../../windows/PreferencesSheet').then((m) => m.PreferencesSheet), 'PreferencesSheet');

/** The tray popover: the active tab's content above the tab bar. */
export function TrayPopover() {
  const container = useContext(ApplicationContext)!;
  const tab = useSyncExternalStore(trayTab.watch, trayTab.current);
  const setTab = trayTab.set;
  const onClose = useRef<(() => void) | null>(null);

  useEffect(() => void trayTab.follow(), []);

  const items: FooterItem[] = [
    { title: 'Daily Word', screens: [], icon: ClockIcon, action: () => setTab('daily-word') },
    { title: 'Audio', screens: [], icon: AudioWaveIcon, action: () => setTab('audio') },
    { title: 'Preferences', screens: [], icon: PreferencesIcon, action: () => setTab('preferences') },
  ];
  const close = () => {
    void new HostWindow('tray').hide().catch(() => null);
    const then = onClose.current;
    onClose.current = null;
    then?.();
  };

  return (
    <div data-tray-popover="" data-tab={tab} className="no-drag relative flex h-screen flex-col overflow-hidden bg-white [--sheet-surface:var(--color-light)] dark:bg-inactive dark:[--sheet-surface:var(--color-inactive)]" data-container={container ? 'ready' : ''}>
      <div className="min-h-0 flex-1 overflow-y-auto pb-24">
        {tab === 'daily-word' && <DailyWordSheet close={close} setOnClose={(fn) => (onClose.current = fn ? () => void fn() : null)} />}
        {tab === 'audio' && <TrayAudioTab />}
        {tab === 'preferences' && (
          <div id="tray-preferences" className="h-full">
            <PreferencesSheet />
          </div>
        )}
      </div>
      <TabBar items={items} active={TRAY_TABS.indexOf(tab)} surface="bg-mid-gray dark:bg-dark" edge="text-mid-gray fill-mid-gray dark:text-dark dark:fill-dark" />
    </div>
  );
}
