import { useContext, useEffect, useState, type MouseEvent, type ReactNode } from 'react';
import { m } from '../../framework/motion';
import { ApplicationContext, useReactiveService } from '../../framework/react';
import { isNativeDesktop } from '../../framework/platform';
import { useBreakpointValue } from '../../windows/viewport';
import { AppMark } from '../../assets/logos';
import type { MenuState, Stage } from '../stage';
import { showsSecondaryTab, showsSyncIndicator, showsTwoBibles, useBiblePair, useLayoutChoices } from './bibles';
import { ChevronIcon, FollowIcon, MenuBarsIcon } from './icons';
import { languageLabel } from './language';
import { LayoutChooser } from './LayoutChooser';
import { pushKnown, useBound, type AnyProps } from './services';
import { SearchBox } from '../../search/SearchBox';

const EDGE_SPRING = { type: 'spring', stiffness: 380, damping: 32 } as const;

export interface HeaderProps {
  title?: ReactNode;
  subtitle?: ReactNode;
  subtitleOnClick?: (() => unknown) | null;
  onClick?: () => unknown;
  scrolled?: boolean;
  fade?: boolean;
  fadeTo?: string;
  showSearch?: boolean;
  alignment?: 'ltr' | 'rtl' | string;
  back?: (() => unknown) | null;
  secondaryTitle?: ReactNode;
  secondaryOnClick?: () => unknown;
  showLayout?: boolean;
  showSync?: boolean;
  right?: ReactNode;
  searchProps?: AnyProps;
}

/**
 * Whether the last header shown had a back button. Screens build headers of their own, so this is
 * how a new header knows whether its edge button and title should slide from where the old ones were.
 */
let previousHadBack = false;

