import { useEffect, useState, type MouseEvent, type ReactNode } from 'react';
import { useReactiveService } from '../../framework/react';
import { kindOf } from '../../windows/AppWindow';
import { label } from '../../framework/bridge';
import type { StatusEntry } from '../../desktop/StatusBar';
import { FollowIcon } from './icons';
import { PinIcon, PopOutIcon } from './sectionIcons';

export type { StatusEntry };

/** What the view needs of the status bar model. */
export interface StatusBarModel {
  visible: boolean;
  left: StatusEntry[];
  right: StatusEntry[];
}

const ICONS: Record<string, (props: { className?: string }) => ReactNode> = {
  follow: FollowIcon,
  pin: PinIcon,
  popout: PopOutIcon,
};

function contextMenu(run: (() => unknown) | undefined) {
  if (!run) return undefined;
  return (event: MouseEvent) => {
    event.preventDefault();
    void run();
  };
}

/** The desktop window's bottom bar: reference texts on the left, follow, pin and pop-out on the right. */
export function StatusBarView() {
  const model = useReactiveService<StatusBarModel>('statusbar');
  const [hover, setHover] = useState<string | null>(null);
  useEffect(() => {
    const clear = () => setHover(null);
    window.addEventListener('blur', clear);
    return () => window.removeEventListener('blur', clear);
  }, []);
  const hoverable = (key: string) => ({
    onPointerEnter: () => setHover(key),
    onPointerLeave: () => setHover(null),
    onPointerDown: () => setHover(null),
  });
  const panel = kindOf(label()) === 'panel';
  return (
    <div
      id="status-bar"
      className={`absolute inset-x-0 bottom-0 z-10 flex h-8 items-center justify-between gap-2 border-t border-light-gray bg-white px-3 text-xs text-default dark:border-darker-gray ${panel ? 'dark:bg-inactive' : 'dark:bg-dark'}`}
    >
      <div className="flex min-w-0 items-center gap-3">
        {model.left.map((entry, index) =>
          entry.action ? (
            <button
              key={`t${index}`}
              type="button"
              className={`truncate rounded px-1 ${hover === `t${index}` ? 'bg-light-gray dark:bg-darker-gray' : ''}`}
              data-window-link={entry.link}
              onClick={() => void entry.action?.()}
              onContextMenu={contextMenu(entry.menu)}
              {...hoverable(`t${index}`)}
            >
              {entry.text}
            </button>
          ) : (
            <span key={`t${index}`} className="truncate" data-window-link={entry.link}>
              {entry.text}
            </span>
          ),
        )}
      </div>
      <div className="flex shrink-0 items-center gap-1">
        {model.right.map((entry, index) => {
          const Icon = ICONS[entry.icon ?? ''];
          return (
            <button
              key={`i${index}`}
              type="button"
              aria-label={entry.label}
              title={entry.label}
              aria-pressed={!!entry.active}
              className={`flex items-center gap-1 rounded px-1.5 py-0.5 ${entry.active ? 'text-green' : ''} ${hover === `i${index}` ? 'bg-light-gray dark:bg-darker-gray' : ''}`}
              onClick={() => void entry.action?.()}
              onContextMenu={contextMenu(entry.menu ?? entry.action)}
              {...hoverable(`i${index}`)}
            >
              {entry.text ? <span>{entry.text}</span> : null}
              {Icon ? <Icon className="size-4" /> : null}
            </button>
          );
        })}
      </div>
    </div>
  );
}
