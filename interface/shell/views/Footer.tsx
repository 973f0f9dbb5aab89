import { type ReactNode } from 'react';
import { AnimatePresence, m } from '../../framework/motion';
import { proxy } from 'valtio/vanilla';
import { useSnapshot } from 'valtio/react';
import { useContext } from 'react';
import { ApplicationContext, useReactiveService } from '../../framework/react';
import { rangesIntoReferenceString, verseIntoRanges, type VX } from '../../bible/verses';
import type { Bible } from '../../bible/Bible';
import type { Router } from '../router';
import type { Stage } from '../stage';
import { useBiblePair } from './bibles';
import { XMarkIcon } from './icons';
import { BibleIcon, BookIcon, LibraryIcon, ScheduleIcon } from './sectionIcons';
import { emptyFollow, pushKnown, useOptional } from './services';

export interface FooterItem {
  title: string;
  /** Stage keys of the screens in which the item counts as active. */
  screens: string[];
  icon: (props: { className?: string }) => ReactNode;
  action: () => unknown;
  reactivate?: boolean;
  onActive?: () => unknown;
}

/** The sections of the web layout, in order. */
export function defaultFooterItems(stage: Stage, router: Router): FooterItem[] {
  return [
    {
      title: 'Bible',
      screens: ['screen-bible'],
      icon: BibleIcon,
      action: () => router.push('bible'),
      onActive: () => pushKnown(stage, 'sheet', 'sheet-location', { props: { mode: 'primary' } }),
    },
    { title: 'Notebook', screens: ['screen-notebook'], icon: BookIcon, action: () => router.push('notebook') },
    {
      title: 'Library',
      screens: ['screen-library', 'screen-pdf', 'screen-video', 'screen-resource', 'screen-radio'],
      icon: LibraryIcon,
      action: () => router.push('library', { search: {} }),
      reactivate: true,
    },
    {
      title: 'Schedule',
      screens: ['screen-schedule'],
      icon: ScheduleIcon,
      action: () => {
        stage.popSheet();
        pushKnown(stage, 'sheet', 'sheet-daily-word');
      },
      reactivate: true,
    },
  ];
}

/** The active item: the given index, else the first item whose screens hold the current screen. */
export function activeItem(items: readonly Pick<FooterItem, 'screens'>[], screen: string | null, active: number | null = null): number {
  if (active !== null && active !== undefined) return active;
  if (screen === null) return -1;
  return items.findIndex((item) => item.screens.includes(screen));
}

export interface PillGroup {
  verses: VX[];
  bible: Bible;
  /** Verses being dragged over (the text selection) rather than tapped. */
  dragged: boolean;
}

/** The first non-empty group: dragged primary, dragged secondary, selected primary, selected secondary. */
export function pillGroup(
  dragged: Record<string, readonly VX[] | undefined>,
  primary: { bible: Bible | null; selected: readonly VX[] },
  secondary: { bible: Bible | null; selected: readonly VX[] },
): PillGroup | null {
  const candidates: [readonly VX[] | undefined, Bible | null, boolean][] = [
    [dragged.primary, primary.bible, true],
    [dragged.secondary, secondary.bible, true],
    [primary.selected, primary.bible, false],
    [secondary.selected, secondary.bible, false],
  ];
  for (const [verses, bible, isDragged] of candidates) {
    if (verses && verses.length > 0 && bible) return { verses: [...verses].sort(), bible, dragged: isDragged };
  }
  return null;
}

export interface FooterProps {
  items?: FooterItem[] | null;
  active?: number | null;
  surface?: string;
  edge?: string;
}

/** The web layout's bottom navigation; never on the native desktop. */
export function Footer({ items = null, active = null, surface, edge }: FooterProps) {
  const stage = useReactiveService<Stage>('stage');
  const container = useContext(ApplicationContext)!;
  if (!stage.showFooter) return null;
  const list = items ?? defaultFooterItems(stage, container.make<Router>('router'));
  const screen = stage.getCurrentScreenName();
  const index = activeItem(list, screen, active);
  if (items === null && screen === 'screen-bible' && container.bound('bible')) {
    return <BibleFooter items={list} active={index} surface={surface} edge={edge} />;
  }
  return <TabBar items={list} active={index} surface={surface} edge={edge} />;
}

