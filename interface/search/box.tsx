// What the header's search box shows before its dropdown's code has loaded: the bar itself, drawn
// alike by the light box of the first screen and by the full panel.
import type { RefObject } from 'react';
import { m } from '../framework/motion';
import { headline } from '../framework/words';
import { HistoryIcon, SearchIcon, SettingsIcon, SparkleIcon } from '../assets/icons/icons';
import { ChevronIcon, XMarkIcon } from '../shell/views/icons';

export const PANEL_SPRING = { type: 'spring', stiffness: 200, damping: 22, mass: 0.8 } as const;

export const facetLabel = (facet: string) => headline(facet);

export function FacetPill({ facet, className = '' }: { facet: string; className?: string }) {
  return (
    <span data-facet-pill={facet} className={`rounded-full bg-orange px-3 py-0.5 text-xs font-bold uppercase tracking-wider text-white ${className}`}>
      {facetLabel(facet)}
    </span>
  );
}

/** A press on the light box, kept for the full panel to act on. */
export type SearchAsk = 'open' | 'search' | 'history' | 'settings' | 'help' | 'back';

/** What the light box hands to the full panel: the typed text, the caret when focused, the presses. */
export interface SearchHandOver {
  term: string;
  caret: [number, number, 'forward' | 'backward' | 'none'] | null;
  asked: SearchAsk[];
}

export interface SearchBarProps {
  expanded: boolean;
  input: RefObject<HTMLInputElement | null>;
  value: string;
  placeholder: string;
  inputDisabled: boolean;
  /** The left button steps back (from a view, or out of a facet) instead of opening the history. */
  leftIsBack: boolean;
  noHistory: boolean;
  facet: string | null;
  clearable: boolean;
  settingsOn: boolean;
  helpOn: boolean;
  onExpand: () => void;
  onBack: () => void;
  onHistory: () => void;
  onChange: (value: string) => void;
  onFocus: () => void;
  onEnter: () => void;
  onClear: () => void;
  onSettings: () => void;
  onHelp: () => void;
}

const ICON_BUTTON = 'flex size-9 shrink-0 items-center justify-center rounded-full text-default disabled:opacity-40';

/** The search bar: the open-search button while collapsed, else the field and its buttons. */
export function SearchBar(props: SearchBarProps) {
  const { expanded, input, settingsOn, helpOn } = props;
  return (
    <m.div
      id="search"
      data-expanded={expanded ? '' : undefined}
      initial={false}
      animate={{ width: expanded ? '100%' : '3rem' }}
      transition={PANEL_SPRING}
      className="ml-auto flex h-12 items-center gap-1 overflow-hidden rounded-full bg-light-gray px-1.5 dark:bg-darker-gray"
    >
      {expanded ? (
        <>
          {props.leftIsBack ? (
            <button type="button" aria-label="Back" className={ICON_BUTTON} onClick={props.onBack}>
              <ChevronIcon className="size-5" />
            </button>
          ) : (
            <button type="button" aria-label="Search History" className={ICON_BUTTON} disabled={props.noHistory} onClick={props.onHistory}>
              <HistoryIcon className="size-5" />
            </button>
          )}
          {props.facet !== null ? <FacetPill facet={props.facet} className="shrink-0" /> : null}
          <input
            ref={input}
            type="search"
            aria-label="Search"
            placeholder={props.placeholder}
            disabled={props.inputDisabled}
            value={props.value}
            className="h-full min-w-0 flex-1 bg-transparent px-1 text-default outline-none placeholder:text-dark-gray dark:placeholder:text-mid-gray [&::-webkit-search-cancel-button]:hidden"
            onChange={(event) => props.onChange(event.target.value)}
            onFocus={props.onFocus}
            onKeyDown={(event) => {
              if (event.key === 'Enter') {
                event.preventDefault();
                props.onEnter();
              }
            }}
          />
          {props.clearable ? (
            <button type="button" aria-label="Clear search input" className={ICON_BUTTON} onClick={props.onClear}>
              <XMarkIcon className="size-4" />
            </button>
          ) : null}
          <button
            type="button"
            aria-label="Search Settings"
            aria-pressed={settingsOn}
            className={`${ICON_BUTTON} ${settingsOn ? 'text-orange' : ''}`}
            onClick={props.onSettings}
          >
            <SettingsIcon className="size-5" />
          </button>
          <button type="button" aria-label="Search Help" aria-pressed={helpOn} className={`${ICON_BUTTON} ${helpOn ? 'text-orange' : ''}`} onClick={props.onHelp}>
            <SparkleIcon className="size-5" />
          </button>
        </>
      ) : (
        <button type="button" aria-label="Open search" className="flex size-full items-center justify-center text-default" onClick={props.onExpand}>
          <SearchIcon className="size-5" />
        </button>
      )}
    </m.div>
  );
}
