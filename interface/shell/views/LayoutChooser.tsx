import { useState } from 'react';
import { useReactiveService } from '../../framework/react';
import { loadOnce } from '../../framework/onDemand';
import type { Preferences } from '../../windows/Preferences';
import { useBiblePair } from './bibles';
import { currentLayout } from './chooserLayout';
import { ColumnIconOf, LayoutIconOf } from './layoutIcons';
import type { LayoutBar } from './LayoutBar';

let Bar: typeof LayoutBar | null = null;
/** The open bar's code: fetched on the first pointer-over or focus, and awaited by a press. */
export const loadLayoutBar = loadOnce(() => import('./LayoutBar').then((module) => (Bar = module.LayoutBar)));
const preload = () => void loadLayoutBar().catch(() => {});

/** The header's control for the window's layout, columns, paragraph and focus mode. */
export function LayoutChooser({ onOpen, onClose }: { onOpen?: () => unknown; onClose?: () => unknown }) {
  const preferences = useReactiveService<Preferences>('preferences');
  const bibles = useBiblePair();
  const [open, setOpen] = useState(false);

  const current = currentLayout(preferences.layout.mode, preferences.layout.unified, bibles.secondary !== null);
  const toggle = (flag: boolean) => {
    setOpen(flag);
    (flag ? onOpen : onClose)?.();
  };
  // A press that comes before the bar's code opens it once the code is there.
  const press = () => {
    if (Bar) toggle(true);
    else loadLayoutBar().then(() => toggle(true), (error: unknown) => console.error('Failed to load the layout chooser.', error));
  };

  if (!open || !Bar) {
    return (
      <button
        type="button"
        data-layout-chooser="closed"
        aria-label="Layout"
        className="relative flex size-12 items-center justify-center rounded-full bg-light-gray text-default dark:bg-darker-gray"
        onPointerEnter={preload}
        onFocus={preload}
        onClick={press}
      >
        <LayoutIconOf layout={current} className="size-6" />
        <span className="absolute -bottom-0.5 -right-0.5 flex size-5 items-center justify-center rounded-full bg-orange text-dark">
          <ColumnIconOf column={preferences.layout.column} className="size-3" />
        </span>
      </button>
    );
  }
  return <Bar close={() => toggle(false)} />;
}