/** The screen's top bar: menu or back at the edge, the mark and title, search, tabs and layout. */
export function Header({
  title,
  subtitle = null,
  subtitleOnClick = null,
  onClick,
  scrolled = false,
  fade = true,
  fadeTo = 'to-white dark:to-dark',
  showSearch = false,
  alignment = 'ltr',
  back = null,
  secondaryTitle = null,
  secondaryOnClick,
  showLayout = false,
  showSync = false,
  right = null,
  searchProps = {},
}: HeaderProps) {
  // The stage is only used on a click: watched without a value read, every change of it (the
  // screen's tab action, the window's id) would render the whole header again.
  const menu = useReactiveService<MenuState>('menu');
  const container = useContext(ApplicationContext);
  const wide = useBreakpointValue({ sm: true }, false);
  const md = useBreakpointValue({ md: true }, false);
  const layout = useLayoutChoices();
  const bibles = useBiblePair();
  // The narrow header owns the collapsible search bar's open state; the wide one is always open.
  const [narrowSearchOpen, setNarrowSearchOpen] = useState(false);
  const searchBound = useBound('search');
  const withSearch = showSearch && searchBound;
  const searchOpen = withSearch && !wide && narrowSearchOpen;

  const [hadBack] = useState(() => previousHadBack);
  useEffect(() => {
    previousHadBack = back !== null;
  }, [back]);

  const titleClick = () => {
    if (!searchOpen) onClick?.();
  };
  const shift = md ? 32 : 36;
  const titleFrom = isNativeDesktop ? (hadBack && !back ? shift : !hadBack && back ? -shift : 0) : 0;
  const twoBibles = showsTwoBibles(layout.mode, layout.column, bibles.distinct);
  const secondTab = secondaryTitle !== null && showsSecondaryTab(layout.mode, layout.column, bibles.distinct);

  let edge: ReactNode = null;
  if (isNativeDesktop) {
    if (back) {
      edge = (
        <m.div key="back" initial={{ x: hadBack ? 0 : -40 }} animate={{ x: 0 }} transition={EDGE_SPRING} className="absolute left-0 top-1/2 -translate-y-1/2">
          <EdgeButton direction="left" onClick={() => back()} />
        </m.div>
      );
    } else if (hadBack) {
      edge = (
        <m.div key="gone" initial={{ x: 0 }} animate={{ x: -40 }} transition={EDGE_SPRING} className="pointer-events-none absolute left-0 top-1/2 -translate-y-1/2">
          <EdgeButton direction="left" onClick={() => {}} />
        </m.div>
      );
    }
  } else if (back) {
    edge = <EdgeButton direction="left" onClick={() => back()} />;
  } else if (searchOpen) {
    edge = <EdgeButton direction="right" onClick={() => setNarrowSearchOpen(false)} />;
  } else if (menu.state.open) {
    edge = <EdgeButton direction="left" onClick={() => menu.close()} />;
  } else {
    edge = <EdgeButton direction="menu" onClick={() => menu.open()} />;
  }

  const titleText = (
    <m.button
      type="button"
      data-header-title=""
      dir={alignment === 'rtl' ? 'rtl' : undefined}
      initial={{ x: titleFrom }}
      animate={{ x: 0 }}
      transition={EDGE_SPRING}
      className={`header-title truncate text-left text-lg font-bold text-default ${wide ? 'max-w-full' : 'max-w-[250px] text-center'}`}
      onClick={titleClick}
    >
      {title}
    </m.button>
  );

  const secondaryMenu =
    isNativeDesktop && layout.mode === 'split' && (container?.bound('window') || container?.bodies.has('window'))
      ? () => void container.ready('window').then((windows) => windows.secondaryMenu?.())
      : null;

  return (
    <header
      id="header"
      data-layout={wide ? 'wide' : 'narrow'}
      className="@container absolute inset-x-0 top-0 z-20 bg-default transition-transform duration-300"
      style={{
        paddingTop: 'var(--inset-top)',
        marginTop: isNativeDesktop ? '-1rem' : undefined,
        // The slide gives up the safe area above the bar. A desktop window has none: there the
        // slide would cut the controls and hide the title, so the compact header stays in place.
        transform: scrolled && !isNativeDesktop ? 'translateY(calc(var(--safe-top) - 4rem))' : undefined,
      }}
    >
      {/* On the desktop the bar is pulled up by its top padding, which keeps its controls whole. */}
      <div className={`relative flex items-center ${isNativeDesktop ? 'min-h-18 pt-4' : 'min-h-16'}`}>
        <div className="absolute inset-y-0 left-0 flex items-center">{edge}</div>
        {wide ? (
          // Without a search box the title has the middle's room as well, and is cut only where none is left.
          <div className={`grid w-full ${withSearch ? 'grid-cols-[1fr_auto_1fr]' : 'grid-cols-[minmax(0,1fr)_auto]'} items-center gap-4 pr-4 ${edge || back ? 'pl-12' : 'pl-4'}`}>
            <div className="flex min-w-0 items-center gap-3">
              <AppMark className="hidden rounded-full @min-[640px]:block" />
              {titleText}
            </div>
            {withSearch ? (
              <div data-header-search="" className="w-[min(28rem,40vw)] min-w-0">
                <SearchBox {...searchProps} forceOpen />
              </div>
            ) : null}
            <div className="flex items-center justify-end gap-3">
              {secondaryTitle !== null && twoBibles ? (
                <button type="button" data-header-secondary="" className="truncate font-bold" onClick={() => secondaryOnClick?.()}>
                  {secondaryTitle}
                </button>
              ) : null}
              {right !== null ? right : showLayout ? <LayoutChooser /> : null}
            </div>
          </div>
        ) : (
          <div className="flex w-full items-center justify-center px-12 py-2">
            <div className="flex min-w-0 flex-col items-center gap-1">
              {scrolled || searchOpen ? null : <AppMark className="rounded-full" />}
              {titleText}
            </div>
            <div className={`absolute right-3 flex items-center gap-2 ${searchOpen ? 'left-10' : ''}`}>
              {searchOpen ? null : right}
              {withSearch ? (
                <div data-header-search="" className={searchOpen ? 'min-w-0 flex-1' : ''}>
                  <SearchBox {...searchProps} isOpen={narrowSearchOpen} setIsOpen={setNarrowSearchOpen} />
                </div>
              ) : null}
            </div>
          </div>
        )}
        {subtitle !== null ? (
          <HeaderTab title={subtitle} alignment={alignment} onClick={subtitleOnClick} position={wide ? 'left' : 'center'} showSync={showSync} />
        ) : null}
        {secondTab ? (
          <HeaderTab
            title={languageLabel(bibles.secondaryLanguage)}
            position="right"
            className="hidden @min-[1024px]:block"
            onClick={() => container && pushKnown(container.make<Stage>('stage'), 'sheet', 'sheet-translation', { props: { mode: 'secondary' } })}
            onContextMenu={secondaryMenu}
          />
        ) : null}
      </div>
      {wide ? null : (
        <svg data-header-arc="" aria-hidden className="absolute inset-x-0 top-full h-3 w-full fill-white dark:fill-dark" viewBox="0 0 100 10" preserveAspectRatio="none">
          <path d="M0 0Q50 20 100 0Z" />
        </svg>
      )}
      {fade ? <div aria-hidden className={`pointer-events-none absolute inset-x-0 top-full h-10 bg-linear-to-b from-transparent ${fadeTo}`} /> : null}
    </header>
  );
}

