import { useContext, useEffect, useRef, useState } from 'react';
import { ApplicationContext } from '../../framework/react';
import { TabBar, type FooterItem } from '../../shell/views/Footer';
import { AudioWaveIcon, PreferencesIcon } from '../../assets/icons';
import { ClockIcon } from '../../schedules/icons';
import { onDemand } from '../../framework/onDemand';
import { HostWindow } from '../host';
import { TRAY_TABS, TrayTab, type TrayTabId } from './messages';

// The hidden page runs only the application until the popover first opens: its tabs' views and
// their code would otherwise sit in memory, unseen, for as long as the program runs.
const DailyWordSheet = onDemand(() => import('../../schedules/DailyWordSheet').then((m) => m.DailyWordSheet), 'DailyWordSheet');
const PreferencesSheet = onDemand(() => import('../../windows/PreferencesSheet').then((m) => m.PreferencesSheet), 'PreferencesSheet');

/** Whether the page has been on screen: true from the first time it is visible. */
export function useShownOnce(doc: Pick<Document, 'visibilityState' | 'addEventListener' | 'removeEventListener'> = document): boolean {
  const [shown, setShown] = useState(() => doc.visibilityState === 'visible');
  useEffect(() => {
    if (shown) return;
    const check = () => {
      if (doc.visibilityState === 'visible') setShown(true);
    };
    doc.addEventListener('visibilitychange', check);
    check();
    return () => doc.removeEventListener('visibilitychange', check);
  }, [doc, shown]);
  return shown;
}

/** The audio tab's content, when the audio subsystem provides it. */
export const trayAudio: { View: (() => React.ReactNode) | null } = { View: null };

/** The tray popover: the active tab's content above the tab bar. */
export function TrayPopover() {
  const container = useContext(ApplicationContext)!;
  const [tab, setTab] = useState<TrayTabId>('daily-word');
  const shown = useShownOnce();
  const onClose = useRef<(() => void) | null>(null);

  useEffect(() => {
    let stop: (() => void) | null = null;
    let gone = false;
    void TrayTab.listen({ handle: (message) => setTab(message.tab) }).then((unlisten) => (gone ? unlisten() : (stop = unlisten)));
    return () => {
      gone = true;
      stop?.();
    };
  }, []);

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
  const Audio = trayAudio.View;

  return (
    <div data-tray-popover="" data-tab={tab} className="no-drag relative flex h-screen flex-col overflow-hidden bg-white dark:bg-inactive" data-container={container ? 'ready' : ''}>
      <div className="min-h-0 flex-1 overflow-y-auto pb-24">
        {shown && tab === 'daily-word' && <DailyWordSheet close={close} setOnClose={(fn) => (onClose.current = fn ? () => void fn() : null)} />}
        {shown && tab === 'audio' && (
          <section className="p-4">
            <h2 className="mb-3 text-lg font-semibold text-default">Audio Player</h2>
            <div className="rounded-xl bg-light-gray p-3 dark:bg-darker-gray">{Audio ? <Audio /> : <p className="text-sm text-mid-gray">Nothing is playing.</p>}</div>
          </section>
        )}
        {shown && tab === 'preferences' && (
          <div id="tray-preferences">
            <PreferencesSheet />
          </div>
        )}
      </div>
      {shown && <TabBar items={items} active={TRAY_TABS.indexOf(tab)} surface="bg-mid-gray dark:bg-dark" edge="text-mid-gray fill-mid-gray dark:text-dark dark:fill-dark" />}
    </div>
  );
}
