import { QuickToggles } from '../../windows/PreferencesSheet';
import { useContext, useEffect, useState } from 'react';
import { proxy } from 'valtio/vanilla';
import { useSnapshot } from 'valtio/react';
import { ApplicationContext, useReactiveService } from '../../framework/react';
import type { Container } from '../../framework/container';
import type { ConfigRepository } from '../../framework/config';
import type { LogDriver } from '../../framework/log';
import { isHostChrome, isNativeDesktop, type PlatformService } from '../../sharing/platform';
import { AppLogo } from '../../assets/logos';
import { PreferencesIcon } from '../../assets/icons';
import { AudioWidget } from '../../audio/widgets';
import { EffectLayer, ModalLayer, ScreenLayer, SheetLayer } from '../layers';
import type { Router } from '../router';
import type { Stage } from '../stage';
import { toast } from '../toasts';
import { chromeOf, chromeVariables } from './chrome';
import { pushKnown, useOptional } from './services';
import { StatusBarView, type StatusBarModel } from './StatusBarView';
import { TitleBar } from './TitleBar';

/** Stands in for the status bar model in windows that have none: nothing to show. */
const noStatus = proxy({ visible: false, left: [], right: [] }) as StatusBarModel;

interface Entry {
  title: string;
  screen: string;
  /** Extra test on the current screen's props (the schedule screen serves two entries). */
  type?: string;
  route: (container: Container) => [string, Record<string, unknown>];
}

function primaryPlace(container: Container): { book: number; chapter: number } {
  if (!container.bound('bible')) return { book: 1, chapter: 1 };
  const primary = container.make('bible')?.primary?.();
  return { book: primary?.state?.book ?? 1, chapter: primary?.state?.chapter ?? 1 };
}

export const MENU_ENTRIES: readonly Entry[] = [
  { title: 'Bible', screen: 'screen-bible', route: (c) => ['bible', primaryPlace(c)] },
  { title: 'Reading Plans', screen: 'screen-schedule', type: 'reading', route: () => ['schedule', { type: 'reading' }] },
  { title: 'Devotionals', screen: 'screen-schedule', type: 'devotional', route: () => ['schedule', { type: 'devotional' }] },
  { title: 'Live Radio', screen: 'screen-radio', route: () => ['radio', {}] },
  { title: 'Notebook', screen: 'screen-notebook', route: () => ['notebook', {}] },
  { title: 'Library', screen: 'screen-library', route: () => ['library', {}] },
];

/** Whether the entry's screen is already the current one. */
export function isCurrentEntry(entry: Pick<Entry, 'screen' | 'type'>, screen: { component: string; props?: Record<string, unknown> } | null): boolean {
  if (!screen || screen.component !== entry.screen) return false;
  return entry.type === undefined || screen.props?.type === entry.type;
}

export const DELETE_TITLE = 'Delete User Data';
export const DELETE_TEXT =
  'Your notes and annotations are securely stored in Scrollwick. Would you like to delete all user data? Once deleted, your data cannot be recovered.';

/** Deletes the account's data; the page starts afresh on success. */
export async function deleteUserData(container: Container, reload: () => void = () => window.location.reload()): Promise<void> {
  try {
    await container.make('user').deleteAccount();
  } catch (error) {
    const log: LogDriver | null = container.bound('log') ? container.make('log') : null;
    if (log) log.error('Failed to delete account data.', error);
    else console.error('Failed to delete account data.', error);
    toast.error('Failed to delete your data.');
    return;
  }
  toast.success('Your user data was deleted.');
  container.make<Router>('router').clearSearch();
  reload();
}

/**
 * The base: the title bar where the host draws no caption, then the area "base" with the side menu
 * (outside the native desktop), the screens, the status bar (native desktop, while it has items),
 * sheets, modals and effects.
 */
