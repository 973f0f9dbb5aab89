// A note as a small page: a speech bubble for a comment, ruled grey lines for a note, its title
// under it. A long press or the context menu shows its secondary actions.
import { useEffect, useRef, useState } from 'react';
import { CommentIcon } from '../assets/icons';
import { PopOutIcon } from '../shell/views/sectionIcons';

export interface NoteCardAction {
  id?: string;
  label: string;
  ariaLabel?: string;
  tone?: 'danger';
  onClick: () => unknown;
}

export interface NoteCardProps {
  title: string;
  subtitle?: string;
  type?: 'note' | 'comment';
  onPrimaryAction?: () => unknown;
  onOpenWindow?: (() => unknown) | null;
  secondaryActions?: NoteCardAction[];
}

const LONG_PRESS_MS = 400;
const BAR_WIDTHS = ['80%', '100%', '91.6%', '83.3%', '100%', '75%', '91.6%', '58.3%'];

export function NoteCard({ title, subtitle = '', type = 'note', onPrimaryAction, onOpenWindow = null, secondaryActions = [] }: NoteCardProps) {
  const [overlay, setOverlay] = useState(false);
  const card = useRef<HTMLDivElement>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const longPressed = useRef(false);
  const hasActions = secondaryActions.length > 0;

  const stopTimer = () => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
  };
  const startPress = () => {
    if (!hasActions) return;
    longPressed.current = false;
    stopTimer();
    timer.current = setTimeout(() => {
      longPressed.current = true;
      setOverlay(true);
    }, LONG_PRESS_MS);
  };

  useEffect(() => {
    if (!overlay) return;
    const outside = (event: Event) => {
      if (card.current && !card.current.contains(event.target as Node)) setOverlay(false);
    };
    const escape = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      event.preventDefault();
      event.stopImmediatePropagation();
      setOverlay(false);
    };
    document.addEventListener('mousedown', outside, true);
    document.addEventListener('touchstart', outside, true);
    window.addEventListener('keydown', escape, true);
    return () => {
      document.removeEventListener('mousedown', outside, true);
      document.removeEventListener('touchstart', outside, true);
      window.removeEventListener('keydown', escape, true);
    };
  }, [overlay]);
  useEffect(() => stopTimer, []);

  return (
    <div
      ref={card}
      role="button"
      tabIndex={0}
      aria-label={title}
      data-note-card={type}
      className="group relative w-34 shrink-0 cursor-pointer text-left select-none sm:w-44 md:w-47"
      onClick={() => {
        if (overlay || longPressed.current) {
          longPressed.current = false;
          return;
        }
        onPrimaryAction?.();
      }}
      onKeyDown={(event) => {
        if ((event.key === 'Enter' || event.key === ' ') && !overlay && event.target === event.currentTarget) {
          event.preventDefault();
          onPrimaryAction?.();
        }
      }}
      onPointerDown={startPress}
      onPointerUp={stopTimer}
      onPointerLeave={stopTimer}
      onContextMenu={(event) => {
        if (!hasActions) return;
        event.preventDefault();
        setOverlay(true);
      }}
    >
      <div className="relative flex aspect-[0.84] w-full flex-col gap-1.5 overflow-hidden rounded-xl border border-mid-gray bg-white p-3 shadow-sm dark:border-dark-gray dark:bg-darker-gray">
        {type === 'comment' ? (
          <div className="flex flex-1 items-center justify-center text-dark-gray">
            <CommentIcon className="size-12" title="" />
          </div>
        ) : (
          Array.from({ length: 20 }, (_, i) => (
            <span key={i} className="h-1 shrink-0 rounded-full bg-light-gray dark:bg-dark-gray" style={{ width: BAR_WIDTHS[i % 8] }} />
          ))
        )}
        {onOpenWindow && !overlay ? (
          <button
            type="button"
            aria-label="Open in new window"
            className="absolute top-2 right-2 hidden size-7 items-center justify-center rounded-full bg-dark text-white group-hover:flex"
            onClick={(event) => {
              event.stopPropagation();
              onOpenWindow();
            }}
          >
            <PopOutIcon className="size-4" />
          </button>
        ) : null}
        {overlay ? (
          <div className="absolute inset-0 flex flex-col items-center justify-center gap-2 bg-black/50 p-2" onClick={(event) => (event.stopPropagation(), setOverlay(false))}>
            {secondaryActions.map((action) => (
              <button
                key={action.id ?? action.label}
                type="button"
                aria-label={action.ariaLabel ?? action.label}
                className={`w-full rounded-full px-3 py-1.5 text-sm font-bold ${action.tone === 'danger' ? 'bg-red text-white' : 'bg-white text-dark'}`}
                onClick={(event) => {
                  event.stopPropagation();
                  void action.onClick();
                }}
              >
                {action.label}
              </button>
            ))}
          </div>
        ) : null}
      </div>
      <div className="mt-2 line-clamp-2 text-sm font-bold text-dark group-hover:text-orange dark:text-light">{title}</div>
      <div className="truncate text-xs text-dark-gray">{subtitle}</div>
    </div>
  );
}