export interface HeaderTabProps {
  title?: ReactNode;
  alignment?: string;
  onClick?: (() => unknown) | null;
  position?: 'center' | 'left' | 'right';
  className?: string;
  showSync?: boolean;
  onContextMenu?: ((event: MouseEvent) => unknown) | null;
}

const TAB_POSITION = {
  left: 'left-4',
  right: 'right-4',
  center: 'left-1/2 -translate-x-1/2',
} as const;

/** A tab hanging below the header; without its own click it runs the stage's tab action. */
export function HeaderTab({ title = '', alignment = 'ltr', onClick = null, position = 'center', className = '', showSync = false, onContextMenu = null }: HeaderTabProps) {
  const stage = useReactiveService<Stage>('stage');
  const layout = useLayoutChoices();
  const bibles = useBiblePair();
  const action = stage.tabAction;
  const sync = showSync && showsSyncIndicator(layout.mode, layout.column, bibles.distinct, bibles.syncing);
  return (
    <button
      type="button"
      id="tab"
      dir={alignment === 'rtl' ? 'rtl' : undefined}
      className={`absolute top-full z-10 flex items-center gap-1 rounded-b-xl bg-default px-3 py-1 text-xs font-bold uppercase tracking-widest text-default shadow-sm ${TAB_POSITION[position]} ${action ? 'hover:bg-light-gray dark:hover:bg-darker-gray' : ''} ${className}`}
      onClick={() => {
        if (typeof onClick === 'function') onClick();
        else stage.tabAction?.();
      }}
      onContextMenu={
        onContextMenu
          ? (event) => {
              event.preventDefault();
              onContextMenu(event);
            }
          : undefined
      }
    >
      {/* Cut only where the header has no room for it: a centred tab may take the width but its
          margins, a tab at a side half of it, beside the other side's. */}
      <span className={`truncate ${position === 'center' ? 'max-w-[calc(100cqw_-_4rem)]' : 'max-w-[calc(50cqw_-_3rem)]'}`}>{title}</span>
      {sync ? <FollowIcon data-sync-indicator="" className="size-3.5 text-green" /> : null}
    </button>
  );
}

export interface EdgeButtonProps {
  onClick: () => unknown;
  direction?: 'menu' | 'left' | 'right';
}

/** A half-round tab at the screen's left edge: the menu's handle, or back and close. */
export function EdgeButton({ onClick, direction = 'menu' }: EdgeButtonProps) {
  const labels = { menu: 'Open menu', left: 'Back', right: 'Close' } as const;
  return (
    <button
      type="button"
      data-edge={direction}
      aria-label={labels[direction]}
      className="flex h-[50px] w-8 items-center justify-center rounded-r-full bg-light-gray text-dark dark:bg-darker-gray dark:text-light"
      onClick={(event) => {
        event.stopPropagation();
        onClick();
      }}
    >
      {direction === 'menu' ? (
        <MenuBarsIcon className="h-5 w-2.5" />
      ) : (
        <ChevronIcon className={`size-5 ${direction === 'right' ? 'rotate-180' : ''}`} />
      )}
    </button>
  );
}