export function MainMenu() {
  const status = useSnapshot(useOptional<StatusBarModel>('statusbar', noStatus));
  const chrome = chromeOf(isNativeDesktop, isHostChrome, status.visible);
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

function useVersion(): string | null {
  const container = useContext(ApplicationContext);
  const [version, setVersion] = useState<string | null>(null);
  useEffect(() => {
    if (!container?.bound('platform')) return;
    let live = true;
    container
      .make<PlatformService>('platform')
      .version()
      .then((value) => live && setVersion(value))
      .catch(() => {});
    return () => {
      live = false;
    };
  }, [container]);
  return version;
}

/** The side menu behind the screen: sections, preferences and the small print. */
export function SideMenu() {
  const container = useContext(ApplicationContext)!;
  const stage = useReactiveService<Stage>('stage');
  const version = useVersion();
  const config = container.bound('config') ? container.make<ConfigRepository>('config') : null;
  const appName = String(config?.get('app.name', 'Scrollwick') ?? 'Scrollwick');
  const terms = config?.get('links.terms', null) as string | null;
  const has = (key: string) => stage.registry.components.has(key);

  const open = (entry: Entry) => {
    const router = container.make<Router>('router');
    router.clearSearch();
    const screen = stage.stack.screen();
    if (!isCurrentEntry(entry, screen ?? null)) {
      const [name, bindings] = entry.route(container);
      router.push(name, bindings as Record<string, string | number>);
    }
    stage.closeMenu();
  };

  const compliance = () =>
    pushKnown(stage, 'modal', 'modal-delete', {
      props: { title: DELETE_TITLE, text: DELETE_TEXT, label: 'Delete', action: () => deleteUserData(container) },
    });

  return (
    // The stylesheet enlarges "#menu > p" and "#menu li p" at the larger text sizes.
    <nav id="menu" aria-label="Main menu" className="absolute inset-y-0 left-0 flex w-[300px] flex-col gap-6 overflow-y-auto bg-light-gray px-6 pb-[var(--safe-bottom)] pt-[var(--safe-top)] text-default dark:bg-inactive">
      <AppLogo className="h-[46px] w-[200px]" />
      <p className="-mb-4 text-xs font-bold uppercase tracking-widest text-darker-gray dark:text-mid-gray">Available Resources</p>
      <ul className="flex flex-col gap-1">
        {MENU_ENTRIES.map((entry) => (
          <li key={entry.title}>
            <p className="text-lg font-bold">
              <button type="button" className="w-full rounded-lg py-1.5 text-left hover:text-orange" onClick={() => open(entry)}>
                {entry.title}
              </button>
            </p>
          </li>
        ))}
      </ul>
      <div className="flex flex-col gap-3">
        <button
          type="button"
          className="flex items-center gap-2 text-left font-bold hover:text-orange"
          onClick={() => {
            stage.closeMenu();
            pushKnown(stage, 'sheet', 'sheet-preferences');
          }}
        >
          <PreferencesIcon className="size-5 fill-current" />
          Preferences
        </button>
        {container.bound('preferences') ? <QuickToggles /> : null}
        {container.bound('audio') ? <AudioWidget /> : null}
      </div>
      <footer className="mt-auto flex flex-col gap-1 text-xs text-darker-gray dark:text-mid-gray">
        <p>
          {new Date().getFullYear()} {appName}
          {version ? ` v${version}` : ''}
        </p>
        <p className="flex flex-wrap gap-3">
          {has('modal-donate') ? (
            <button type="button" className="underline" onClick={() => stage.pushModal('modal-donate')}>
              Donate
            </button>
          ) : null}
          <button type="button" className="underline" onClick={compliance}>
            Compliance
          </button>
          {has('modal-review') ? (
            <button type="button" className="underline" onClick={() => stage.pushModal('modal-review', { props: { step: 'contact' } })}>
              Feedback
            </button>
          ) : null}
          {terms ? (
            <a className="underline" href={terms} target="_blank" rel="noopener noreferrer">
              Legal
            </a>
          ) : null}
        </p>
      </footer>
    </nav>
  );
}