function BibleFooter({ items, active, surface, edge }: { items: FooterItem[]; active: number; surface?: string; edge?: string }) {
  const stage = useReactiveService<Stage>('stage');
  const follow = useSnapshot(useOptional('follow', emptyFollow)) as { dragged: Record<string, VX[] | undefined> };
  const bibles = useBiblePair();
  const primarySelection = useSnapshot(bibles.primary?.selection ?? NO_SELECTION).current;
  const secondarySelection = useSnapshot(bibles.secondary?.selection ?? NO_SELECTION).current;
  const group = pillGroup(
    follow.dragged ?? {},
    { bible: bibles.primary, selected: [...primarySelection] },
    { bible: bibles.secondary, selected: [...secondarySelection] },
  );
  let pill: ReactNode = null;
  if (group && group.bible.booksCache.length > 0) {
    const label = rangesIntoReferenceString(verseIntoRanges(group.verses.map((vx) => ({ vx }))), group.bible.books);
    pill = (
      <SelectionPill
        label={label}
        onOpen={() =>
          pushKnown(stage, 'sheet', 'sheet-explorer', {
            props: { verses: group.verses.map((vx) => ({ vx })), language: group.bible.state.language },
          })
        }
        onClear={() => {
          if (group.dragged) window.getSelection()?.removeAllRanges();
          else group.bible.clearSelections();
        }}
      />
    );
  }
  return <TabBar items={items} active={active} surface={surface} edge={edge} pill={pill} />;
}

// Watched in place of a missing translation's selection, so it must be observable too.
const NO_SELECTION = proxy({ current: new Set<VX>() });

export interface TabBarProps {
  items: FooterItem[];
  active?: number;
  surface?: string;
  edge?: string;
  pill?: ReactNode;
}

/** Round section buttons at the bottom left, and the selection pill after the active one. */
export function TabBar({ items, active = -1, surface = 'bg-white dark:bg-dark', edge = 'fill-white dark:fill-dark', pill = null }: TabBarProps) {
  const shown = pill !== null && active >= 0 ? items.slice(0, active + 1) : items;
  return (
    <nav id="footer" aria-label="Sections" className="absolute bottom-0 left-0 z-[90] w-full md:w-[28rem]">
      <svg aria-hidden data-footer-arc="" className={`block h-3 w-full md:hidden ${edge}`} viewBox="0 0 100 10" preserveAspectRatio="none">
        <path d="M0 10Q50 -10 100 10Z" />
      </svg>
      <div className={`flex items-center gap-2 px-4 pb-[max(var(--inset-bottom),0.5rem)] pt-1 ${surface}`}>
        {shown.map((item, index) => (
          <TabBarButton
            key={item.title}
            icon={<item.icon className="size-5" />}
            title={item.title}
            active={index === active}
            onClick={() => {
              if (index !== active) item.action();
              else if (item.onActive) item.onActive();
              else if (item.reactivate) item.action();
            }}
          />
        ))}
        <AnimatePresence>{pill}</AnimatePresence>
      </div>
    </nav>
  );
}

export interface TabBarButtonProps {
  icon: ReactNode;
  title: string;
  active?: boolean;
  onClick: () => unknown;
}

/** A round section button; the active one widens to show its title on orange. */
export function TabBarButton({ icon, title, active = false, onClick }: TabBarButtonProps) {
  return (
    <m.button
      type="button"
      layout
      aria-label={title}
      aria-current={active ? 'page' : undefined}
      transition={{ type: 'spring', stiffness: 380, damping: 30 }}
      className={`flex h-12 min-w-12 items-center justify-center gap-2 overflow-hidden rounded-full px-3.5 ${active ? 'bg-orange text-white' : 'bg-light-gray text-default dark:bg-darker-gray'}`}
      onClick={() => onClick()}
    >
      <span className="shrink-0">{icon}</span>
      {active ? (
        <m.span
          initial={{ opacity: 0, x: -6 }}
          animate={{ opacity: 1, x: 0 }}
          transition={{ duration: 0.18 }}
          className="whitespace-nowrap text-xs font-bold uppercase tracking-[0.24em]"
        >
          {title}
        </m.span>
      ) : null}
    </m.button>
  );
}

export interface SelectionPillProps {
  label: string;
  onOpen: () => unknown;
  onClear: () => unknown;
}

/** The selected verses' reference: a click opens them, the small cross clears the selection. */
export function SelectionPill({ label, onOpen, onClear }: SelectionPillProps) {
  return (
    <m.div
      data-selection-pill=""
      initial={{ scale: 0.9, opacity: 0 }}
      animate={{ scale: 1, opacity: 1 }}
      exit={{ scale: 0.9, opacity: 0 }}
      className="flex h-12 min-w-0 items-center gap-1 rounded-full bg-dark pl-4 pr-1.5 text-white dark:bg-light-gray dark:text-dark"
    >
      <button type="button" className="min-w-0 truncate text-xs font-bold uppercase tracking-widest" onClick={() => onOpen()}>
        {label}
      </button>
      <button type="button" aria-label="Clear selection" className="flex size-8 shrink-0 items-center justify-center rounded-full" onClick={() => onClear()}>
        <XMarkIcon className="size-4" />
      </button>
    </m.div>
  );
}
