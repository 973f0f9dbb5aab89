import { useContext, useEffect, useState } from 'react';
import { QuickToggles } from '../../windows/PreferencesSheet';
import { ApplicationContext, useReactiveService } from '../../framework/react';
import type { ConfigRepository } from '../../framework/config';
import type { PlatformService } from '../../framework/platform';
import { AppLogo } from '../../assets/logos/wordmark';
import { PreferencesIcon } from '../../assets/icons';
import { AudioWidget } from '../../audio/AudioWidget';
import type { Router } from '../router';
import type { Stage } from '../stage';
import { DELETE_TEXT, DELETE_TITLE, MENU_ENTRIES, deleteUserData, isCurrentEntry, type Entry } from './menuEntries';
import { pushKnown } from './services';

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
